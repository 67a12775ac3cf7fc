/*
 * Builds the Denoise sheet's widgets once and keeps them matched to a DenoiseSheet, which holds
 * the amounts, the patch, the scope and the rendered pair. Edits go one way, from a widget's
 * signal to a setter on the state; the state's changed signal then runs refresh(), which rewrites
 * the widgets with signals blocked where a write could look like an edit. The compare mode is the
 * exception, as it lives in the wipe. Apply passes through pressApply(), which either finishes at
 * once or first opens a confirmation box whose answer arrives later.
 */
#include "inspector/views/NoiseStudio.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/PictureImage.h"
#include "ui/SegmentStyle.h"
#include "ui/Spinner.h"
#include "assist/views/GradeWipe.h"
#include "inspector/views/NoiseNavigator.h"
#include "studio/Studio.h"

namespace kelmo {

namespace {
QString q(const std::string& text) { return QString::fromStdString(text); }

QLabel* secondary(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(textFont(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryText());
    label->setPalette(palette);
    return label;
}

// The dark rounded well behind the detail.
class DetailWell : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 115));
        painter.drawRoundedRect(rect(), 14, 14);
    }
};

// A labelled whole-number slider over 0..100 in the accent colour.
QWidget* sliderRow(const QString& title, QSlider*& slider, QLabel*& value, QLabel** titleLabel, QWidget* parent) {
    // The slider and its value label are handed back through the reference parameters, so the
    // caller's members are set by this call. titleLabel may be null when the caller has no use for
    // the title. The value label stays empty until refresh() writes the number.
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    auto* label = new QLabel(title, row);
    label->setFont(textFont(TextStyle::body, QFont::Medium));
    value = new QLabel(row);
    QFont digits = textFont(TextStyle::body);
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    value->setFont(digits);
    QPalette palette = value->palette();
    palette.setColor(QPalette::WindowText, lensCyan());
    value->setPalette(palette);
    line->addWidget(label);
    line->addStretch(1);
    line->addWidget(value);
    column->addLayout(line);
    slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(0, 100);
    slider->setAccessibleName(title);
    slider->setStyleSheet(QStringLiteral("QSlider::sub-page:horizontal { background: %1; border-radius: 2px; }")
                              .arg(lensCyan().name()));
    column->addWidget(slider);
    if (titleLabel) *titleLabel = label;
    return row;
}
}  // namespace

// Takes ownership of the state but not of the dialog, which may be null; each use of sheet_ checks
// for that. The parameter has been moved from by the time the body runs, so the body must go
// through state_. Every widget that refresh() touches has to exist before the call at the end.
NoiseStudio::NoiseStudio(std::unique_ptr<DenoiseSheet> state, QDialog* sheet, QWidget* parent)
    : QWidget(parent), state_(std::move(state)), sheet_(sheet) {
    setObjectName(QStringLiteral("noiseStudio"));
    setFixedWidth(kWidth);
    const NoiseStudioModel& model = state_->model();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(22, 22, 22, 22);
    root->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolPixmap(QStringLiteral("circle.dotted"), QSize(22, 22), Qt::white, devicePixelRatioF()));
    auto* title = new QLabel(QStringLiteral("Denoise"), this);
    title->setFont(textFont(TextStyle::title2, QFont::Bold));
    auto* name = new ElidedLabel(Qt::ElideMiddle, this);
    name->setText(q(model.shot().url.lastPathComponent()));
    name->setColor(secondaryText());
    header->addWidget(icon);
    header->addWidget(title);
    header->addSpacing(6);
    header->addWidget(name, 1);
    header->addWidget(secondary(QStringLiteral("100% detail"), TextStyle::body, this));
    root->addLayout(header);

    // Body: the detail and its picker; the controls column.
    auto* body = new QHBoxLayout;
    body->setSpacing(22);
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    auto* well = new DetailWell(this);
    well->setFixedSize(int(kDetailWidth), int(kDetailHeight));
    auto* wellLayout = new QGridLayout(well);
    wellLayout->setContentsMargins(0, 0, 0, 0);
    wipe_ = new GradeWipe(well);
    wipe_->setBeforeLabel(QStringLiteral("Off"));
    wipe_->setPosition(0.45);
    // The progress indicator with its text, until the first pair arrives.
    loadingBox_ = new QWidget(well);
    auto* loadingLayout = new QVBoxLayout(loadingBox_);
    loadingLayout->setSpacing(8);
    loadingLayout->addWidget(new Spinner(32, loadingBox_), 0, Qt::AlignHCenter);
    loading_ = new QLabel(QStringLiteral("Loading full resolution…"), loadingBox_);
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setFont(textFont(TextStyle::body));
    loadingLayout->addWidget(loading_);
    message_ = new QLabel(well);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setMargin(14);
    message_->setStyleSheet(QStringLiteral("QLabel { background: rgba(40,42,48,230); border-radius: 11px; }"));
    // All three share one grid cell and so lie on top of each other; refresh() decides which of
    // them are visible.
    wellLayout->addWidget(wipe_, 0, 0, Qt::AlignCenter);
    wellLayout->addWidget(loadingBox_, 0, 0, Qt::AlignCenter);
    wellLayout->addWidget(message_, 0, 0, Qt::AlignCenter);
    left->addWidget(well);
    auto* picker = new QHBoxLayout;
    picker->setSpacing(0);
    auto* group = new QButtonGroup(this);
    for (GradeViewMode mode : kAllGradeViewModes) {
        auto* button = new QPushButton(q(std::string(rawValue(mode))), this);
        button->setFocusPolicy(Qt::TabFocus);
        styleSegment(*button, int(mode), int(kAllGradeViewModes.size()));
        button->setAccessibleDescription(QStringLiteral("Compare"));
        group->addButton(button);
        // The mode's integer value is the index here, in compareButton() and in refresh(), so the
        // values must stay within the three slots of compare_.
        compare_[int(mode)] = button;
        picker->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, mode] {
            // The state knows nothing of the mode and sends no changed signal for it, so refresh()
            // is called directly to move the check mark.
            wipe_->setMode(mode);
            refresh();
        });
    }
    picker->addStretch(1);
    left->addLayout(picker);
    left->addStretch(1);
    body->addLayout(left);

    auto* controls = new QWidget(this);
    controls->setFixedWidth(NoiseNavigator::kWidth);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    // A clip shows one slider row more than a still, so its rows sit closer together.
    column->setSpacing(model.isClip() ? 8 : 13);
    navigator_ = new NoiseNavigator(controls);
    column->addWidget(navigator_);
    caption_ = secondary(QString(), TextStyle::caption, controls);
    column->addWidget(caption_);
    temporalRow_ = sliderRow(QStringLiteral("Temporal"), temporal_, temporalValue_, nullptr, controls);
    temporalRow_->setToolTip(
        QStringLiteral("Blend similar pixels from nearby frames. Lower this if fast movement looks soft."));
    // The row is built for stills as well and merely hidden, which lets refresh() set the temporal
    // slider without testing for a clip.
    temporalRow_->setVisible(model.isClip());
    column->addWidget(temporalRow_);
    column->addWidget(sliderRow(q(model.spatialLabel()), reduction_, reductionValue_, &reductionTitle_, controls));
    column->addWidget(sliderRow(QStringLiteral("Keep detail"), keepDetail_, keepDetailValue_, nullptr, controls));
    auto* presetRow = new QHBoxLayout;
    const char* presetTitles[] = {"Off", "Gentle", "Strong"};
    for (int i = 0; i < 3; ++i) {
        presets_[i] = new QPushButton(QString::fromUtf8(presetTitles[i]), controls);
        presetRow->addWidget(presets_[i]);
        // The loop index is cast to NoisePreset, and presetButton() casts it back, so the titles
        // above must stand in the enum's order.
        connect(presets_[i], &QPushButton::clicked, this, [this, i] { state_->applyPreset(NoisePreset(i)); });
    }
    column->addLayout(presetRow);
    explanation_ = secondary(QString(), TextStyle::caption, controls);
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);
    column->addStretch(1);
    body->addWidget(controls, 0, Qt::AlignTop);
    root->addLayout(body);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(255,255,255,40);"));
    root->addWidget(divider);

    // Footer.
    auto* footer = new QHBoxLayout;
    footer->setSpacing(12);
    scope_ = new QComboBox(this);
    scope_->setAccessibleName(QStringLiteral("Apply to"));
    scope_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    footer->addWidget(scope_);
    footer->addWidget(secondary(QStringLiteral("Active versions · Ctrl+Z to undo"), TextStyle::caption, this));
    footer->addStretch(1);
    cancel_ = new LensButton(QStringLiteral("Cancel"), this);
    cancel_->setFramed(true);
    cancel_->setControlSize(ControlSize::large);
    apply_ = new LensButton(QStringLiteral("Apply"), this);
    apply_->setProminent(true);
    apply_->setFramed(true);
    apply_->setControlSize(ControlSize::large);
    footer->addWidget(cancel_);
    footer->addWidget(apply_);
    root->addLayout(footer);
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    auto* enterKey = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut. Both bypass the Apply button, which is why pressApply() checks again whether
    // applying is allowed.
    for (QShortcut* key : {returnKey, enterKey}) connect(key, &QShortcut::activated, this, &NoiseStudio::pressApply);

    connect(temporal_, &QSlider::valueChanged, this, [this](int v) {
        // A slider value equal to the whole part of the stored amount is not sent, so it causes no
        // needless edit.
        if (v != int(state_->model().amounts().temporal)) state_->setTemporal(v);
    });
    connect(reduction_, &QSlider::valueChanged, this, [this](int v) {
        if (v != int(state_->model().amounts().reduction)) state_->setReduction(v);
    });
    connect(keepDetail_, &QSlider::valueChanged, this, [this](int v) {
        if (v != int(state_->model().amounts().keepDetail)) state_->setKeepDetail(v);
    });
    connect(navigator_, &NoiseNavigator::centerRequested, this, [this](double x, double y) { state_->setCenter(x, y); });
    // activated fires for the user's choice and not when refresh() sets the index. The scope is
    // read from the item's data because a row's position need not equal its scope number.
    connect(scope_, &QComboBox::activated, this, [this](int index) { state_->setScope(scope_->itemData(index).toInt()); });
    connect(cancel_, &LensButton::clicked, this, [this] {
        if (sheet_) sheet_->reject();
    });
    connect(apply_, &QAbstractButton::clicked, this, &NoiseStudio::pressApply);
    connect(state_.get(), &DenoiseSheet::changed, this, &NoiseStudio::refresh);
    refresh();
}

// state_ is destroyed after this body has run. Cutting the connection first keeps a late changed
// signal from calling refresh() on a widget that is already being torn down.
NoiseStudio::~NoiseStudio() { state_->disconnect(this); }

QPushButton* NoiseStudio::presetButton(NoisePreset preset) const { return presets_[int(preset)]; }
QPushButton* NoiseStudio::compareButton(GradeViewMode mode) const { return compare_[int(mode)]; }

void NoiseStudio::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The pixel ratio depends on the screen the window is on, so it is handed over on each show;
    // refresh() uses it to turn picture pixels into points.
    state_->setDisplayScale(devicePixelRatioF());
}

// Works from the current state alone and may be called repeatedly. It must send no edits back,
// since it is itself the answer to the state's changed signal.
void NoiseStudio::refresh() {
    const NoiseStudioModel& model = state_->model();
    const NoiseDetailTask& detail = state_->detail();
    const auto& pair = detail.pair();
    const NoiseAmounts& a = model.amounts();
    auto setSlider = [](QSlider* slider, QLabel* value, double amount) {
        // Without the block, showing an amount would change it: 40.6 is displayed as 41,
        // valueChanged(41) would differ from int(40.6) = 40, and the state would be set to 41.
        const QSignalBlocker block(slider);
        slider->setValue(int(std::round(amount)));
        value->setText(QString::number(int(std::round(amount))));
    };
    setSlider(temporal_, temporalValue_, a.temporal);
    setSlider(reduction_, reductionValue_, a.reduction);
    setSlider(keepDetail_, keepDetailValue_, a.keepDetail);
    // The slider keeps its value while disabled, so the number is still there when reduction rises
    // above 0 again.
    keepDetail_->setEnabled(a.reduction != 0);

    // A scale of 0 or less cannot be divided by, so it counts as 1.
    const double scale = state_->displayScale() > 0 ? state_->displayScale() : 1;
    if (pair) {
        wipe_->setPictures(pictureImage(pair->unfiltered), pictureImage(pair->denoised));
        // At scale 2 a patch 600 pixels wide takes 300 points, one picture pixel for each screen
        // pixel, unless kDetailWidth is smaller and caps it.
        const QSize points(int(std::min<double>(pair->unfiltered.width() / scale, kDetailWidth)),
                           int(std::min<double>(pair->unfiltered.height() / scale, kDetailHeight)));
        wipe_->setFixedSize(points);
    }
    // The wipe needs a pair, and the loading box shows when there is neither a pair nor a message.
    // A message can appear together with a pair; it then lies over the wipe, having been created
    // after it.
    wipe_->setVisible(pair.has_value());
    loadingBox_->setVisible(!pair && !detail.message());
    message_->setVisible(detail.message().has_value());
    message_->setText(q(detail.message().value_or("")));
    for (GradeViewMode mode : kAllGradeViewModes) compare_[int(mode)]->setChecked(wipe_->mode() == mode);

    const Studio& studio = state_->studio();
    const DetailPatch patch = state_->patch();
    pixel::Size whole;
    // Until a pair brings the full size, the preview's own size stands in. The navigator's picture
    // frame depends on the ratio of the sides alone, so it keeps its place when both have the same
    // proportions.
    if (pair) whole = pair->fullSize;
    else if (studio.preview()) whole = {double(studio.preview()->width()), double(studio.preview()->height())};
    navigator_->setVisible(studio.preview().has_value());
    if (studio.preview()) navigator_->show(pictureImage(*studio.preview()), whole, patch);
    caption_->setText(q(NoiseStudioModel::caption(pair.has_value(),
                                                  pair && patch.coversWhole(pair->fullSize.width, pair->fullSize.height))));
    // Stays empty without a pair, so that an unknown count is not passed on as 0 neighbours.
    std::optional<int> neighbours;
    if (pair) neighbours = pair->neighbourCount;
    explanation_->setText(q(model.explanation(neighbours)));

    const auto choices = state_->scopeChoices();
    {
        // Clearing and refilling moves the current index, and the block keeps those steps from
        // being announced as changes.
        const QSignalBlocker block(scope_);
        scope_->clear();
        int selected = 0;
        for (const auto& choice : choices) {
            // Before the item is added, count() is the row it will get: with scopes 0 and 2 on
            // offer and 2 current, selected becomes 1. If no choice matches, the first row is
            // selected.
            if (choice.scope == model.scope()) selected = scope_->count();
            scope_->addItem(q(choice.title), choice.scope);
        }
        scope_->setCurrentIndex(selected);
    }
    // The title can change length, so the layout is asked for a new width, but just when the text
    // differs.
    if (apply_->text() != q(state_->applyTitle())) {
        apply_->setText(q(state_->applyTitle()));
        apply_->updateGeometry();
    }
    apply_->setEnabled(state_->applyEnabled());
}

// The common path for the button and both keys. A target count that needs confirmation leads to
// the box and leaves the sheet open; otherwise the sheet closes only if the state reports success.
void NoiseStudio::pressApply() {
    if (!state_->applyEnabled()) return;
    if (NoiseStudioModel::needsConfirmation(state_->targets().size())) {
        showConfirmation();
        return;
    }
    if (state_->pressApply() && sheet_) sheet_->accept();
}

void NoiseStudio::showConfirmation() {
    // A non-null confirmation_ means a box is already open, so a repeated Apply neither stacks a
    // second one nor asks the state again.
    if (confirmation_) return;
    state_->pressApply();  // marks the confirmation as asked
    const std::size_t count = state_->targets().size();
    auto* alert = new QMessageBox(this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setText(q(NoiseStudioModel::confirmationTitle(count)));
    alert->setInformativeText(q(state_->model().confirmationMessage()));
    QPushButton* apply = alert->addButton(QStringLiteral("Apply"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert->setDefaultButton(apply);
    // Escape then counts as Cancel and takes the cancelConfirmation() path below.
    alert->setEscapeButton(cancel);
    confirmation_ = alert;
    connect(alert, &QMessageBox::finished, this, [this, alert, apply] {
        confirmation_ = nullptr;
        // The box is still sending finished at this point, so its deletion waits for the event
        // loop.
        alert->deleteLater();
        if (alert->clickedButton() == apply) {
            // If confirm() reports failure the sheet stays open, with confirmation_ already
            // cleared so that Apply can ask again.
            if (state_->confirm() && sheet_) sheet_->accept();
        } else {
            state_->cancelConfirmation();
        }
    });
    // open() returns at once, so the result is handled in the finished handler, which has to be
    // connected before this.
    alert->open();
}

}  // namespace kelmo
