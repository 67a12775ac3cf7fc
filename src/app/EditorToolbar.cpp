/*
 * Builds one row of buttons around a shot navigator and keeps it in step with the command table.
 * The constructor makes the tool buttons through addButton, which records each with its command in
 * buttons_; apply walks that list, then sets Compare's colour, the navigator and Export
 * separately. Presses leave as commandRequested and change nothing else here, so the new state
 * shows only when the owner calls apply again. The Project button is the exception: it opens the
 * menu given to setProjectMenu.
 */
#include "app/EditorToolbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"

namespace kelmo {

namespace {
constexpr int kGroupSpacing = 4;
constexpr int kToolbarSpacer = 14;
}  // namespace

EditorToolbar::EditorToolbar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(kGroupSpacing);

    // 1 to 3: Welcome, Project, the save state; a fixed space; Add.
    row->addWidget(addButton(Command::toolbarWelcome, Qt::ToolButtonIconOnly));
    QToolButton* project = addButton(Command::toolbarProject, Qt::ToolButtonTextOnly);
    // The menu opens on the press itself, without the hold that the default delayed mode needs.
    project->setPopupMode(QToolButton::InstantPopup);
    // The menu's mark: our chevron beside the title instead of Fusion's corner arrow.
    project->setStyleSheet(QStringLiteral(
        "QToolButton { padding-right: 16px; }"
        "QToolButton::menu-indicator { image: url(:/icons/chevron.down.svg); width: 9px; height: 9px;"
        " subcontrol-origin: padding; subcontrol-position: center right; right: 3px; }"));
    row->addWidget(project);
    QToolButton* save = addButton(Command::saveStatus, Qt::ToolButtonTextOnly);
    // The button has no text yet; its width comes from the list of words, so it is right before
    // the first apply.
    fitSaveWord(*save);
    row->addWidget(save);
    row->addSpacing(kToolbarSpacer);
    row->addWidget(addButton(Command::toolbarAdd, Qt::ToolButtonTextBesideIcon));
    // This stretch and the one after the navigator share the free width equally: with 200 to
    // spare, each takes 100. The navigator is therefore off the toolbar's middle when the two
    // groups differ in width. While it is hidden, the stretches still hold the groups at the
    // edges.
    row->addStretch(1);

    // 4: the shot navigator, centred between the groups.
    navigator_ = new QWidget(this);
    auto* nav = new QHBoxLayout(navigator_);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(6);
    // Adding the arrows to the navigator's layout below makes them its children, so hiding or
    // disabling the navigator takes them along. They stay in buttons_ and are updated like the
    // rest.
    QToolButton* previous = addButton(Command::previousShot, Qt::ToolButtonIconOnly);
    QToolButton* next = addButton(Command::nextShot, Qt::ToolButtonIconOnly);
    for (QToolButton* arrow : {previous, next}) arrow->setFixedSize(26, 28);
    auto* block = new QWidget(navigator_);
    // A fixed width keeps the arrows in place under the pointer while stepping through names of
    // different lengths.
    block->setFixedWidth(156);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    fileName_ = new ElidedLabel(Qt::ElideMiddle, block);
    fileName_->setFont(textFont(TextStyle::body, QFont::Medium));
    fileName_->setAlignment(Qt::AlignCenter);
    lines->addWidget(fileName_);
    auto* detail = new QHBoxLayout;
    detail->setSpacing(4);
    projectTitle_ = new ElidedLabel(Qt::ElideMiddle, block);
    projectTitle_->setFont(textFont(TextStyle::caption));
    projectTitle_->setColor(secondaryText());
    projectTitle_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    position_ = new QLabel(block);
    position_->setFont(textFont(TextStyle::caption));  // the system font's digits are of one width
    QPalette secondary = position_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText());
    position_->setPalette(secondary);
    // The position keeps its full size, and the project title, which has the stretch and can
    // elide, gives way when the line is too long.
    position_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    detail->addStretch(0);
    detail->addWidget(projectTitle_, 1);
    detail->addWidget(position_);
    lines->addLayout(detail);
    nav->addWidget(previous);
    nav->addWidget(block);
    nav->addWidget(next);
    row->addWidget(navigator_);
    row->addStretch(1);

    // 5 to 8: Undo, Redo, Ask; a fixed space; Compare; Export.
    row->addWidget(addButton(Command::toolbarUndo, Qt::ToolButtonIconOnly));
    row->addWidget(addButton(Command::toolbarRedo, Qt::ToolButtonIconOnly));
    row->addWidget(addButton(Command::toolbarAsk, Qt::ToolButtonIconOnly));
    row->addSpacing(kToolbarSpacer);
    QToolButton* compare = addButton(Command::toolbarCompare, Qt::ToolButtonTextBesideIcon);
    // A click toggles the button before the command goes out; the next apply sets it to the
    // table's value. setChecked does not emit clicked, so apply asks for no command.
    compare->setCheckable(true);
    row->addWidget(compare);
    // Export is not a QToolButton and is absent from buttons_, so its symbol, signal and state are
    // handled by hand, here and at the end of apply.
    export_ = new LensButton(QStringLiteral("Export"), this);
    applyLensButtonStyle(*export_, false);
    export_->setSymbol(QString::fromLatin1(commandSpec(Command::toolbarExport).symbol));
    export_->setFont(textFont(TextStyle::body, QFont::DemiBold));
    export_->setAccessibleName(QStringLiteral("Export"));
    connect(export_, &QAbstractButton::clicked, this, [this] { emit commandRequested(Command::toolbarExport); });
    row->addWidget(export_);
}

QToolButton* EditorToolbar::addButton(Command command, Qt::ToolButtonStyle style) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    // Clicking a button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(style);
    button->setIconSize(QSize(18, 18));
    // An empty symbol means a button without an icon. The first character is read directly, so the
    // pointer itself must not be null.
    if (const char* symbol = commandSpec(command).symbol; *symbol)
        button->setIcon(symbolIcon(QString::fromLatin1(symbol)));
    buttons_.emplace_back(button, command);
    // A press on Project only opens its menu, so it asks for no command of its own.
    if (command != Command::toolbarProject)
        connect(button, &QToolButton::clicked, this, [this, command] { emit commandRequested(command); });
    return button;
}

void EditorToolbar::fitSaveWord(QToolButton& save) {
    // As wide as its widest word (and at least 56), so "Saved" turning to "Saving…"
    // moves nothing after it.
    const QString shown = save.text();
    int widest = 56;
    for (const char* word : kSaveStatusWords) {
        // The size hint depends on the current text, so each word is put on the button in turn and
        // the shown one restored afterwards. Hints of 48, 70 and 62 give a width of 70; if all
        // stay below 56, it is 56.
        save.setText(QString::fromUtf8(word));
        widest = std::max(widest, save.sizeHint().width());
    }
    save.setText(shown);
    save.setFixedWidth(widest);
}

void EditorToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new font or style changes the word widths, so the fixed width is measured again. The
    // lookup gives null until the constructor has added the save button.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        if (QToolButton* save = button(Command::saveStatus)) fitSaveWord(*save);
}

// The tool button does not take ownership: the caller keeps the menu alive.
void EditorToolbar::setProjectMenu(QMenu* menu) { button(Command::toolbarProject)->setMenu(menu); }

// Gives null for a command without a tool button in the list, such as toolbarExport.
QToolButton* EditorToolbar::button(Command command) const {
    for (const auto& [button, bound] : buttons_)
        if (bound == command) return button;
    return nullptr;
}

QString EditorToolbar::navigatorTitle() const { return fileName_->text(); }

QString EditorToolbar::navigatorDetail() const { return projectTitle_->text() + QStringLiteral(" ") + position_->text(); }

// Safe to repeat with the same table, as each value is set outright. Compare's tint comes after
// the loop, and an arrow works only if both its own command and the navigator are enabled.
void EditorToolbar::apply(const CommandTable& table) {
    for (const auto& [button, command] : buttons_) {
        const CommandState& state = table[command];
        button->setText(QString::fromStdString(state.title));
        button->setAccessibleName(QString::fromStdString(state.title));
        button->setToolTip(QString::fromStdString(state.help));
        button->setEnabled(state.enabled);
        if (button->isCheckable()) button->setChecked(state.checked);
    }
    // Compare is drawn in the accent colour while comparing.
    QToolButton* compare = button(Command::toolbarCompare);
    const bool comparing = table[Command::toolbarCompare].checked;
    // The plain colour comes from the toolbar's palette, since Compare's own still holds the tint
    // of the previous apply.
    const QColor tint = comparing ? lensCyan() : palette().color(QPalette::ButtonText);
    // The icon is coloured when it is made, so it has to be rebuilt for the tint; the palette
    // below colours only the text.
    compare->setIcon(symbolIcon(QString::fromLatin1(commandSpec(Command::toolbarCompare).symbol), tint));
    QPalette colours = compare->palette();
    colours.setColor(QPalette::ButtonText, tint);
    compare->setPalette(colours);

    const CommandState& nav = table[Command::navigator];
    navigator_->setVisible(nav.visible);
    navigator_->setEnabled(nav.enabled);
    fileName_->setText(QString::fromStdString(table.navigator.fileName));
    projectTitle_->setText(QString::fromStdString(table.navigator.projectTitle));
    position_->setText(QString::fromStdString(table.navigator.position));
    navigator_->setToolTip(QString::fromStdString(table.navigator.help));

    const CommandState& exportState = table[Command::toolbarExport];
    export_->setEnabled(exportState.enabled);
    export_->setToolTip(QString::fromStdString(exportState.help));
}

}  // namespace kelmo
