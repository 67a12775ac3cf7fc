/*
 * Builds the LUT browser's window content and keeps it in step with a LocalLUTBrowser, which holds
 * the state. Clicks and keys go into the browser's setters and actions; its changed signal comes
 * back through browserChanged, which updates the grid and selection where needed and then runs
 * refresh. refresh rewrites the widgets from the browser's state, so it must be harmless to repeat
 * and must not feed its own writes back as user input. Studio and view changes take a shorter path
 * that renews the middle area and file name. The widgets must all exist before the browser is
 * connected and opened.
 */
#include "luts/views/LUTBrowserSheet.h"

#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/RevealInFiles.h"
#include "ui/SegmentStyle.h"
#include "ui/SheetRegistry.h"
#include "ui/Spinner.h"
#include "luts/views/LUTBrowserRules.h"
#include "luts/views/LUTDetailViews.h"
#include "luts/views/LUTTileGrid.h"
#include "luts/views/LUTWaiting.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
// Takes the length from the view, since a string_view need not end in a zero byte.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// HexArgb keeps the colour's alpha in the style sheet; the default name format would drop it.
QString secondaryStyle() { return QStringLiteral("color: %1;").arg(secondaryText().name(QColor::HexArgb)); }

QFrame* divider(Qt::Orientation orientation, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.12);"));
    return line;
}

// A widget filled with a translucent black (the preview pane, the search capsule).
class Backdrop : public QWidget {
public:
    // The radius selects the shape: 0 is a plain rectangle, a positive value is a fixed corner
    // radius, and a negative one rounds the ends by half the current height.
    Backdrop(QColor color, qreal radius, QWidget* parent) : QWidget(parent), color_(color), radius_(radius) {}
    void setColor(QColor color) {
        // refresh sets the pane's colour on every run, so an equal colour must not cause a
        // repaint.
        if (color == color_) return;
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (radius_ == 0) {  // square corners: a plain fill, not a path
            painter.fillRect(rect(), color_);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        // With radius -1 a widget 30 high gets corners of 15, and follows its height if that
        // changes.
        const qreal radius = radius_ < 0 ? height() / 2.0 : radius_;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }

private:
    QColor color_;
    qreal radius_;
};

// The order of the source buttons from left to right. Their ids come from the enum value, not from
// the position here.
constexpr LUTSource kSources[] = {LUTSource::resolve, LUTSource::downloads, LUTSource::myLooks, LUTSource::saved,
                                  LUTSource::files};

// The sources for which refresh offers the button that chooses a folder.
bool isFolderSource(LUTSource source) { return source == LUTSource::resolve || source == LUTSource::downloads; }

LensButton* footerButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new LensButton(text, parent);
    button->setFramed(true);
    button->setControlSize(ControlSize::small);
    if (!symbol.isEmpty()) button->setSymbol(symbol);
    // Without a focus policy a click leaves the keyboard focus where it was, so the button does
    // not become the target of Space.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

// Builds the sheet from top to bottom and only then connects and opens the browser, because the
// handlers reach into widgets of every section. The sheet is a child of the dialog, which
// therefore owns it, and the reference to the dialog stays valid for the sheet's life. The browser
// belongs to the sheet and is created first, since the navigation bars, grid, preview and strength
// rows are all given a reference to it.
LUTBrowserSheet::LUTBrowserSheet(Studio& studio, QDialog& dialog, bool asInput, std::shared_ptr<LUTVault> vault,
                                 std::shared_ptr<LUTBrowserAccess> access)
    : QWidget(&dialog),
      studio_(studio),
      dialog_(dialog),
      browser_(std::make_unique<LocalLUTBrowser>(studio, asInput, std::move(vault), std::move(access))),
      noticeTask_(studio.main()) {
    dialog.setMinimumSize(830, 510);
    dialog.resize(1030, 630);
    dialog.setStyleSheet(QStringLiteral("QDialog#sheet { background: #1e1f22; }"));
    // Has to exist before makePane, which hands it to the large preview by reference.
    waiting_ = new LUTWaiting(studio.main(), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new QWidget(this);
    auto* topLayout = new QVBoxLayout(topBar_);
    topLayout->setContentsMargins(0, 0, 0, 0);
    header_ = makeHeader();
    topLayout->addWidget(header_);
    // This bar takes the header's place while the preview is expanded; refresh shows one or the
    // other.
    topNav_ = new LUTNavigationBar(*browser_, topBar_);
    topNav_->setContentsMargins(18, 9, 18, 9);
    topLayout->addWidget(topNav_);
    column->addWidget(topBar_);
    column->addWidget(divider(Qt::Horizontal, this));

    // The order in which pages are added fixes their index: 0 is the browsing area, 1 the
    // placeholder and 2 the preparing page. refreshMiddle selects them by these numbers, so a new
    // page belongs at the end.
    middle_ = new QStackedWidget(this);
    auto* area = new QWidget(middle_);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeColumn());
    columnDivider_ = divider(Qt::Vertical, area);
    row->addWidget(columnDivider_);
    row->addWidget(makePane(), 1);
    middle_->addWidget(area);
    middle_->addWidget(makePlaceholder());
    auto* preparing = new QWidget(middle_);
    auto* preparingLayout = new QVBoxLayout(preparing);
    preparingLayout->addStretch();
    preparingLayout->addWidget(new Spinner(32, preparing), 0, Qt::AlignHCenter);
    auto* preparingLabel = new QLabel(QStringLiteral("Preparing frame…"), preparing);
    preparingLabel->setStyleSheet(secondaryStyle());
    preparingLayout->addWidget(preparingLabel, 0, Qt::AlignHCenter);
    preparingLayout->addStretch();
    middle_->addWidget(preparing);
    column->addWidget(middle_, 1);
    column->addWidget(divider(Qt::Horizontal, this));
    column->addWidget(makeFooter());

    bindKeys();
    // A dismissal asked for by the browser accepts the dialog, whereas the Cancel button rejects
    // it.
    browser_->setDismiss([this] { dialog_.accept(); });
    // Connected before open, so that changes signalled while opening are already handled.
    connect(browser_.get(), &LocalLUTBrowser::changed, this, &LUTBrowserSheet::browserChanged);
    connect(&studio_, &Studio::changed, this, [this] {
        browser_->preparePreviews();  // once the shot can be graded
        refreshMiddle();
    });
    // Playing or stopping alters which middle page applies, but nothing that needs a full refresh.
    connect(&studio_.view(), &ViewState::changed, this, [this] { refreshMiddle(); });

    // Opening: the clip stops at the frame on screen, then the catalog, the source and
    // the previews.
    studio_.stopPlayback(true);
    // The two calls after open set the first state whether or not open signals a change.
    // optionsChanged comes first because refresh reads the shownOptions_ that it fills.
    browser_->open();
    optionsChanged();
    refresh();
}

LUTBrowserSheet::~LUTBrowserSheet() {
    // The widgets go before the browser they read.
    browser_->disconnect(this);
    // The members are destroyed after this body but before the QWidget base deletes its child
    // widgets, so a grid left to the base would still be there when the browser it refers to is
    // gone.
    delete grid_;
    grid_ = nullptr;
}

// --- Building ----------------------------------------------------------------------------------

QWidget* LUTBrowserSheet::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 15, 20, 15);
    row->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("LUT browser"), header);
    title->setFont(textFont(TextStyle::title2, QFont::DemiBold));
    fileName_ = new ElidedLabel(Qt::ElideMiddle, header);
    fileName_->setColor(secondaryText());
    row->addWidget(title);
    row->addWidget(fileName_, 1);

    auto* picker = new QWidget(header);
    picker->setAccessibleName(QStringLiteral("Apply as"));
    auto* segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    roles_ = new QButtonGroup(picker);
    roles_->setExclusive(true);
    // Id 0 is the creative look and id 1 the camera input. The click handler below and the checked
    // state set in refresh both depend on this numbering, so the order of the two texts matters.
    int id = 0;
    for (const QString& text : {QStringLiteral("Creative look"), QStringLiteral("Camera input")}) {
        QToolButton* segment = barButton(text, {}, picker);
        styleSegment(*segment, id, 2);
        roles_->addButton(segment, id++);
        segments->addWidget(segment);
    }
    // idClicked follows clicks and not setChecked, so refresh can set the checked segment without
    // calling setAsInput again.
    connect(roles_, &QButtonGroup::idClicked, this, [this](int role) { browser_->setAsInput(role == 1); });
    row->addWidget(picker);
    QToolButton* files = barButton(QStringLiteral("Choose files…"), QStringLiteral("folder"), header);
    connect(files, &QToolButton::clicked, this, [this] { browser_->chooseFiles(); });
    row->addWidget(files);
    return header;
}

// Builds the left column: sources, folder button, search row and grid. It is hidden as a whole
// while the preview is expanded, and resizeEvent sets its width.
QWidget* LUTBrowserSheet::makeColumn() {
    column_ = new QWidget(this);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(12);

    // Sources.
    auto* bar = new Backdrop(QColor(255, 255, 255, 17), 6, column_);
    auto* sourceRow = new QHBoxLayout(bar);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    sourceRow->setSpacing(0);
    sources_ = new QButtonGroup(bar);
    sources_->setExclusive(false);  // none is checked while Favorites is on
    for (LUTSource source : kSources) {
        auto* button = new QToolButton(bar);
        button->setText(q(rawValue(source)));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(systemFont(11, QFont::Medium));
        button->setMinimumHeight(23);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setStyleSheet(QStringLiteral(
            "QToolButton { color: white; background: transparent; border: none; border-radius: 6px; padding: 0 4px; }"
            "QToolButton:checked { background: rgba(255,255,255,0.16); }"));
        // The enum value serves as the button's id; the click handler and refresh cast it back to
        // a LUTSource.
        sources_->addButton(button, int(source));
        sourceButtons_.push_back(button);
        sourceRow->addWidget(button);
    }
    connect(sources_, &QButtonGroup::idClicked, this, [this](int id) {
        // Any source button, even the current one, turns the filter off and clears the search.
        browser_->setFavoritesOnly(false);
        browser_->setSource(LUTSource(id));
        browser_->setSearchText({});
        browser_->setSearchFocused(false);
        browser_->loadFolder(LUTSource(id));
        // In a group that is not exclusive a click toggles the button itself, so clicking the
        // current source would uncheck it. This refresh restores the checked state even when none
        // of the setters had anything to change.
        refresh();
    });
    layout->addWidget(bar);

    folderButton_ = barButton({}, QStringLiteral("folder.badge.plus"), column_);
    folderButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(folderButton_, &QToolButton::clicked, this, [this] {
        // The panel is modal; a sheet closed meanwhile is not written to.
        QPointer<LUTBrowserSheet> alive(this);
        // Read before the panel opens, so the source asked for is the one shown when the button
        // was clicked.
        const LUTSource source = browser_->source();
        browser_->chooseFolder(source);
        if (alive) refresh();
    });
    layout->addWidget(folderButton_);

    // Search and favourites.
    auto* searchRow = new QHBoxLayout();
    searchRow->setSpacing(8);
    // The negative radius gives the search field round ends: 15 at the fixed height of 30.
    auto* capsule = new Backdrop(QColor(255, 255, 255, 17), -1, column_);
    capsule->setFixedHeight(30);
    auto* capsuleRow = new QHBoxLayout(capsule);
    capsuleRow->setContentsMargins(10, 0, 10, 0);
    capsuleRow->setSpacing(7);
    auto* glass = new QLabel(capsule);
    glass->setPixmap(symbolPixmap(QStringLiteral("magnifyingglass"), {14, 14}, secondaryText(), devicePixelRatioF()));
    search_ = new QLineEdit(capsule);
    search_->setPlaceholderText(QStringLiteral("Search LUTs"));
    search_->setFrame(false);
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: white; }"));
    // eventFilter reports the field's focus to the browser, and refresh turns the single keys off
    // and on by it.
    search_->installEventFilter(this);
    search_->setFocusPolicy(Qt::ClickFocus);  // the sheet opens with the keys bound, not typing
    clearSearch_ = new QToolButton(capsule);
    clearSearch_->setIcon(symbolIcon(QStringLiteral("xmark.circle.fill"), secondaryText()));
    clearSearch_->setAutoRaise(true);
    clearSearch_->setAccessibleName(QStringLiteral("Clear search"));
    clearSearch_->setFocusPolicy(Qt::NoFocus);
    clearSearch_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    count_ = new QLabel(capsule);
    count_->setFont(textFont(TextStyle::caption));
    count_->setStyleSheet(secondaryStyle());
    capsuleRow->addWidget(glass);
    capsuleRow->addWidget(search_, 1);
    capsuleRow->addWidget(clearSearch_);
    capsuleRow->addWidget(count_);
    searchRow->addWidget(capsule, 1);
    favorites_ = barButton(QStringLiteral("Favorites"), QStringLiteral("star"), column_);
    favorites_->setCheckable(true);
    favorites_->setToolTip(QStringLiteral("Show favorites from all sources"));
    favorites_->setMinimumHeight(30);
    searchRow->addWidget(favorites_);
    layout->addLayout(searchRow);
    // textEdited is sent for the user's typing but not for setText, so the text that refresh
    // writes does not return here as a new search.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { browser_->setSearchText(text.toStdString()); });
    // Return gives the keyboard back: browserChanged takes the focus from the field, and refresh
    // enables the single keys again.
    connect(search_, &QLineEdit::returnPressed, this, [this] { browser_->setSearchFocused(false); });
    // Only the browser's text is cleared here; refresh then sees the difference and empties the
    // field.
    connect(clearSearch_, &QToolButton::clicked, this, [this] { browser_->setSearchText({}); });
    // The button is checkable, so the argument is its state after the click. As with the source
    // buttons, changing the filter drops the search and leaves the field.
    connect(favorites_, &QToolButton::clicked, this, [this](bool on) {
        browser_->setFavoritesOnly(on);
        browser_->setSearchText({});
        browser_->setSearchFocused(false);
    });

    // The grid with its loading and empty states over it.
    auto* gridHolder = new QWidget(column_);
    // The grid, spinner and empty state share cell 0,0 and so lie over each other; refresh shows
    // the spinner while loading and the empty state only after it.
    auto* stack = new QGridLayout(gridHolder);
    stack->setContentsMargins(0, 0, 0, 0);
    grid_ = new LUTTileGrid(*browser_, gridHolder);
    stack->addWidget(grid_, 0, 0);
    gridSpinner_ = new Spinner(32, gridHolder);
    stack->addWidget(gridSpinner_, 0, 0, Qt::AlignCenter);
    emptyState_ = new QWidget(gridHolder);
    auto* empty = new QVBoxLayout(emptyState_);
    empty->setSpacing(10);
    emptySymbol_ = new QLabel(emptyState_);
    emptyTitle_ = new QLabel(emptyState_);
    emptyTitle_->setStyleSheet(secondaryStyle());
    emptyNote_ = new QLabel(emptyState_);
    emptyNote_->setStyleSheet(secondaryStyle());
    emptyButton_ = barButton({}, {}, emptyState_);
    for (QWidget* w : {static_cast<QWidget*>(emptySymbol_), static_cast<QWidget*>(emptyTitle_),
                       static_cast<QWidget*>(emptyNote_), static_cast<QWidget*>(emptyButton_)})
        empty->addWidget(w, 0, Qt::AlignHCenter);
    stack->addWidget(emptyState_, 0, 0, Qt::AlignCenter);
    // The action is worked out at the click from the same four inputs refresh uses for the
    // button's text, so there is no stored action that could fall behind the state.
    connect(emptyButton_, &QToolButton::clicked, this, [this] {
        const auto state =
            emptyState(browser_->searchText(), browser_->favoritesOnly(), browser_->source(), browser_->asInput());
        switch (state.action) {
            case EmptyAction::clearSearch: browser_->setSearchText({}); break;
            case EmptyAction::showAllSources: browser_->setFavoritesOnly(false); break;
            case EmptyAction::chooseFiles: browser_->chooseFiles(); break;
        }
    });
    layout->addWidget(gridHolder, 1);
    return column_;
}

// Builds the preview pane, which stays visible when expanded. Only its navigation bar, caption and
// strength row are hidden then, which leaves the whole pane to the preview.
QWidget* LUTBrowserSheet::makePane() {
    auto* pane = new Backdrop(QColor(0, 0, 0, 59), 0, this);
    // Must remain a Backdrop, because refresh casts pane_ back to that type to darken it when
    // expanded.
    pane_ = pane;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    paneBar_ = new LUTNavigationBar(*browser_, pane);
    layout->addWidget(paneBar_);
    preview_ = new LUTLargePreview(*browser_, *waiting_, pane);
    layout->addWidget(preview_, 1);
    captionBlock_ = new QWidget(pane);
    auto* caption = new QVBoxLayout(captionBlock_);
    caption->setContentsMargins(0, 0, 0, 0);
    caption->setSpacing(3);
    captionName_ = new ElidedLabel(Qt::ElideMiddle, captionBlock_);
    captionName_->setFont(textFont(TextStyle::headline));
    captionDetail_ = new ElidedLabel(Qt::ElideMiddle, captionBlock_);
    captionDetail_->setFont(textFont(TextStyle::caption));
    captionDetail_->setColor(secondaryText());
    auto* detailRow = new QHBoxLayout();
    detailRow->setSpacing(4);
    captionCheck_ = new QLabel(captionBlock_);
    captionCheck_->setPixmap(symbolPixmap(QStringLiteral("checkmark"), {11, 11}, secondaryText(), devicePixelRatioF()));
    detailRow->addWidget(captionCheck_);
    detailRow->addWidget(captionDetail_, 1);
    caption->addWidget(captionName_);
    caption->addLayout(detailRow);
    layout->addWidget(captionBlock_);
    paneStrength_ = new LUTStrengthRow(*browser_, pane);
    layout->addWidget(paneStrength_);
    return pane;
}

// The strength row and the library panel take turns in the stretching left part of the footer: the
// first while expanded, the second otherwise. Cancel and apply stay in both layouts.
QWidget* LUTBrowserSheet::makeFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    footerStrength_ = new LUTStrengthRow(*browser_, footer);
    footerStrength_->setContentsMargins(0, 0, 10, 0);
    row->addWidget(footerStrength_, 1);

    libraryPanel_ = new QWidget(footer);
    auto* panel = new QHBoxLayout(libraryPanel_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(9);
    saveButton_ = footerButton(QStringLiteral("Save to library"), QStringLiteral("tray.and.arrow.down"), libraryPanel_);
    saveButton_->setToolTip(QStringLiteral("Keep a copy in Saved for every project on this computer"));
    showButton_ = footerButton(QStringLiteral("Show in Files"), QStringLiteral("folder"), libraryPanel_);
    showButton_->setToolTip(QStringLiteral("Reveal the saved copy in Files"));
    savingSpinner_ = new Spinner(16, libraryPanel_);
    status_ = new ElidedLabel(Qt::ElideMiddle, libraryPanel_);
    status_->setColor(secondaryText());
    // Ignored makes the layout disregard the text's own width, so a long notice is shortened in
    // the middle instead of pushing the footer wider.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    panel->addWidget(saveButton_);
    panel->addWidget(showButton_);
    panel->addWidget(savingSpinner_);
    panel->addWidget(status_, 1);
    row->addWidget(libraryPanel_, 1);
    connect(saveButton_, &QAbstractButton::clicked, this, [this] {
        // The empty second argument states no favourite choice, unlike toggleFavorite, which
        // passes true or false.
        if (browser_->selection()) browser_->save(*browser_->selection(), std::nullopt);
    });
    connect(showButton_, &QAbstractButton::clicked, this, [this] {
        const auto& catalog = browser_->catalog();
        if (!catalog || !browser_->selection()) return;
        // The path of the copy is the catalog's folder plus the entry's file name, so both are
        // needed; without an entry the click does nothing.
        if (const auto entry = browser_->savedEntry(*browser_->selection()))
            revealInFiles(catalog->folder.appendingPathComponent(entry->filename));
    });

    cancel_ = footerButton(QStringLiteral("Cancel"), {}, footer);
    connect(cancel_, &QAbstractButton::clicked, &dialog_, &QDialog::reject);
    // Created without text, since refresh names it after the current role.
    apply_ = footerButton({}, {}, footer);
    apply_->setProminent(false);
    apply_->setFont(systemFont(13, QFont::DemiBold));
    apply_->setLabelFrame(6);
    connect(apply_, &QAbstractButton::clicked, this, [this] { browser_->apply(); });
    row->addWidget(cancel_);
    row->addWidget(apply_);
    return footer;
}

// Makes an empty page with a symbol, a title and a note. refreshMiddle fills it for two different
// cases, so each case has to set all three labels.
QWidget* LUTBrowserSheet::makePlaceholder() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    placeholderSymbol_ = new QLabel(page);
    placeholderTitle_ = new QLabel(page);
    placeholderTitle_->setFont(textFont(TextStyle::title2, QFont::DemiBold));
    placeholderNote_ = new QLabel(page);
    placeholderNote_->setStyleSheet(secondaryStyle());
    for (QLabel* label : {placeholderSymbol_, placeholderTitle_, placeholderNote_})
        layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

// Creates the single-key shortcuts and collects them in keys_, through which refresh turns them
// all off while the search field has the focus. A key made outside the helper would miss that
// switch.
void LUTBrowserSheet::bindKeys() {
    const auto key = [this](QKeySequence sequence, auto action) {
        auto* shortcut = new QShortcut(sequence, this);
        // Limits the keys to times when the focus is on the sheet or one of its children.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        keys_.push_back(shortcut);
        return shortcut;
    };
    left_ = key(QKeySequence(Qt::Key_Left), [this] { stepBy(-1); });
    right_ = key(QKeySequence(Qt::Key_Right), [this] { stepBy(+1); });
    favoriteKey_ = key(QKeySequence(Qt::Key_F), [this] { toggleFavorite(); });
    space_ = key(QKeySequence(Qt::Key_Space), [this] {
        // Space needs a selection to expand, but not to collapse: with nothing selected and the
        // preview expanded it still gets the user back to the grid.
        if (!browser_->selection() && !browser_->expanded()) return;
        browser_->setSearchFocused(false);
        browser_->setExpanded(!browser_->expanded());
    });
    // Goes through the button, so the keyboard obeys the same enabled state that refresh computes
    // for the mouse. Return and Enter are separate keys in Qt, the latter on the keypad, hence two
    // shortcuts.
    const auto applyIfEnabled = [this] {
        if (apply_->isEnabled()) apply_->click();
    };
    return_ = key(QKeySequence(Qt::Key_Return), applyIfEnabled);
    enter_ = key(QKeySequence(Qt::Key_Enter), applyIfEnabled);
}

// Steps through the visible options, so search and filters apply. Without a selection the count
// starts at -1: one step right gives index 0, the first option, and one step left gives -2, which
// leaves everything alone.
void LUTBrowserSheet::stepBy(int offset) {
    if (auto to = stepSelection(browser_->visibleOptions(), browser_->selection(), offset)) browser_->setSelection(to);
}

// Checks the same starDisabled rule as the tiles, since the key can be pressed when a star could
// not be clicked.
void LUTBrowserSheet::toggleFavorite() {
    const auto& selection = browser_->selection();
    if (!selection ||
        starDisabled(browser_->saving(), browser_->catalog().has_value(), browser_->hasFile(*selection)))
        return;
    const auto entry = browser_->savedEntry(*selection);
    // A LUT not yet in the library is saved as a favourite at once. One that is there has its mark
    // flipped, so a saved favourite becomes a plain saved LUT and stays in the library.
    browser_->save(*selection, entry ? !entry->favorite : true);
}

// --- State -------------------------------------------------------------------------------------

void LUTBrowserSheet::optionsChanged() {
    std::vector<LUTOption> options = browser_->visibleOptions();
    // An equal list is not handed over again, so the grid keeps its content when a change leaves
    // the visible options as they were.
    if (options != shownOptions_) {
        shownOptions_ = options;
        grid_->setOptions(options);
    }
    const KeptSelection kept = keepSelection(options, browser_->selection(), browser_->expanded());
    // The setters are called only for a real difference, because their changes come back through
    // browserChanged and would otherwise repeat work for nothing.
    if (!(kept.selection == browser_->selection())) browser_->setSelection(kept.selection);
    if (kept.expanded != browser_->expanded()) browser_->setExpanded(kept.expanded);
}

// The one entry for browser changes. The grid is told first, then the step for this property runs,
// and refresh comes last because it reads what optionsChanged has stored. Properties without a
// case of their own still get the refresh.
void LUTBrowserSheet::browserChanged(LocalLUTBrowser::Property property) {
    using P = LocalLUTBrowser::Property;
    grid_->browserChanged(property);
    switch (property) {
        case P::source:
        case P::favoritesOnly:
        case P::searchText:
        case P::chosenFiles:
        case P::folderLists:
        case P::catalog:
        case P::asInput: optionsChanged(); break;
        case P::selection:
            if (browser_->selection()) browser_->identify(*browser_->selection());
            break;
        case P::notice: {
            // Each notice stays 2 s after its last change; the same text again keeps its wait.
            const auto notice = browser_->notice();
            noticeTask_.update(notice, [this, notice](const CancellationToken& token) {
                // Clearing the notice after the wait is itself a change and comes back here
                // without a notice; returning then keeps it from starting another wait.
                if (!notice) return;
                noticeTask_.sleep(seconds(kNoticeSeconds), token, [this] { browser_->setNotice(std::nullopt); });
            });
            break;
        }
        case P::searchFocused:
            // Works in one direction only: the browser can take the focus away from the field, but
            // setting searchFocused to true does not move it there.
            if (!browser_->searchFocused() && search_->hasFocus()) search_->clearFocus();
            break;
        default: break;
    }
    if (property == P::catalog) {
        const bool entries = browser_->catalog() && !browser_->catalog()->entries.empty();
        // Only a switch between an empty and a filled library identifies the selection again.
        // Going from 0 entries to 1 does; going from 1 to 2 does not. A catalog that is not loaded
        // counts as empty.
        if (entries != catalogHasEntries_) {
            catalogHasEntries_ = entries;
            if (browser_->selection()) browser_->identify(*browser_->selection());
        }
    }
    refresh();
}

// Chooses the middle page. With previews present the browsing area is shown, whatever else is
// going on. Otherwise an error comes first, then any reason to keep waiting, and last the message
// that no frame can be had. It is also called on its own for studio and view changes, so it must
// not rely on the rest of refresh.
void LUTBrowserSheet::refreshMiddle() {
    const bool ready = browser_->previews() != nullptr;
    int page = 0;
    if (!ready) {
        if (const auto& error = browser_->frameError()) {
            page = 1;
            placeholderTitle_->setText(q(*error));
            placeholderNote_->clear();
            // Hidden as well as cleared, so the empty label takes no room under the error; the
            // other case has to show it again.
            placeholderNote_->hide();
            placeholderSymbol_->setPixmap(
                symbolPixmap(QStringLiteral("exclamationmark.triangle"), {40, 40}, secondaryText(), devicePixelRatioF()));
        } else if (studio_.loading() || studio_.view().playing() || studio_.canGradeCurrentShot()) {
            // The frame may still arrive: the studio is loading, playback has not stopped, or the
            // shot can be graded and its previews are not there yet.
            page = 2;
        } else {
            page = 1;
            placeholderTitle_->setText(QStringLiteral("Frame unavailable"));
            placeholderNote_->setText(QStringLiteral("Check the source and any linked LUTs, then reopen the browser."));
            placeholderNote_->show();
            placeholderSymbol_->setPixmap(
                symbolPixmap(QStringLiteral("photo"), {40, 40}, secondaryText(), devicePixelRatioF()));
        }
    }
    middle_->setCurrentIndex(page);
    const auto frame = studio_.currentFrame();
    // Without a current frame the name is emptied, so the last file's name does not linger.
    fileName_->setText(frame ? q(frame->url.lastPathComponent()) : QString());
}

// The index follows the order of adding in the constructor: 0 browsing, 1 placeholder, 2
// preparing.
int LUTBrowserSheet::middlePage() const { return middle_->currentIndex(); }
QString LUTBrowserSheet::placeholderTitle() const { return placeholderTitle_->text(); }

// Keeps at most one alert in step with the browser's library error: opened when an error appears,
// reworded while it lasts and closed when it goes.
void LUTBrowserSheet::refreshLibraryAlert() {
    const auto& error = browser_->libraryError();
    if (!error) {
        if (alert_) {
            // The pointer is cleared and the signals cut before close, because closing finishes
            // the box and would otherwise run the handler below, which clears the error a second
            // time.
            QMessageBox* old = alert_;
            alert_ = nullptr;
            old->disconnect(this);
            old->close();
            old->deleteLater();
        }
        return;
    }
    if (!alert_) {
        alert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("LUT library"), QStringLiteral("LUT library"),
                                 QMessageBox::Ok, this);
        alert_->setWindowModality(Qt::WindowModal);
        connect(alert_, &QMessageBox::finished, this, [this] {
            // alert_ is emptied before the error is cleared, so a refresh caused by that finds no
            // box left to close. deleteLater is needed because the box is still sending its own
            // signal.
            if (QMessageBox* done = alert_) {
                alert_ = nullptr;
                done->deleteLater();
            }
            browser_->setLibraryError(std::nullopt);  // OK or any other dismissal
        });
        // open returns at once and does not wait for the answer, so the text set below still
        // reaches the box.
        alert_->open();
    }
    // Also reached when the box is already open, so a second error replaces the text of the first
    // instead of stacking another alert.
    alert_->setInformativeText(q(*error));
}

// Writes the browser's state into the widgets. It runs after every browser change, often with
// nothing new for most widgets, so values that would disturb something when set again are compared
// first.
void LUTBrowserSheet::refresh() {
    LocalLUTBrowser& b = *browser_;
    const bool expanded = b.expanded();
    const auto current = b.currentRequest();
    const auto& detail = b.detail();
    // The preview on show carries the request it was made from; applyEnabled below compares it
    // with the current one to tell whether the picture is up to date.
    const std::optional<LUTRequest> shown = detail ? std::optional(detail->request) : std::nullopt;
    const auto& selection = b.selection();

    // The large preview follows the current request; the browser keys its render by it.
    if (b.previews()) b.renderDetail(current);

    refreshMiddle();
    // Expanded and normal are one set of widgets with different parts hidden. Each hidden part has
    // a counterpart or gives its room to the preview, so a new widget needs a place in this list.
    header_->setVisible(!expanded);
    topNav_->setVisible(expanded);
    column_->setVisible(!expanded);
    columnDivider_->setVisible(!expanded);
    paneBar_->setVisible(!expanded);
    captionBlock_->setVisible(!expanded);
    paneStrength_->setVisible(!expanded);
    footerStrength_->setVisible(expanded);
    libraryPanel_->setVisible(!expanded);
    static_cast<Backdrop*>(pane_)->setColor(QColor(0, 0, 0, expanded ? 173 : 59));
    pane_->layout()->setContentsMargins(expanded ? QMargins(6, 6, 6, 6) : QMargins(20, 20, 20, 20));
    // A layout told its spacing lays out again even when it is the same.
    if (pane_->layout()->spacing() != (expanded ? 0 : 14)) pane_->layout()->setSpacing(expanded ? 0 : 14);
    // Reaches the footer's row through the library panel's parent. This holds only while the panel
    // is a direct child of the footer and the footer's layout is a QHBoxLayout, as makeFooter
    // builds it.
    static_cast<QHBoxLayout*>(libraryPanel_->parentWidget()->layout())
        ->setContentsMargins(20, expanded ? 8 : 12, 20, expanded ? 8 : 12);

    roles_->button(b.asInput() ? 1 : 0)->setChecked(true);
    for (QToolButton* button : sourceButtons_) {
        const LUTSource source = LUTSource(sources_->id(button));
        // With Favorites on no source is checked, as that filter covers all of them.
        button->setChecked(!b.favoritesOnly() && b.source() == source);
        // The files source has nothing to show until files have been chosen, so its button appears
        // only then.
        button->setVisible(source != LUTSource::files || !b.chosenFiles().empty());
    }
    folderButton_->setVisible(!b.favoritesOnly() && isFolderSource(b.source()));
    folderButton_->setText(QStringLiteral("Choose ") + q(rawValue(b.source())) + QStringLiteral(" folder…"));
    folderButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    folderButton_->setEnabled(!b.isLoading());
    // setText moves the cursor to the end, so writing back the text just typed would disturb an
    // edit in the middle of a word.
    if (search_->text().toStdString() != b.searchText()) search_->setText(q(b.searchText()));
    clearSearch_->setVisible(!b.searchText().empty());
    // The count and the clear button alternate at the end of the field: the number belongs to the
    // source's options rather than to the matches, so it gives way once there is search text.
    count_->setVisible(b.searchText().empty() && !b.isLoading());
    count_->setText(QString::number(b.sourceOptions().size()));
    favorites_->setChecked(b.favoritesOnly());
    showSymbol(favorites_, b.favoritesOnly() ? QStringLiteral("star.fill") : QStringLiteral("star"), Qt::white);

    const bool loading = b.isLoading();
    gridSpinner_->setVisible(loading);
    // Waits for loading to end; before that an empty list only means that nothing has arrived yet.
    emptyState_->setVisible(!loading && shownOptions_.empty());
    if (emptyState_->isVisible()) {
        const EmptyState state = emptyState(b.searchText(), b.favoritesOnly(), b.source(), b.asInput());
        emptySymbol_->setVisible(!state.symbol.empty());
        if (!state.symbol.empty())
            emptySymbol_->setPixmap(symbolPixmap(q(state.symbol), {26, 26}, secondaryText(), devicePixelRatioF()));
        emptyTitle_->setText(q(state.title));
        emptyNote_->setText(q(state.note));
        emptyNote_->setVisible(!state.note.empty());
        emptyButton_->setText(q(state.button));
    }

    // Both bars are brought up to date, the hidden one too, so either is right when the expanded
    // state flips.
    topNav_->refresh(shownOptions_);
    paneBar_->refresh(shownOptions_);
    preview_->refresh();
    paneStrength_->refresh();
    footerStrength_->refresh();

    // Caption.
    captionName_->setText(current ? q(current->option.name) : QStringLiteral("Current grade"));
    QString second;
    const bool inLibrary = selection && b.savedEntry(*selection);
    captionCheck_->setVisible(inLibrary);
    if (selection) {
        // The library takes precedence over the folder. An unsaved LUT at /looks/film/a.cube reads
        // "film"; one with neither an entry nor a URL leaves the line empty, and it is hidden.
        if (inLibrary)
            second = QStringLiteral("Saved in library");
        else if (selection->url)
            second = q(selection->url->deletingLastPathComponent().lastPathComponent());
    }
    captionDetail_->setText(second);
    captionDetail_->setVisible(!second.isEmpty());
    captionBlock_->setToolTip(selection ? q(selection->url ? selection->url->path() : selection->name) : QString());

    // Library panel.
    const bool saved = selection && b.savedEntry(*selection) && b.catalog();
    showButton_->setVisible(saved);
    saveButton_->setVisible(!saved);
    // Saving needs a finished preview, no other save under way, a loaded catalog and a selection
    // with a file behind it. The selection is tested before it is read.
    saveButton_->setEnabled(b.previewReady() && !b.saving() && b.catalog() && selection && b.hasFile(*selection));
    savingSpinner_->setVisible(b.saving());
    status_->setVisible(!b.saving());
    // The key hints fill the space when there is no notice and return once the notice is cleared.
    status_->setText(b.notice() ? q(*b.notice()) : QStringLiteral("←  →  Browse     ·     Space  Expand"));

    apply_->setText(b.asInput() ? QStringLiteral("Apply input") : QStringLiteral("Apply look"));
    // This state also governs the Return and Enter keys, which test the button and not the rule.
    apply_->setEnabled(applyEnabled(shown, current, b.detailError().has_value(), b.saving(), b.identityPending()));

    // The single keys are not bound while the search field has the keyboard focus;
    // Escape (the dialog's own) always is.
    const bool keys = !b.searchFocused();
    for (QShortcut* shortcut : keys_) shortcut->setEnabled(keys);
    refreshLibraryAlert();
}

// The grid column takes a share of the sheet's width within limits. At the minimum of 830 the
// share is 323.7, so the lower limit of 332 applies; at 1100 it is 429 and is held to 415.
void LUTBrowserSheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    column_->setFixedWidth(gridColumnWidth(width()));
}

// Only takes note of the search field's focus and passes the event on, so the field still handles
// it itself.
bool LUTBrowserSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_) {
        if (event->type() == QEvent::FocusIn) browser_->setSearchFocused(true);
        if (event->type() == QEvent::FocusOut) browser_->setSearchFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

// --- Registration ------------------------------------------------------------------------------

void registerLUTBrowserSheet(SheetRegistry& host) {
    host.registerSheet(SheetKind::lutBrowser, [](Studio& studio, QDialog& sheet) -> QWidget* {
        const auto role = studio.view().lutBrowser();
        // Only the camera role opens the browser for camera input; any other value opens it for a
        // creative look. The role is read once here, and later changes go through the picker.
        return new LUTBrowserSheet(studio, sheet, role == LUTRole::camera, LUTVault::shared());
    });
}

}  // namespace kelmo
