/*
 * Lays out the camera conversion popup once and afterwards rewrites its texts and visibility from
 * the studio's current shot. The constructor builds the rows, connects them to CameraPanel, which
 * receives the user's choices, and ends with refresh(). The recorded and output menus are emptied
 * and rebuilt by fillMenu() before each showing, and the imported list is filled on demand as
 * well. Hiding the popup reports back to the panel through closeChooser().
 */
#include "inspector/views/CameraChooserPopup.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedPicker.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "studio/CameraPanel.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }

QLabel* secondaryLabel(QWidget* parent, bool wrap) {
    auto* label = new QLabel(parent);
    label->setFont(textFont(TextStyle::body));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryText());
    label->setPalette(palette);
    label->setWordWrap(wrap);
    return label;
}

// A button that opens a menu, as tall as the popover's glass buttons and padded alike.
QPushButton* menuButton(QWidget* parent, const QString& accessibleName, const QString& title = QString()) {
    auto* button = new QPushButton(title, parent);
    // The two profile buttons have no title of their own and pass a name for screen readers; the
    // imported button passes none and uses its title.
    button->setAccessibleName(accessibleName.isEmpty() ? title : accessibleName);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(lensMetrics(ControlSize::regular, true, false, {}).size.height());
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 10px; }"));
    return button;
}

}  // namespace

CameraChooserPopup::CameraChooserPopup(CameraPanel& panel, QWidget* parent)
    : Popover(parent), panel_(panel) {
    setObjectName(QStringLiteral("cameraChooser"));
    setPanelWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    // 1. Header.
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolPixmap(QStringLiteral("camera.aperture"), QSize(18, 18), Qt::white, devicePixelRatioF()));
    auto* title = new QLabel(QStringLiteral("Camera conversion"), this);
    title->setFont(textFont(TextStyle::headline));
    remove_ = linkButton(QStringLiteral("Remove"), this);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(remove_);
    column->addLayout(header);

    // 2–3. Detection row and note.
    detected_ = secondaryLabel(this, true);
    detect_ = linkButton(QString(), this);
    column->addWidget(detected_);
    column->addWidget(detect_, 0, Qt::AlignLeft);
    note_ = secondaryLabel(this, true);
    column->addWidget(note_);

    // 4. The profile grid.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(9);
    auto* from = secondaryLabel(this, false);
    from->setText(QStringLiteral("From"));
    to_ = secondaryLabel(this, false);
    to_->setText(QStringLiteral("To"));
    recorded_ = menuButton(this, QStringLiteral("Recorded profile"));
    output_ = menuButton(this, QStringLiteral("Output profile"));
    // The pickers carry the profile names: refresh() writes to them and not to the buttons' own
    // text.
    recordedTitle_ = new ElidedPicker(recorded_);
    outputTitle_ = new ElidedPicker(output_);
    // setMenu() does not take ownership, so each menu gets its button as parent and is deleted
    // with it.
    recordedMenu_ = new QMenu(recorded_);
    outputMenu_ = new QMenu(output_);
    recorded_->setMenu(recordedMenu_);
    output_->setMenu(outputMenu_);
    // aboutToShow fires before the menu appears, so its checkmarks and enabled states match the
    // shot current at that moment.
    connect(recordedMenu_, &QMenu::aboutToShow, this, [this] { fillMenu(recordedMenu_, true); });
    connect(outputMenu_, &QMenu::aboutToShow, this, [this] { fillMenu(outputMenu_, false); });
    grid->addWidget(from, 0, 0);
    grid->addWidget(recorded_, 0, 1);
    grid->addWidget(to_, 1, 0);
    grid->addWidget(output_, 1, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    // 5–6. Conversion note and divider.
    conversion_ = secondaryLabel(this, true);
    column->addWidget(conversion_);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
    column->addWidget(divider);

    // 7. LUT sources.
    auto* sources = new QHBoxLayout;
    sources->setSpacing(8);
    browse_ = popoverButton(QStringLiteral("Browse local LUTs…"), this);
    choose_ = popoverButton(QStringLiteral("Choose file…"), this);
    sources->addWidget(browse_);
    sources->addWidget(choose_);
    sources->addStretch(1);
    column->addLayout(sources);

    // 8. Imported LUTs.
    imported_ = menuButton(this, QString(), QStringLiteral("Use an imported LUT"));
    // Replaces the Expanding policy from menuButton(), which fills the grid column but is not
    // wanted for this left-aligned button.
    imported_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    importedMenu_ = new QMenu(imported_);
    imported_->setMenu(importedMenu_);
    connect(importedMenu_, &QMenu::aboutToShow, this, [this] {
        // The names are read again at each showing, so LUTs imported since the last one turn up.
        // Each action keeps a copy of its name, because the loop is long over when it triggers.
        importedMenu_->clear();
        for (const std::string& name : panel_.studio().customLookNames())
            importedMenu_->addAction(q(name), this, [this, name] {
                panel_.choose({CameraChoice::Kind::importedLUT, std::nullopt, name});
            });
    });
    column->addWidget(imported_, 0, Qt::AlignLeft);

    // 9. The import toggle.
    auto_ = new QCheckBox(QStringLiteral("Convert detected log clips on import"), this);
    auto_->setFont(textFont(TextStyle::body));
    column->addWidget(auto_);
    // Fills both profile menus now, so that recordedMenu() and outputMenu() have their contents
    // before the first showing.
    rebuildMenus();

    connect(remove_, &QPushButton::clicked, this, [this] { panel_.choose({CameraChoice::Kind::remove}); });
    connect(detect_, &QPushButton::clicked, this, [this] { panel_.detect(); });
    connect(browse_, &QAbstractButton::clicked, this, [this] { panel_.browseLUTs(); });
    connect(choose_, &QAbstractButton::clicked, this, [this] { panel_.chooseLUTFile(); });
    connect(auto_, &QCheckBox::toggled, this, [this](bool on) { panel_.setAutoCamera(on); });
    refresh();
}

void CameraChooserPopup::fillMenu(QMenu* menu, bool recorded) {
    // Built again before each showing, never while one of its actions is handled.
    for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) delete sub;
    // clear() drops the actions but leaves the menus made by addMenu(title), which are children of
    // this one. Without the deletion above, a menu with 5 makers would hold 10 submenus after its
    // second filling.
    menu->clear();
    const CameraMenu model =
        cameraMenu(recorded ? CameraMenuRole::recorded : CameraMenuRole::output, panel_.studio().currentFrame());
    auto add = [this](QMenu* into, const CameraMenuButton& button) {
        QAction* action = into->addAction(q(button.label));
        // The mark is an icon, not a checkable action, so triggering does not flip it; it changes
        // when the menu is filled again from the model.
        if (button.checked) action->setIcon(symbolIcon(QStringLiteral("checkmark")));
        action->setEnabled(button.enabled);
        // Copied because model ends with this function, while the action lives until the next
        // filling.
        const CameraChoice choice = button.choice;
        connect(action, &QAction::triggered, this, [this, choice] { panel_.choose(choice); });
    };
    for (const auto& button : model.leading) add(menu, button);
    menu->addSeparator();
    for (const auto& submenu : model.submenus) {
        QMenu* sub = menu->addMenu(q(submenu.maker));
        for (const auto& button : submenu.buttons) add(sub, button);
    }
}

void CameraChooserPopup::rebuildMenus() {
    fillMenu(recordedMenu_, true);
    fillMenu(outputMenu_, false);
}

void CameraChooserPopup::refresh() {
    Studio& studio = panel_.studio();
    const auto current = studio.currentFrame();
    const CameraChooserTexts texts = cameraChooserTexts(current);
    remove_->setVisible(texts.showsRemove);
    // The detected text and the Detect button exclude each other: whichever is shown hides the
    // other.
    detected_->setVisible(texts.detected.has_value());
    if (texts.detected) detected_->setText(q(*texts.detected));
    detect_->setVisible(!texts.detected);
    detect_->setText(q(detectButtonTitle(panel_.detecting())));
    detect_->setEnabled(!panel_.detecting());
    note_->setVisible(panel_.detectionNote().has_value());
    // The empty fallback clears an old note rather than keeping it in the hidden label.
    note_->setText(q(panel_.detectionNote().value_or("")));
    recordedTitle_->setText(q(texts.recordedLabel));
    to_->setVisible(texts.outputLabel.has_value());
    output_->setVisible(texts.outputLabel.has_value());
    if (texts.outputLabel) outputTitle_->setText(q(*texts.outputLabel));
    conversion_->setVisible(texts.note.has_value());
    conversion_->setText(q(texts.note.value_or("")));
    imported_->setVisible(!studio.customLookNames().empty());
    {
        // toggled is already connected to setAutoCamera(); unblocked, showing the studio's setting
        // would write it straight back.
        const QSignalBlocker block(auto_);
        auto_->setChecked(studio.autoCamera());
    }
    // Runs last, because hidden rows and rewrapped notes above change the height the popup needs.
    adjustSize();
}

void CameraChooserPopup::hideEvent(QHideEvent* event) {
    // Placed in the hide event so that the panel hears of it however the popup goes away, by
    // hide() or close() alike.
    Popover::hideEvent(event);
    panel_.closeChooser();
}

}  // namespace kelmo
