/*
 * Creates the panel's fixed widgets once, in build(), and from then on refresh() only changes
 * their text, visibility and state. Change signals from the studio and its view state both end in
 * scheduleRefresh(), which folds a burst of them into one refresh(). That call gathers the inputs,
 * turns them into an InspectorPanel record and sets the widgets from it. Clicks run the other way:
 * they call the studio, its view state or one of the handed-in actions and leave the widgets
 * alone, so the panel shows the result only when the change comes back as a signal.
 */
#include "inspector/views/Inspector.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/SegmentStyle.h"
#include "ui/Spinner.h"
#include "inspector/views/AdjustmentRow.h"
#include "inspector/views/InspectorGather.h"
#include "inspector/views/LookGrid.h"
#include "inspector/views/PanelButton.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
// The match menu lists its entries in this order.
constexpr std::array<Studio::MatchMode, 4> kMatchModes = {Studio::MatchMode::matchAll, Studio::MatchMode::exposureOnly,
                                                          Studio::MatchMode::lookOnly, Studio::MatchMode::copyExactly};

QFont calloutFont(QFont::Weight weight) { return textFont(TextStyle::callout, weight); }

// Installs the layout on `owner`, which then owns it. Margins start at zero; the status and match
// rows set their own afterwards.
QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 28);"));
    return line;
}

QLabel* title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(TextStyle::title3, QFont::DemiBold));
    return label;
}

// The symbol is drawn once, for the parent's device pixel ratio at that moment, and the label is
// fixed to the symbol's size so the row cannot stretch it.
QLabel* symbolLabel(const QString& name, int side, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(name, QSize(side, side), color, parent->devicePixelRatioF()));
    label->setFixedSize(side, side);
    return label;
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// A grading entry: framed, filling its share of the row, at least 25 high.
LensButton* entryButton(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new LensButton(text, parent);
    button->setFramed(true);
    button->setSymbol(symbol);
    button->setFont(calloutFont(QFont::DemiBold));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

// Asks whether the widget would show if its parent did. That answer holds while the whole
// inspector is hidden, when a plain isVisible() would be false for every child and each refresh
// would call setVisible() again.
void setVisibleIfChanged(QWidget* widget, bool on) {
    if (widget->isVisibleTo(widget->parentWidget()) != on) widget->setVisible(on);
}
}  // namespace

Inspector::Inspector(Studio& studio, InspectorActions actions, QWidget* parent)
    : QWidget(parent), studio_(studio), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("inspector"));
    // The widgets have to exist before the first refresh(), which uses the child pointers without
    // null checks.
    build();
    connect(&studio_, &Studio::changed, this, [this](Studio::Property property) {
        // New pictures can arrive under unchanged names, and LookGrid::setLooks() ignores a list
        // equal to the one it has. The flag makes the next refresh repaint the grid anyway.
        if (property == Studio::Property::styles) tilesChanged_ = true;
        scheduleRefresh();
    });
    connect(&studio_.view(), &ViewState::changed, this, &Inspector::scheduleRefresh);
    // The first fill is done directly, so the panel is already right before the event loop turns.
    refresh();
}

// The sections go into content_, which scrolls; the last divider and the matching rows go into the
// outer column, so they stay at the foot. content_ must be created before the section builders
// run, because they use it as their parent.
void Inspector::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so no horizontal bar is needed and the look grid
    // can work out its height from the width it gets.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // A thin bar without arrows, drawn over the panel's glass.
    scroll_->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; }"
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 14px 2px 14px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 56); border-radius: 3px; min-height: 30px; }"
        "QScrollBar::handle:vertical:hover { background: rgba(255, 255, 255, 90); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // Has no parent yet: setWidget() below hands it to the scroll area, which owns it from then
    // on.
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(content_);
    sections->setContentsMargins(18, 18, 18, 18);
    sections->setSpacing(12);

    sections->addWidget(buildGradingRow());
    sections->addWidget(buildToolRow());
    // Stays empty and hidden until setCameraSection() fills it. The slot holds the section's place
    // between the tools and the looks however late it arrives.
    cameraSlot_ = new QWidget(content_);
    auto* cameraLayout = new QVBoxLayout(cameraSlot_);
    cameraLayout->setContentsMargins(0, 0, 0, 0);
    cameraSlot_->hide();
    sections->addWidget(cameraSlot_);
    sections->addWidget(buildLooksHeader());
    sections->addWidget(buildPicker());
    grid_ = new LookGrid(studio_, content_);
    sections->addWidget(grid_);
    sections->addWidget(buildInputRow());
    // The same row class as the sliders below, but not one of rows_, so refresh() has to update it
    // by name.
    strength_ = new AdjustmentRow(studio_, strengthSpec("Strength"), content_);
    sections->addWidget(strength_);
    sections->addWidget(divider(content_));
    sections->addWidget(buildAdjustHeader());
    auto* sliders = new QWidget(content_);
    auto* sliderColumn = new QVBoxLayout(sliders);
    sliderColumn->setContentsMargins(0, 0, 0, 0);
    sliderColumn->setSpacing(8);
    // Rows and specs are paired by position, so adjustmentSpecs() must offer at least as many
    // entries as rows_ has places, which is seven.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i] = new AdjustmentRow(studio_, adjustmentSpecs()[i], sliders);
        sliderColumn->addWidget(rows_[i]);
    }
    sections->addWidget(sliders);
    // Takes up spare height when the panel is taller than its sections, which keeps them packed at
    // the top.
    sections->addStretch(1);
    // Comes last because QScrollArea expects the widget's layout to be in place when it is handed
    // over.
    scroll_->setWidget(content_);
    column->addWidget(scroll_, 1);

    column->addWidget(divider(this));
    buildMatchRows(column);
}

// Both buttons have the same stretch, so they share the row equally, and Visual Grade takes all of
// it while Grade Shoot is hidden.
QWidget* Inspector::buildGradingRow() {
    auto* holder = new QWidget(content_);
    auto* layout = row(holder, 7);
    visualGrade_ = entryButton(QStringLiteral("Visual Grade"), QStringLiteral("sparkles"), holder);
    gradeShoot_ = entryButton(QStringLiteral("Grade Shoot"), QStringLiteral("square.stack.3d.up"), holder);
    gradeShoot_->setProminent(true);
    layout->addWidget(visualGrade_, 1);
    layout->addWidget(gradeShoot_, 1);
    connect(visualGrade_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an action that was not supplied turns the
        // click into nothing.
        if (actions_.openVisualGrade) actions_.openVisualGrade();
    });
    connect(gradeShoot_, &QAbstractButton::clicked, this, [this] {
        if (actions_.openGradeShoot) actions_.openGradeShoot();
    });
    return holder;
}

QWidget* Inspector::buildToolRow() {
    toolRow_ = new QWidget(content_);
    auto* layout = row(toolRow_, 7);
    // This order must match the tools of the panel record: button i takes its title, symbol and
    // active mark from tools[i] and its action from opens[i]. Swapping two entries here alone
    // would make a button open another tool's sheet.
    const std::array<std::function<void()>*, 3> opens = {&actions_.openDenoise, &actions_.openCrop, &actions_.openMasks};
    // A record made from default inputs serves just for the fixed texts and symbols. Later
    // refreshes change only each button's active mark.
    const InspectorPanel sample = inspectorPanel({});
    for (std::size_t i = 0; i < tools_.size(); ++i) {
        auto* button = new PanelButton(qs(sample.tools[i].title), qs(sample.tools[i].symbol), toolRow_);
        button->setArrangement(PanelButton::Arrangement::above);
        button->setSymbolSize(15);
        button->setFont(textFont(TextStyle::caption, QFont::Medium));
        button->setPadding(4, 3);
        button->setMinimumHeightHint(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setToolTip(qs(sample.tools[i].help));
        layout->addWidget(button, 1);
        // Copies the pointer out of the local array, which is gone by the time of a click. What it
        // points to is a member of actions_ and lives as long as the inspector.
        auto* open = opens[i];
        connect(button, &QAbstractButton::clicked, this, [open] {
            if (*open) (*open)();
        });
        tools_[i] = button;
    }
    return toolRow_;
}

QWidget* Inspector::buildLooksHeader() {
    auto* holder = new QWidget(content_);
    auto* layout = row(holder, 8);
    layout->addWidget(title(QStringLiteral("Looks"), holder));
    layout->addStretch(1);
    browse_ = new PanelButton(QStringLiteral("Browse"), QStringLiteral("square.grid.2x2"), holder);
    browse_->setFont(calloutFont(QFont::Medium));
    browse_->setSymbolSize(13);
    browse_->setMinimumHeightHint(24);
    browse_->setToolTip(QString::fromUtf8(kBrowseHelp));
    connect(browse_, &QAbstractButton::clicked, this, [this] { studio_.view().setLutBrowser(LUTRole::look); });
    layout->addWidget(browse_);

    lutButton_ = new PanelButton(QStringLiteral("LUT"), QStringLiteral("plus"), holder);
    lutButton_->setFont(calloutFont(QFont::Medium));
    lutButton_->setSymbolSize(12);
    lutButton_->setPadding(6, 4);
    lutButton_->setMinimumHeightHint(24);
    lutButton_->setMinimumWidth(44);
    lutMenu_ = new QMenu(lutButton_);
    // The entries are made anew each time the menu opens, so freshly imported LUTs appear without
    // refresh() having to touch the menu.
    connect(lutMenu_, &QMenu::aboutToShow, this, &Inspector::rebuildLUTMenu);
    lutButton_->setMenu(lutMenu_);
    layout->addWidget(lutButton_);
    return holder;
}

// Lists the imported names twice, once to apply as a look and once, in the submenu, as the camera
// input. Both lists come from a single read of the names, so they agree.
void Inspector::rebuildLUTMenu() {
    lutMenu_->clear();
    const auto custom = studio_.customLookNames();
    lutMenu_->addAction(QStringLiteral("Browse local LUTs…"), this,
                        [this] { studio_.view().setLutBrowser(LUTRole::look); });
    // The argument tells the two imports apart: false for looks here, true for an input LUT in the
    // submenu.
    lutMenu_->addAction(QStringLiteral("Import .cube looks…"), this, [this] { studio_.importLUTsFromPanel(false); });
    // Each action keeps its own copy of the name, since `custom` ends with this call and the click
    // comes later.
    for (const auto& name : custom)
        lutMenu_->addAction(qs(name), this, [this, name] { studio_.applyLibraryLook(name); });
    lutMenu_->addSeparator();
    QMenu* camera = lutMenu_->addMenu(QStringLiteral("Camera conversion"));
    // Clears both parts of the camera input. The named entries below fill the second part and
    // leave the first empty.
    camera->addAction(QStringLiteral("None"), this, [this] { studio_.setCameraInput(std::nullopt, std::nullopt); });
    camera->addAction(QStringLiteral("Browse local LUTs…"), this,
                      [this] { studio_.view().setLutBrowser(LUTRole::camera); });
    camera->addAction(QStringLiteral("Import input LUT…"), this, [this] { studio_.importLUTsFromPanel(true); });
    for (const auto& name : custom)
        camera->addAction(qs(name), this, [this, name] { studio_.setCameraInput(std::nullopt, name); });
}

QWidget* Inspector::buildPicker() {
    picker_ = new QWidget(content_);
    auto* layout = row(picker_, 0);
    builtIn_ = new QToolButton(picker_);
    builtIn_->setText(QStringLiteral("Built-in"));
    imported_ = new QToolButton(picker_);
    imported_->setText(QStringLiteral("Imported (0)"));
    // Two segments, one of them chosen: the studio's flag decides which (refresh). The
    // group keeps the chosen one chosen when it is clicked again.
    auto* segments = new QButtonGroup(picker_);
    int index = 0;
    // Both segments get the same style, font and stretch; the index tells styleSegment() which of
    // the two it is shaping.
    for (QToolButton* segment : {builtIn_, imported_}) {
        styleSegment(*segment, index++, 2);
        segment->setFont(calloutFont(QFont::Medium));
        segment->setMinimumHeight(24);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segments->addButton(segment);
        layout->addWidget(segment, 1);
    }
    builtIn_->setChecked(true);
    auto choose = [this](bool custom) {
        // A click on the segment that is already chosen also arrives here. Returning early spares
        // the tile refresh that nothing would need.
        if (studio_.view().showCustom() == custom) return;
        // The flag is set first, so that the tile refresh runs with the new choice in place.
        studio_.view().setShowCustom(custom);
        studio_.refreshLookTiles();
    };
    connect(builtIn_, &QAbstractButton::clicked, this, [choose] { choose(false); });
    connect(imported_, &QAbstractButton::clicked, this, [choose] { choose(true); });
    picker_->hide();
    return picker_;
}

QWidget* Inspector::buildInputRow() {
    inputRow_ = new QWidget(content_);
    auto* layout = row(inputRow_, 6);
    layout->addWidget(symbolLabel(QStringLiteral("camera.aperture"), 13, secondaryText(), inputRow_));
    // Eliding in the middle keeps the start and the end of a long file name readable; refresh()
    // puts the full name in the tooltip.
    inputName_ = new ElidedLabel(Qt::ElideMiddle, inputRow_);
    inputName_->setFont(textFont(TextStyle::caption));
    inputName_->setColor(secondaryText());
    layout->addWidget(inputName_, 1);
    removeInput_ = new PanelButton({}, QStringLiteral("xmark.circle.fill"), inputRow_);
    removeInput_->setShape(PanelButton::Shape::plain);
    removeInput_->setSymbolSize(13);
    removeInput_->setToolTip(QStringLiteral("Remove input LUT"));
    // The same call as None in the camera submenu. The row disappears once the studio reports the
    // change, not in this handler.
    connect(removeInput_, &QAbstractButton::clicked, this,
            [this] { studio_.setCameraInput(std::nullopt, std::nullopt); });
    layout->addWidget(removeInput_);
    inputRow_->hide();
    return inputRow_;
}

QWidget* Inspector::buildAdjustHeader() {
    auto* holder = new QWidget(content_);
    auto* layout = row(holder, 10);
    layout->addWidget(title(QStringLiteral("Adjust"), holder));
    layout->addStretch(1);
    auto_ = new PanelButton(QStringLiteral("Auto"), QStringLiteral("wand.and.stars"), holder);
    auto_->setFont(calloutFont(QFont::Medium));
    auto_->setSymbolSize(13);
    auto_->setPadding(10, 4);
    auto_->setMinimumHeightHint(24);
    auto_->setToolTip(QString::fromUtf8(kAutoHelp));
    connect(auto_, &QAbstractButton::clicked, this, [this] { studio_.autoAdjust(); });
    layout->addWidget(auto_);
    reset_ = new PanelButton({}, QStringLiteral("arrow.counterclockwise"), holder);
    reset_->setShape(PanelButton::Shape::plain);
    reset_->setSymbolSize(15);
    reset_->setFixedSize(19, 25);
    reset_->setToolTip(QString::fromUtf8(kResetHelp));
    // refresh() never sets this button's own state, so it is enabled whenever the content around
    // it is, even for a grade that is already new.
    connect(reset_, &QAbstractButton::clicked, this, [this] { resetAllAdjustments(studio_); });
    layout->addWidget(reset_);
    return holder;
}

// Builds both faces of the status row side by side: spinner and text while preparing, or star,
// reference name and target count. refresh() shows one face at a time. Both rows belong to the
// inspector itself rather than to content_.
QWidget* Inspector::buildMatchRows(QVBoxLayout* column) {
    status_ = new QWidget(this);
    auto* statusLayout = row(status_, 6);
    statusLayout->setContentsMargins(17, 10, 17, 0);
    spinner_ = new Spinner(12, status_);
    statusLayout->addWidget(spinner_);
    star_ = symbolLabel(QStringLiteral("star.fill"), 11, lensCyan(), status_);
    statusLayout->addWidget(star_);
    statusText_ = new QLabel(QString::fromUtf8(kPreparingText), status_);
    reference_ = new ElidedLabel(Qt::ElideMiddle, status_);
    targets_ = new QLabel(status_);
    // The casts give the list one element type; without them the braces would mix QLabel and
    // ElidedLabel pointers and the loop would not compile.
    for (QWidget* text : {static_cast<QWidget*>(statusText_), static_cast<QWidget*>(reference_),
                          static_cast<QWidget*>(targets_)})
        text->setFont(textFont(TextStyle::caption));
    reference_->setColor(secondaryText());
    QPalette secondary = statusText_->palette();
    secondary.setColor(QPalette::WindowText, secondaryText());
    statusText_->setPalette(secondary);
    targets_->setPalette(secondary);
    statusLayout->addWidget(statusText_);
    statusLayout->addWidget(reference_, 1);
    statusLayout->addWidget(targets_);
    status_->hide();
    column->addWidget(status_);

    matchRow_ = new QWidget(this);
    auto* layout = row(matchRow_, 9);
    layout->setContentsMargins(15, 15, 15, 15);
    match_ = new LensButton(QStringLiteral("Match set"), matchRow_);
    applyLensButtonStyle(*match_, false);
    match_->setControlSize(ControlSize::large);
    match_->setSymbol(QStringLiteral("square.stack.3d.up"));
    match_->setFont(textFont(TextStyle::headline));
    match_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    match_->setToolTip(QString::fromUtf8(kMatchHelp));
    // The large button runs the plain matchAll mode; the arrow beside it offers all four modes.
    connect(match_, &QAbstractButton::clicked, this, [this] { studio_.matchShots(Studio::MatchMode::matchAll); });
    layout->addWidget(match_, 1);
    choices_ = new PanelButton({}, QStringLiteral("chevron.down"), matchRow_);
    choices_->setSymbolSize(13);
    choices_->setFixedSize(36, 36);
    matchMenu_ = new QMenu(choices_);
    for (Studio::MatchMode mode : kMatchModes) {
        const auto text = Studio::menuTitle(mode);
        // The length is passed along with the pointer, so the conversion does not rely on a
        // terminating zero.
        matchMenu_->addAction(QString::fromUtf8(text.data(), int(text.size())), this,
                              [this, mode] { studio_.matchShots(mode); });
    }
    choices_->setMenu(matchMenu_);
    layout->addWidget(choices_);
    column->addWidget(matchRow_);
    return matchRow_;
}

// Replaces whatever the slot holds; null just empties it. Pass a new widget, never the one already
// in the slot, because the old one is queued for deletion first.
void Inspector::setCameraSection(QWidget* section) {
    QLayout* layout = cameraSlot_->layout();
    // takeAt() gives back only the layout item, so the widget and the item are disposed of
    // separately. deleteLater() keeps the old section alive until control returns to the event
    // loop, in case one of its own handlers led here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    if (section) layout->addWidget(section);
    // Whether the slot shows depends on its having a section, so the panel is worked out again at
    // once.
    refresh();
}

// The pending flag lets one timer stand for a whole burst: five change signals within one edit
// lead to a single refresh() on the next turn.
void Inspector::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    // With `this` as the context, the call is dropped if the inspector is destroyed before the
    // timer fires.
    QTimer::singleShot(0, this, [this] {
        // A direct refresh() in the meantime has cleared the flag and done the work, so this turn
        // has nothing left to do.
        if (refreshPending_) refresh();
    });
}

void Inspector::refresh() {
    // Cleared before the studio is read, so a change signalled during the refresh schedules
    // another one instead of being lost.
    refreshPending_ = false;
    // The record is kept as a member so that shown() returns what the widgets were last set from.
    panel_ = inspectorPanel(gatherInspectorInputs(studio_));
    const InspectorPanel& p = panel_;
    // Disabling the panel disables every control in it, whatever their own state.
    content_->setEnabled(p.enabled);
    // These two rows sit outside content_, so disabling content_ does not reach them.
    status_->setEnabled(p.enabled);
    matchRow_->setEnabled(p.enabled);

    visualGrade_->setText(qs(p.visualGrade.title));
    visualGrade_->setToolTip(qs(p.visualGrade.help));
    visualGrade_->setEnabled(p.visualGrade.enabled);
    visualGrade_->setProminent(p.visualGrade.prominent);
    setVisibleIfChanged(gradeShoot_, p.gradeShoot.visible);
    gradeShoot_->setToolTip(qs(p.gradeShoot.help));
    gradeShoot_->setEnabled(p.gradeShoot.enabled);

    toolRow_->setEnabled(p.toolsEnabled);
    for (std::size_t i = 0; i < tools_.size(); ++i) tools_[i]->setActive(p.tools[i].active);

    // A clip alone is not enough: without a section the slot would add an empty gap between the
    // tools and the looks.
    setVisibleIfChanged(cameraSlot_, p.showsCamera && cameraSlot_->layout()->count() > 0);

    setVisibleIfChanged(picker_, p.showsPicker);
    imported_->setText(qs(p.importedTitle));
    imported_->updateGeometry();
    // In an exclusive group the checked button cannot be unchecked directly. Going from built-in
    // to imported, this call therefore has no effect, and the next one, checking imported_, clears
    // builtIn_.
    builtIn_->setChecked(!p.pickerImported);
    imported_->setChecked(p.pickerImported);
    // Handed over on every refresh; the grid returns early when neither the names nor the
    // selection differ.
    grid_->setLooks(p.shownLooks, p.currentLook);
    if (tilesChanged_) grid_->update();  // new pictures for the same names
    tilesChanged_ = false;

    setVisibleIfChanged(inputRow_, p.inputLUT.has_value());
    // Without an input LUT the old name simply stays in the hidden row.
    if (p.inputLUT) {
        inputName_->setText(qs(*p.inputLUT));
        inputName_->setToolTip(qs(*p.inputLUT));
    }
    setVisibleIfChanged(strength_, p.strengthLabel.has_value());
    if (p.strengthLabel) strength_->setLabel(*p.strengthLabel);
    // The rows paint from the studio; they need painting only when the grade changed.
    const Grade grade = p.currentGrade;
    // Empty before the first refresh, so the rows are always painted once. After that, moving to
    // another shot with an equal grade repaints no row, because every value they draw is the same.
    if (!(shownGrade_ && *shownGrade_ == grade)) {
        strength_->update();
        for (AdjustmentRow* slider : rows_) slider->update();
        shownGrade_ = grade;
    }

    auto_->setEnabled(p.autoEnabled);

    setVisibleIfChanged(status_, p.showsStatus);
    // The five parts follow one flag, spinner and text on one side and the other three on its
    // opposite, so the two faces never show together.
    setVisibleIfChanged(spinner_, p.statusPreparing);
    setVisibleIfChanged(statusText_, p.statusPreparing);
    setVisibleIfChanged(star_, !p.statusPreparing);
    setVisibleIfChanged(reference_, !p.statusPreparing);
    setVisibleIfChanged(targets_, !p.statusPreparing);
    reference_->setText(qs(p.referenceName));
    targets_->setText(qs(p.targetText));

    match_->setText(qs(p.matchTitle));
    match_->setEnabled(p.matchEnabled);
    // The arrow shares the large button's condition, so the menu cannot start a match while the
    // button is disabled.
    choices_->setEnabled(p.matchEnabled);
}

void Inspector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Half a pixel in on each side: a panel 300 wide is painted from 0.5 to 299.5, which keeps the
    // antialiased edge within the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGlass(painter, bounds, 24);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The same bounds and radius as the glass, so the faint white tint covers exactly that shape
    // and does not show at the corners.
    shape.addRoundedRect(bounds, 24, 24);
    painter.fillPath(shape, QColor(255, 255, 255, 14));
}

}  // namespace kelmo
