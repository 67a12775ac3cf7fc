/*
 * Builds the crop and masks dialog and keeps its controls in step with one FramingStudio model.
 * Controls write to the model, the model announces a change, and refresh() writes the model's
 * state back into the widgets. Because that write-back can fire the same signals as a user's
 * action, handlers are muted by a flag, a signal blocker or a comparison, or use signals that only
 * the user can trigger. cancel(), apply() and the dialog's own finished signal lead to closing,
 * after which closed_ turns refresh() and the actions into no-ops. registerFramingSheets() hands
 * the factory for both tools to the host.
 */
#include "framing/views/FramingSheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/SegmentStyle.h"
#include "ui/SheetAlert.h"
#include "ui/SheetRegistry.h"
#include "engine/develop/MaskMotion.h"
#include "framing/views/FramingCanvas.h"
#include "studio/Studio.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {
namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Digits of one width, for value texts that change while a control moves.
// Pixel sizes of the sheet's text styles.
const int kCallout = textStyleSpec(TextStyle::callout).pixelSize, kCaption = textStyleSpec(TextStyle::caption).pixelSize,
          kTitle = textStyleSpec(TextStyle::title2).pixelSize;

QFont digitsFont(int pixelSize = kCallout) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

QFont titleFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(kTitle);
    font.setBold(true);
    return font;
}

void colour(QWidget* widget, const QColor& c) {
    // Starts from the widget's own palette so that its other roles keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, c);
    palette.setColor(QPalette::Text, c);
    widget->setPalette(palette);
}

QColor secondary() { return QColor(255, 255, 255, 150); }

QLabel* secondaryText(const QString& text, QWidget* parent, bool wrap = false) {
    auto* label = new QLabel(text, parent);
    colour(label, secondary());
    label->setWordWrap(wrap);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 40);"));
    return line;
}

LensButton* glassButton(const QString& title, const QString& help, QWidget* parent, const QString& symbol = {}) {
    auto* button = new LensButton(title, parent);
    button->setFramed(true);
    // A symbol that is not available is left out, and the button then shows its title alone.
    if (!symbol.isEmpty() && hasSymbol(symbol)) button->setSymbol(symbol);
    button->setToolTip(help);
    button->setAccessibleName(title);
    return button;
}

QString accentSheet() {
    // The accent colour is read when the style sheet is built and written into the text as plain
    // numbers.
    const QColor a = accentColor();
    return QStringLiteral("QSlider::groove:horizontal { height: 4px; background: rgba(255,255,255,40); border-radius: 2px; }"
                          "QSlider::sub-page:horizontal { background: rgb(%1,%2,%3); border-radius: 2px; }"
                          "QSlider::handle:horizontal { background: white; width: 14px; margin: -6px 0; border-radius: 7px; }"
                          "QSlider::handle:horizontal:disabled { background: #888; }"
                          "QSlider::sub-page:horizontal:disabled { background: #557; }")
        .arg(a.red())
        .arg(a.green())
        .arg(a.blue());
}

}  // namespace

// --- Labelled slider --------------------------------------------------------------------

FramingSliderRow::FramingSliderRow(const SliderSpec& spec, std::function<void(double)> write, QWidget* parent)
    : QWidget(parent), spec_(spec), write_(std::move(write)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QString::fromUtf8(spec.label), this);
    QFont medium = label->font();
    medium.setWeight(QFont::Medium);
    label->setFont(medium);
    value_ = new QLabel(this);
    value_->setFont(digitsFont());
    colour(value_, accentColor());
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(value_);
    layout->addLayout(row);
    slider_ = new QSlider(Qt::Horizontal, this);
    // QSlider holds whole numbers only, so its positions are counts of steps. At a step of 0.05,
    // tick 25 reaches drag() as 1.25.
    slider_->setRange(int(sliderTick(spec.lower, spec.step)), int(sliderTick(spec.upper, spec.step)));
    slider_->setStyleSheet(accentSheet());
    slider_->setAccessibleName(QString::fromUtf8(spec.label));
    layout->addWidget(slider_);
    connect(slider_, &QSlider::valueChanged, this, [this](int tick) {
        // setValue() raises setting_ while it moves the slider. Without this test, showing a value
        // that lies between two ticks would write the tick's value back and alter the draft.
        if (!setting_) drag(double(tick) * spec_.step);
    });
}

// Both user drags and direct calls pass through here, so write_ receives a value already fitted to
// the step and the limits.
void FramingSliderRow::drag(double raw) { write_(snappedSliderValue(raw, spec_.step, spec_.lower, spec_.upper)); }

void FramingSliderRow::setValue(double value) {
    // The namespace is spelled out because the member valueText() would hide the free function.
    // The text is made from the value itself, not from the tick the slider lands on.
    const QString text = qs(kelmo::valueText(spec_.format, value));
    value_->setText(text);
    slider_->setAccessibleDescription(text);
    setting_ = true;
    slider_->setValue(int(sliderTick(value, spec_.step)));
    setting_ = false;
}

QString FramingSliderRow::valueText() const { return value_->text(); }

// --- The sheet ----------------------------------------------------------------------------

FramingSheet::FramingSheet(Studio& studio, QDialog& sheet, bool masksMode, FramingStudio::Options options)
    : QWidget(&sheet), studio_(studio), sheet_(sheet),
      model_(std::make_unique<FramingStudio>(studio, masksMode, std::move(options))) {
    // model_ is already built at this point, which the builders below need: buildEditor() gives
    // the canvas a reference to it.
    sheet.setMinimumSize(kMinimumWidth, kMinimumHeight);
    sheet.resize(kIdealWidth, kIdealHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(16);
    layout->addWidget(buildHeader());
    body_ = new QStackedWidget(this);
    // The editor must be added first and the stale page second, because refresh() selects them by
    // the indexes 0 and 1.
    body_->addWidget(buildEditor());
    auto* stale = new QWidget(body_);
    {
        auto* column = new QVBoxLayout(stale);
        column->addStretch(1);
        auto* symbol = new QLabel(stale);
        symbol->setPixmap(symbolPixmap(QStringLiteral("photo"), QSize(44, 44), secondary(), devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignCenter);
        auto* title = new QLabel(QStringLiteral("The shot changed"), stale);
        title->setFont(titleFont(title->font()));
        title->setAlignment(Qt::AlignCenter);
        auto* text = secondaryText(QStringLiteral("Reopen Crop & masks to use the current frame."), stale);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(symbol);
        column->addWidget(title);
        column->addWidget(text);
        column->addStretch(1);
    }
    body_->addWidget(stale);
    layout->addWidget(body_, 1);
    layout->addWidget(divider(this));
    layout->addWidget(buildBottomBar());

    // Keys and close requests go to the dialog, not to this widget, so eventFilter() has to watch
    // the dialog to see them.
    sheet.installEventFilter(this);
    connect(model_.get(), &FramingStudio::changed, this, &FramingSheet::refresh);
    // The studio is followed as well as the model, because showsEditor() asks it whether the
    // snapshot is still current.
    connect(&studio, &Studio::changed, this, [this] { refresh(); });
    // However the sheet closes, the preview and a tracking run stop with it.
    connect(&sheet, &QDialog::finished, this, [this] {
        // Also covers a dialog that finishes without passing through close(); after close() this
        // only repeats what was done.
        closed_ = true;
        model_->stopTracking();
    });
    // Set before the first refresh(), which would otherwise take the initial selection for a
    // change and turn the guides on.
    shownSelection_ = model_->draft().selected;
    refresh();
}

FramingSheet::~FramingSheet() = default;

QWidget* FramingSheet::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    icon_ = new QLabel(header);
    auto* title = new QLabel(QStringLiteral("Crop & masks"), header);
    title->setFont(titleFont(title->font()));
    name_ = new ElidedLabel(Qt::ElideMiddle, header);
    name_->setColor(secondary());
    name_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    version_ = new QLabel(header);
    QFont medium = version_->font();
    medium.setWeight(QFont::Medium);
    version_->setFont(medium);
    row->addWidget(icon_);
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(name_, 1);
    row->addWidget(version_);
    return header;
}

QWidget* FramingSheet::buildEditor() {
    auto* editor = new QWidget(this);
    auto* row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);

    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    // The canvas is not connected to the model here; refresh() updates it together with the other
    // controls.
    canvas_ = new FramingCanvas(*model_, editor);
    column->addWidget(canvas_, 1);

    scrubber_ = new QWidget(editor);
    {
        auto* line = new QHBoxLayout(scrubber_);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        timeText_ = new QLabel(scrubber_);
        timeText_->setFont(digitsFont(kCaption));
        colour(timeText_, accentColor());
        timeSlider_ = new QSlider(Qt::Horizontal, scrubber_);
        timeSlider_->setStyleSheet(accentSheet());
        timeSlider_->setAccessibleName(QStringLiteral("Preview time in original clip"));
        endText_ = new QLabel(scrubber_);
        endText_->setFont(digitsFont(kCaption));
        colour(endText_, secondary());
        line->addWidget(timeText_);
        line->addWidget(timeSlider_, 1);
        line->addWidget(endText_);
        connect(timeSlider_, &QSlider::valueChanged, this, [this](int tick) {
            // refresh() sets this property while it changes the range and the value. Either call
            // can emit valueChanged, which would otherwise be taken for the user scrubbing and
            // move the model's time.
            if (timeSlider_->property("setting").toBool()) return;
            model_->setTime(scrubber().timeOfTick(tick));
        });
    }
    column->addWidget(scrubber_);

    auto* status = new QWidget(editor);
    auto* statusStack = new QHBoxLayout(status);
    statusStack->setContentsMargins(0, 0, 0, 0);
    // This row and idleRow_ share one place; refresh() shows the first while tracking runs and the
    // second otherwise.
    progressRow_ = new QWidget(status);
    {
        auto* line = new QHBoxLayout(progressRow_);
        line->setContentsMargins(0, 0, 0, 0);
        progress_ = new QProgressBar(progressRow_);
        // Whole thousandths, since a progress bar counts in integers; refresh() scales the model's
        // 0 to 1 to match.
        progress_->setRange(0, 1000);
        progress_->setTextVisible(false);
        progress_->setMaximumHeight(6);
        progress_->setAccessibleName(QStringLiteral("Tracking mask"));
        const QColor a = accentColor();
        progress_->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,40); border: none; border-radius: 3px; }"
                                                "QProgressBar::chunk { background: rgb(%1,%2,%3); border-radius: 3px; }")
                                     .arg(a.red()).arg(a.green()).arg(a.blue()));
        progressText_ = new QLabel(progressRow_);
        progressText_->setFont(digitsFont());
        stop_ = glassButton(QStringLiteral("Stop"), QStringLiteral("Discard this tracking pass and keep the previous mask"),
                            progressRow_);
        // Stop sits in the left column, outside side_, so it stays usable while refresh() disables
        // the side panel during tracking.
        connect(stop_, &LensButton::clicked, this, [this] { model_->stopTracking(); });
        line->addWidget(progress_, 1);
        line->addWidget(progressText_);
        line->addWidget(stop_);
    }
    idleRow_ = new QWidget(status);
    {
        auto* line = new QHBoxLayout(idleRow_);
        line->setContentsMargins(0, 0, 0, 0);
        hint_ = secondaryText({}, idleRow_);
        guides_ = new QCheckBox(QStringLiteral("Guides"), idleRow_);
        connect(guides_, &QCheckBox::toggled, this, [this](bool on) {
            // The comparison ends the loop between box and model: a toggle that only mirrors the
            // model's state changes nothing.
            if (on != model_->showGuides()) model_->setShowGuides(on);
        });
        line->addWidget(hint_, 1);
        line->addWidget(guides_);
    }
    statusStack->addWidget(progressRow_);
    statusStack->addWidget(idleRow_);
    // One height for both states, so the picture keeps its size while tracking runs.
    status->setFixedHeight(std::max(progressRow_->sizeHint().height(), idleRow_->sizeHint().height()));
    column->addWidget(status);
    row->addLayout(column, 1);

    side_ = new QWidget(editor);
    side_->setFixedWidth(kSidePanelWidth);
    auto* sideColumn = new QVBoxLayout(side_);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(14);
    auto* tools = new QWidget(side_);
    tools->setAccessibleName(QStringLiteral("Tool"));
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(0);
    auto* group = new QButtonGroup(tools);
    for (bool masks : {false, true}) {
        auto* button = new QToolButton(tools);
        button->setText(masks ? QStringLiteral("Masks") : QStringLiteral("Crop"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        styleSegment(*button, masks ? 1 : 0, 2);
        group->addButton(button);
        toolRow->addWidget(button);
        // clicked comes from a user's press and not from setChecked(), so refresh() can mark the
        // active tool without switching tools again.
        connect(button, &QToolButton::clicked, this, [this, masks] { setTool(masks); });
        (masks ? masksTool_ : cropTool_) = button;
    }
    sideColumn->addWidget(tools);
    auto* scroll = new QScrollArea(side_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panels_ = new QStackedWidget(scroll);
    // The order matters: refresh() shows index 0 for Crop and 1 for Masks, and slider() falls back
    // to the first row created, which is the zoom row of the crop panel.
    panels_->addWidget(buildCropPanel());
    panels_->addWidget(buildMaskPanel());
    scroll->setWidget(panels_);
    sideColumn->addWidget(scroll, 1);
    row->addWidget(side_);
    return editor;
}

QWidget* FramingSheet::buildCropPanel() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(18);
    aspect_ = new QComboBox(panel);
    aspect_->setAccessibleName(QStringLiteral("Aspect"));
    for (const AspectEntry& entry : kAspectEntries) aspect_->addItem(QString::fromUtf8(entry.title));
    // activated is emitted for a user's choice only, so setting the index in refresh() does not
    // edit the draft.
    connect(aspect_, &QComboBox::activated, this, [this](int index) {
        // Guards the array access below against an index outside the table; entries were added in
        // table order, so the two indexes match.
        if (index < 0 || index >= int(kAspectEntries.size())) return;
        model_->editDraft([&](FramingDraft& d) { d.framing.aspect = kAspectEntries[std::size_t(index)].aspect; });
    });
    auto* aspectRow = new QHBoxLayout;
    aspectRow->addWidget(new QLabel(QStringLiteral("Aspect"), panel));
    aspectRow->addWidget(aspect_, 1);
    column->addLayout(aspectRow);
    // One helper serves every crop slider: the pointer to member says which field of the framing
    // the row reads and writes.
    auto addSlider = [&](const SliderSpec& spec, double Framing::* field) {
        auto* row = new FramingSliderRow(spec, [this, field](double v) {
            // A drag that lands on the value already in the draft makes no edit.
            if (model_->draft().framing.*field == v) return;
            model_->editDraft([&](FramingDraft& d) { d.framing.*field = v; });
        }, panel);
        // Rows of both panels go into this one list, where slider() finds them again by label.
        sliders_.push_back(row);
        column->addWidget(row);
    };
    addSlider(kZoomSlider, &Framing::zoom);
    addSlider(kStraightenSlider, &Framing::angle);
    auto* buttons = new QHBoxLayout;
    center_ = glassButton(QStringLiteral("Center"), QStringLiteral("Center the crop"), panel);
    reset_ = glassButton(QStringLiteral("Reset crop"), QStringLiteral("Remove the crop and straightening"), panel);
    connect(center_, &LensButton::clicked, this, [this] {
        // Moves the crop back to the middle of the picture and leaves zoom, angle and aspect
        // alone.
        model_->editDraft([](FramingDraft& d) { d.framing.centerX = d.framing.centerY = 0.5; });
    });
    // Replaces the whole framing with its defaults, so the aspect and the center go back as well
    // as zoom and angle.
    connect(reset_, &LensButton::clicked, this, [this] { model_->editDraft([](FramingDraft& d) { d.framing = {}; }); });
    buttons->addWidget(center_);
    buttons->addWidget(reset_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addWidget(divider(panel));
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Cropped size"), panel));
    sizeRow->addStretch(1);
    cropSize_ = new QLabel(panel);
    cropSize_->setFont(digitsFont());
    sizeRow->addWidget(cropSize_);
    column->addLayout(sizeRow);
    column->addWidget(secondaryText(QStringLiteral("Straightening trims the edges to keep the frame filled."), panel, true));
    column->addStretch(1);
    return panel;
}

QWidget* FramingSheet::buildMaskPanel() {
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(10);
    auto* maskRow = new QHBoxLayout;
    maskRow->setSpacing(8);
    maskPicker_ = new QComboBox(panel);
    maskPicker_->setAccessibleName(QStringLiteral("Selected mask"));
    connect(maskPicker_, &QComboBox::activated, this, [this](int index) { selectMask(index); });
    addMask_ = glassButton(QStringLiteral("Add mask"), QStringLiteral("Add a feathered circle"), panel, QStringLiteral("plus"));
    // The empty title also leaves the accessible name empty, so a name is set separately below;
    // the button shows only its icon.
    deleteMask_ = glassButton({}, QStringLiteral("Delete this mask"), panel, QStringLiteral("trash"));
    deleteMask_->setIconOnly(true);
    deleteMask_->setAccessibleName(QStringLiteral("Delete mask"));
    connect(addMask_, &LensButton::clicked, this, &FramingSheet::addMask);
    connect(deleteMask_, &LensButton::clicked, this, &FramingSheet::deleteMask);
    maskRow->addWidget(maskPicker_, 1);
    maskRow->addWidget(addMask_);
    maskRow->addWidget(deleteMask_);
    column->addLayout(maskRow);
    maskExplanation_ = secondaryText(
        QStringLiteral("Brighten a face, soften the light behind it or warm a small area. Feather controls how softly the "
                       "effect fades."),
        panel, true);
    column->addWidget(maskExplanation_);

    // Holds everything that needs a selected mask, so refresh() can hide it all with one call when
    // there is none.
    maskControls_ = new QWidget(panel);
    auto* controls = new QVBoxLayout(maskControls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    // Nested inside the mask controls because it has a further condition: the clip must also be
    // long enough to count as trackable.
    trackingRow_ = new QWidget(maskControls_);
    {
        auto* rows = new QVBoxLayout(trackingRow_);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(7);
        track_ = glassButton(QStringLiteral("Track motion"),
                             QStringLiteral("Follow the detail at the center in both directions from this frame"),
                             trackingRow_, QStringLiteral("scope"));
        removeTrack_ = glassButton(QStringLiteral("Remove"),
                                   QStringLiteral("Stop following and hold this position throughout the clip"),
                                   trackingRow_);
        connect(track_, &LensButton::clicked, this, [this] { model_->startTracking(); });
        connect(removeTrack_, &LensButton::clicked, this, [this] { model_->removeTracking(); });
        buttons->addWidget(track_);
        buttons->addWidget(removeTrack_);
        buttons->addStretch(1);
        rows->addLayout(buttons);
        trackStatusRow_ = new QWidget(trackingRow_);
        auto* statusLine = new QHBoxLayout(trackStatusRow_);
        statusLine->setContentsMargins(0, 0, 0, 0);
        statusLine->setSpacing(5);
        trackStatusIcon_ = new QLabel(trackStatusRow_);
        trackStatus_ = new QLabel(trackStatusRow_);
        trackStatus_->setFont(digitsFont(kCaption));
        trackStatusRow_->setToolTip(
            QStringLiteral("The effect fades at a lost subject and stays off outside the tracked range."));
        statusLine->addWidget(trackStatusIcon_);
        statusLine->addWidget(trackStatus_, 1);
        rows->addWidget(trackStatusRow_);
    }
    controls->addWidget(trackingRow_);
    inverted_ = new QCheckBox(QStringLiteral("Adjust outside the circle"), maskControls_);
    connect(inverted_, &QCheckBox::toggled, this, [this](bool on) {
        // The mask is looked up at each toggle instead of being captured, since the selection can
        // change or vanish between two signals.
        const LocalMask* mask = model_->draft().selectedMask();
        if (mask && mask->inverted != on) editSelectedMask([on](LocalMask& m) { m.inverted = on; });
    });
    controls->addWidget(inverted_);
    // The counterpart of the crop panel's helper, with a pointer to a field of LocalMask; without
    // a selected mask the write is dropped.
    auto addSlider = [&](const SliderSpec& spec, double LocalMask::* field) {
        auto* row = new FramingSliderRow(spec, [this, field](double v) {
            const LocalMask* mask = model_->draft().selectedMask();
            if (mask && mask->*field != v) editSelectedMask([&](LocalMask& m) { m.*field = v; });
        }, maskControls_);
        sliders_.push_back(row);
        controls->addWidget(row);
    };
    addSlider(kRadiusSlider, &LocalMask::radius);
    addSlider(kFeatherSlider, &LocalMask::feather);
    controls->addWidget(divider(maskControls_));
    addSlider(kExposureSlider, &LocalMask::exposure);
    addSlider(kWarmthSlider, &LocalMask::warmth);
    addSlider(kSaturationSlider, &LocalMask::saturation);
    column->addWidget(maskControls_);
    column->addStretch(1);
    return panel;
}

QWidget* FramingSheet::buildBottomBar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    bottomHint_ = secondaryText({}, bar);
    cancel_ = glassButton(QStringLiteral("Cancel"), {}, bar);
    // Large, to match the Apply button beside it.
    cancel_->setControlSize(ControlSize::large);
    apply_ = new LensButton(QStringLiteral("Apply"), bar);
    apply_->setFramed(true);
    apply_->setControlSize(ControlSize::large);
    connect(cancel_, &LensButton::clicked, this, &FramingSheet::cancel);
    connect(apply_, &LensButton::clicked, this, &FramingSheet::apply);
    row->addWidget(bottomHint_);
    row->addSpacing(8);
    row->addStretch(1);
    row->addWidget(cancel_);
    row->addWidget(apply_);
    return bar;
}

FramingSliderRow& FramingSheet::slider(const SliderSpec& spec) const {
    for (FramingSliderRow* row : sliders_)
        if (row->slider().accessibleName() == QString::fromUtf8(spec.label)) return *row;
    // An unknown label gives the first row, so a new SliderSpec needs its row added before
    // refresh() sets it. The list must not be empty.
    return *sliders_.front();
}

Scrubber FramingSheet::scrubber() const {
    // Computed anew on each call from the model's current range, so the slider's handler and
    // refresh() convert between ticks and times by the same rule.
    const auto [start, end] = model_->clipRange();
    return {start, end, model_->frameDuration()};
}

bool FramingSheet::showsEditor() const {
    // While the model is applying, the editor stays up even if the snapshot is no longer the
    // current one.
    return (model_->snapshot() && studio_.isGradeSnapshotCurrent(*model_->snapshot())) || model_->applying();
}

void FramingSheet::setTool(bool masks) {
    if (masks == model_->masksMode()) {
        // A click on the active tool changes nothing in the model, so no announcement would
        // follow; the direct call sets both buttons from the model again.
        refresh();
        return;
    }
    // The grip belongs to the tool being left, so it is dropped before the mode changes; a later
    // drag step must not carry it into the other tool.
    canvas_->forgetDrag();
    model_->setShowGuides(true);
    model_->setMasksMode(masks);
}

void FramingSheet::selectMask(std::int64_t index) {
    // Choosing the mask that is already selected is not an edit.
    if (index == model_->draft().selected) return;
    model_->editDraft([&](FramingDraft& d) { d.selected = index; });
}

void FramingSheet::addMask() { model_->addMaskAtCenter(); }

void FramingSheet::deleteMask() { model_->editDraft([](FramingDraft& d) { d.deleteSelectedMask(); }); }

void FramingSheet::editSelectedMask(const std::function<void(LocalMask&)>& change) {
    model_->editDraft([&](FramingDraft& d) {
        // With no mask selected, the change is never called and the draft stays as it is.
        if (!d.selectedMask()) return;
        // The change works on a copy, and setSelectedMask() stores the result, so callers never
        // write into the draft's list themselves.
        LocalMask mask = *d.selectedMask();
        change(mask);
        d.setSelectedMask(mask);
    });
}

void FramingSheet::cancel() {
    if (closed_) return;
    // The running state is passed in so that the draft can take a tracking pass in progress into
    // account. With nothing to lose, the sheet closes without asking.
    if (!model_->draft().hasChanges(model_->tracking())) {
        close(false);
        return;
    }
    // The question is already open; a second Escape or click must not stack another one on top.
    if (confirm_) return;
    confirm_ = sheetAlert(&sheet_, QStringLiteral("Discard crop and mask edits?"),
                          QStringLiteral("You’ll lose any changes made here, including motion tracking."));
    QPushButton* keep = confirm_->addButton(QStringLiteral("Keep Editing"), QMessageBox::RejectRole);
    QPushButton* discard = confirm_->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    // Keep Editing answers both Return and Escape, so edits are lost only by choosing Discard on
    // purpose.
    confirm_->setDefaultButton(keep);
    confirm_->setEscapeButton(keep);
    connect(confirm_, &QMessageBox::finished, this, [this, discard] {
        // The clicked button is read before the box is scheduled for deletion. confirm_ is then
        // cleared, so that cancel() can ask again after Keep Editing.
        const bool discarding = confirm_->clickedButton() == discard;
        confirm_->deleteLater();
        confirm_ = nullptr;
        if (discarding) close(false);
    });
    // open() returns at once; the answer arrives in the handler above.
    confirm_->open();
}

void FramingSheet::apply() {
    // Tested again here, although refresh() disables the button, because the state may have
    // changed since the last refresh.
    if (closed_ || !model_->snapshot() || !model_->canApply()) return;
    // If the model reports that it did not apply, the sheet stays open with the draft intact.
    if (model_->apply()) close(true);
}

void FramingSheet::close(bool accepted) {
    if (closed_) return;
    // Set before the calls below: stopping can make the model announce a change, and accept() or
    // reject() emits finished. With the flag up, refresh() returns at once and a second close()
    // does nothing.
    closed_ = true;
    model_->stopTracking();
    if (accepted)
        sheet_.accept();
    else
        sheet_.reject();
}

bool FramingSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &sheet_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // QDialog would reject itself on Escape and skip the question about lost edits, so the
            // key is taken here. With a modifier held, the event passes through.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                cancel();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
                if (apply_->isEnabled()) apply();
                // Consumed even when Apply is disabled, so that QDialog does not press a default
                // button instead.
                return true;
            }
        } else if (event->type() == QEvent::Close && event->spontaneous() && !closed_) {
            // The window's close button: Cancel, which asks first when edits would be lost.
            event->ignore();
            // The event is ignored and held back from the dialog, so the window stays open unless
            // cancel() closes it. A close requested by code is not spontaneous and takes the
            // normal path.
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FramingSheet::showAlert() {
    // The message stays in the model while its alert is open, and each refresh() comes through
    // here; testing alert_ keeps it to one box.
    if (alert_ || !model_->message()) return;
    alert_ = sheetAlert(&sheet_, QStringLiteral("Motion tracking"), qs(*model_->message()));
    alert_->setStandardButtons(QMessageBox::Ok);
    connect(alert_, &QMessageBox::finished, this, [this] {
        alert_->deleteLater();
        // Cleared before clearMessage(), which can lead back into refresh() and so into
        // showAlert(); by then the old box no longer counts as open.
        alert_ = nullptr;
        model_->clearMessage();
    });
    alert_->open();
}

void FramingSheet::refresh() {
    // The model and the studio can still announce changes while the dialog is going away; those
    // are ignored.
    if (closed_) return;
    const FramingStudio& m = *model_;
    const FramingDraft& d = m.draft();
    if (d.selected != shownSelection_) {
        // Updated before the guides are switched on, so the nested refresh() sees no new selection
        // and does not repeat the step.
        shownSelection_ = d.selected;
        if (!m.showGuides()) model_->setShowGuides(true);  // announces, and comes back here
    }
    const bool masks = m.masksMode();
    icon_->setPixmap(symbolPixmap(masks ? QStringLiteral("circle.dotted") : QStringLiteral("crop"), QSize(22, 22),
                                  accentColor(), devicePixelRatioF()));
    icon_->setAccessibleName(masks ? QStringLiteral("circle.dotted") : QStringLiteral("crop"));
    name_->setText(m.snapshot() ? qs(m.snapshot()->frame.url.lastPathComponent()) : QString());
    version_->setText(QStringLiteral("Version ") + qs(m.versionLetter()));
    body_->setCurrentIndex(showsEditor() ? 0 : 1);

    const bool clip = m.isClip();
    const auto [start, end] = m.clipRange();
    const bool trackable = isTrackable(clip, start, end, m.frameDuration());
    const Scrubber s = scrubber();
    // The time slider appears only in the Masks tool on a clip that can be tracked; it is locked
    // during a pass so that the frame stays put.
    scrubber_->setVisible(masks && trackable);
    scrubber_->setEnabled(!m.tracking());
    timeSlider_->setProperty("setting", true);
    // The range goes first: setValue() cuts its argument to the range in force, and an old,
    // shorter one would move the handle to the wrong place.
    timeSlider_->setRange(int(s.firstTick()), int(s.lastTick()));
    timeSlider_->setValue(int(s.tickOfTime(m.time())));
    timeSlider_->setProperty("setting", false);
    timeText_->setText(qs(timeText(m.time())));
    timeSlider_->setAccessibleDescription(timeText_->text());
    endText_->setText(qs(timeText(end)));

    progressRow_->setVisible(m.tracking());
    idleRow_->setVisible(!m.tracking());
    // Clamped before scaling, so the bar stays within its range: 0.375 becomes 375, and 1.2
    // becomes 1000.
    progress_->setValue(int(std::clamp(m.progress(), 0.0, 1.0) * 1000));
    progressText_->setText(qs(trackingProgressText(m.progress())));
    hint_->setText(qs(framingHint(masks, d.selectedMask(), clip, m.frameTime(), d.framing)));
    {
        // Keeps the box from reporting this update as a click; the other blockers below do the
        // same for their controls.
        const QSignalBlocker block(guides_);
        guides_->setChecked(m.showGuides());
    }

    side_->setEnabled(!m.tracking());
    cropTool_->setChecked(!masks);
    masksTool_->setChecked(masks);
    panels_->setCurrentIndex(masks ? 1 : 0);

    // Crop panel.
    aspect_->setCurrentIndex(aspectEntryIndex(d.framing.aspect));
    slider(kZoomSlider).setValue(d.framing.zoom);
    slider(kStraightenSlider).setValue(d.framing.angle);
    center_->setEnabled(canCenterCrop(d.framing));
    reset_->setEnabled(canResetCrop(d.framing));
    cropSize_->setText(qs(m.cropSizeText()));

    // Mask panel.
    const LocalMask* selected = d.selectedMask();
    // Without a selection, a default mask stands in, so the hidden controls can be set below
    // without a null test each time.
    const LocalMask shown = selected ? *selected : LocalMask{};
    // Titles depend only on the position in the list, so an equal count means equal titles and the
    // entries can stay.
    if (maskPicker_->count() != int(d.masks.size())) {
        const QSignalBlocker block(maskPicker_);
        maskPicker_->clear();
        for (std::size_t i = 0; i < d.masks.size(); ++i) maskPicker_->addItem(qs(maskTitle(i)));
    }
    {
        const QSignalBlocker block(maskPicker_);
        // An index of -1 leaves the picker without a current entry.
        maskPicker_->setCurrentIndex(selected ? int(d.selected) : -1);
    }
    maskPicker_->setVisible(selected);
    deleteMask_->setVisible(selected);
    // At the limit the button is disabled but still visible, while the picker and Delete disappear
    // when no mask is selected.
    addMask_->setEnabled(d.masks.size() < FramingDraft::kMaskLimit);
    maskExplanation_->setVisible(!selected);
    maskControls_->setVisible(selected);
    trackingRow_->setVisible(selected && trackable);
    // Tracking starts from the detail the user sees, so both track buttons wait until the frame on
    // screen is the one for the chosen time.
    const bool frameShown = m.time() == m.renderedTime();
    const bool tracked = selected && selected->track;
    track_->setText(tracked ? QStringLiteral("Track again") : QStringLiteral("Track motion"));
    track_->setAccessibleName(track_->text());
    // Track also needs a picture and no failed render; Remove below needs only the matching frame.
    track_->setEnabled(frameShown && !m.renderFailed() && m.preview());
    removeTrack_->setVisible(tracked);
    removeTrack_->setEnabled(frameShown);
    // tracked is tested first, so the optional track is read only when it exists; a track without
    // samples shows no status.
    const bool hasSamples = tracked && !selected->track->samples.empty();
    trackStatusRow_->setVisible(hasSamples);
    if (hasSamples) {
        // A track over the whole kept range gets the accent colour and a check mark; any other
        // result gets orange and a warning sign.
        const bool whole = trackStatus(*selected->track, start, end) == TrackStatus::tracked;
        const QColor c = whole ? accentColor() : QColor(255, 159, 10);
        colour(trackStatus_, c);
        trackStatusIcon_->setPixmap(symbolPixmap(whole ? QStringLiteral("checkmark.circle")
                                                       : QStringLiteral("exclamationmark.triangle"),
                                                 QSize(13, 13), c, devicePixelRatioF()));
        trackStatus_->setText(qs(trackSummaryText(*selected->track, start, end)));
    }
    {
        const QSignalBlocker block(inverted_);
        inverted_->setChecked(shown.inverted);
    }
    slider(kRadiusSlider).setValue(shown.radius);
    slider(kFeatherSlider).setValue(shown.feather);
    slider(kExposureSlider).setValue(shown.exposure);
    slider(kWarmthSlider).setValue(shown.warmth);
    slider(kSaturationSlider).setValue(shown.saturation);

    bottomHint_->setText(clip ? QStringLiteral("Tracking uses the kept range. Untracked masks stay fixed.")
                              : QStringLiteral("The original file stays unchanged. Press Ctrl+Z to undo."));
    apply_->setEnabled(m.canApply());
    // The canvas draws from the same model state as the controls, so it is refreshed in the same
    // pass. The alert comes last, over a sheet that is already up to date.
    canvas_->refresh();
    showAlert();
}

void registerFramingSheets(SheetRegistry& host) {
    for (bool masks : {false, true}) {
        // masks is captured by value, because the factory runs long after the loop variable is
        // gone.
        host.registerSheet(masks ? SheetKind::masks : SheetKind::crop, [masks](Studio& studio, QDialog& sheet) -> QWidget* {
            FramingStudio::Options options;
            // The tracking function is handed to the model as an option instead of being called
            // from the sheet.
            options.track = &MaskTracker::track;
            // The sheet passes the dialog to QWidget as its parent, so Qt deletes it with the
            // dialog and the caller need not.
            return new FramingSheet(studio, sheet, masks, std::move(options));
        });
    }
}

}  // namespace kelmo
