/*
 * Builds the mixer's widgets once and then carries values between them and a model in both
 * directions. rebuild() wraps a snapshot in a fresh model and present() copies that model into the
 * controls; a control the user moves goes through TimelineMixerEdits to a new TimelineMix, which
 * is handed to host_. showing_ and blocked slider signals keep the first direction from setting
 * off the second. While a slider is held, drag_ supplies the cut that new models are pinned to,
 * and levelMaxima_ holds the ranges that turn positions back into values.
 */
#include "timeline/player/views/TimelineMixer.h"

#include "ui/Appearance.h"
#include "ui/ElidedLabel.h"
#include "ui/Icons.h"
#include "ui/SegmentStyle.h"
#include "inspector/views/PanelButton.h"
#include "timeline/player/views/SamplePeakButton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kelmo {
namespace {

// The level rows and the master row share these widths and an 8 point spacing, so their sliders
// line up: of 277 points, two margins, label, value and two gaps take 30 + 50 + 49 + 16, which
// leaves 132 for a slider when no scroll bar takes room.
constexpr int kMargin = 15;
constexpr int kLabelWidth = 50;
constexpr int kValueWidth = 49;

QColor colorOf(const MixerColor& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)); }

QFont calloutFont() { return textFont(TextStyle::callout); }

QWidget* divider(QWidget* parent) { return separatorLine(Qt::Horizontal, parent); }

QLabel* secondaryLabel(const QString& text, QWidget* parent, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setFont(calloutFont());
    label->setWordWrap(wrap);
    setTextColor(label, secondaryText());
    return label;
}

QSlider* slider(QWidget* parent) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    // QSlider holds integers only, so a value is stored as a share of 10000 positions. A single
    // step is 100 positions, or 1% of the range, and a page step 1000, or 10%.
    s->setRange(0, TimelineMixer::kSliderSteps);
    s->setSingleStep(TimelineMixer::kSliderSteps / 100);
    s->setPageStep(TimelineMixer::kSliderSteps / 10);
    s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return s;
}

void tintSlider(QSlider* s, const QColor& tint) {
    QPalette p = s->palette();
    p.setColor(QPalette::Highlight, tint);
    s->setPalette(p);
}

QLabel* valueLabel(QWidget* parent) {
    auto* label = secondaryLabel({}, parent, false);
    // Equal digit widths and a fixed label width keep the text and the slider beside it from
    // shifting as the number changes.
    label->setFont(tabularFigures(label->font()));
    label->setFixedWidth(kValueWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

PanelButton* smallButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* b = new PanelButton(title, symbol, parent);
    b->setFont(systemFont(11));
    b->setSymbolSize(12);
    b->setPadding(7, 3);
    return b;
}

PanelButton* regularButton(const QString& title, const QString& symbol, QWidget* parent) {
    auto* b = new PanelButton(title, symbol, parent);
    b->setSymbolSize(14);
    b->setPadding(10, 5);
    return b;
}

}  // namespace

QString TimelineMixer::percentText(double value) {
    const QLocale locale;
    // Rounds to a whole percent, halves away from zero: 0.256 becomes 25.6 and shows as 26, 0.125
    // becomes 12.5 and shows as 13. The sign comes from the locale as well as the digits.
    return locale.toString(qlonglong(std::llround(value * 100))) + locale.percent();
}

TimelineMixer::TimelineMixer(MainExecutor& main, TimelineMixerHost& host, QWidget* parent,
                             std::shared_ptr<Executor> pool, MixPeakCheck::Measure measure)
    : QWidget(parent),
      main_(main),
      host_(host),
      pool_(std::move(pool)),
      measure_(std::move(measure)),
      model_(std::make_unique<TimelineMixerModel>(TimelineMixerSnapshot{})) {
    setFixedWidth(kWidth);
    // Must come before present(), which uses the controls without testing them for null.
    build();
    present();
}

TimelineMixer::~TimelineMixer() = default;

void TimelineMixer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.035f));
}

void TimelineMixer::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    header->setFixedHeight(37);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kMargin, 0, kMargin, 0);
    headerRow->setSpacing(6);
    auto* mixerIcon = new QLabel(header);
    mixerIcon->setPixmap(symbolPixmap("slider.horizontal.3", QSize(15, 15), Qt::white, devicePixelRatioF()));
    auto* mixerTitle = new QLabel("Mixer", header);
    mixerTitle->setFont(textFont(TextStyle::headline));
    // Lowering the master is one finished edit, so it passes true and gets its own undo step.
    peak_ = new SamplePeakButton(main_, [this](const TimelineMix& mix) { host_.applyMix(mix, true); }, header, pool_,
                                 measure_);
    auto* close = new PanelButton({}, "xmark.circle.fill", header);
    close->setShape(PanelButton::Shape::plain);
    close->setSymbolSize(16);
    close->setAccessibleName("Close mixer");
    setTextColor(close, secondaryText());
    connect(close, &QAbstractButton::clicked, this, [this] { host_.close(); });
    headerRow->addWidget(mixerIcon);
    headerRow->addWidget(mixerTitle);
    headerRow->addStretch(1);
    headerRow->addWidget(peak_);
    headerRow->addWidget(close);
    root->addWidget(header);
    root->addWidget(divider(this));

    // Track section, scrolling.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* track = new QWidget(scroll);
    track->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(track);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    column->setSpacing(12);

    auto* trackRow = new QHBoxLayout;
    trackRow->setSpacing(6);
    trackIcon_ = new QLabel(track);
    trackIcon_->setFixedSize(16, 16);
    title_ = new ElidedLabel(Qt::ElideMiddle, track);
    title_->setFont(systemFont(13, QFont::Medium));
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    solo_ = smallButton("Solo", {}, track);
    solo_->setToolTip("Hear this track alone in preview. Export uses the full mix.");
    connect(solo_, &QAbstractButton::clicked, this, [this] { host_.toggleSolo(); });
    mute_ = new PanelButton({}, "speaker.wave.2.fill", track);
    mute_->setShape(PanelButton::Shape::plain);
    mute_->setSymbolSize(16);
    connect(mute_, &QAbstractButton::clicked, this, [this] { host_.toggleMute(); });
    trackRow->addWidget(trackIcon_);
    trackRow->addWidget(title_, 1);
    trackRow->addWidget(solo_);
    trackRow->addWidget(mute_);
    column->addLayout(trackRow);

    reconnect_ = regularButton("Reconnect recording…", "link.badge.plus", track);
    connect(reconnect_, &QAbstractButton::clicked, this, [this] {
        // Looks at the model at the time of the press, since rebuild() may have replaced it after
        // this connection was made. selectedSound is read only once soundSelected() has confirmed
        // it.
        if (model_->soundSelected()) host_.reconnect(model_->snapshot().selectedSound->source);
    });
    column->addWidget(reconnect_, 0, Qt::AlignLeft);

    levels_ = new QWidget(track);
    auto* levelColumn = new QVBoxLayout(levels_);
    levelColumn->setContentsMargins(0, 0, 0, 0);
    levelColumn->setSpacing(9);
    const std::array<const char*, 3> names{"Volume", "Fade in", "Fade out"};
    // The index is also the MixerLevelField value, so the names, both arrays and the enum have to
    // keep the same order; a new field needs a place in each of them.
    for (std::size_t i = 0; i < 3; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* label = new QLabel(names[i], levels_);
        label->setFont(calloutFont());
        label->setFixedWidth(kLabelWidth);
        levelSliders_[i] = slider(levels_);
        levelSliders_[i]->setAccessibleName(names[i]);
        levelValues_[i] = valueLabel(levels_);
        row->addWidget(label);
        row->addWidget(levelSliders_[i], 1);
        row->addWidget(levelValues_[i]);
        levelColumn->addLayout(row);
        const auto field = MixerLevelField(i);
        // Pressing and releasing bracket a drag: the press pins the model, the release unpins and
        // redraws it. Changes by keyboard reach levelChanged() without either.
        connect(levelSliders_[i], &QSlider::sliderPressed, this, [this] { pinDrag(false); });
        connect(levelSliders_[i], &QSlider::sliderReleased, this, [this] { endDrag(); });
        connect(levelSliders_[i], &QSlider::valueChanged, this, [this, field](int p) { levelChanged(field, p); });
    }
    column->addWidget(levels_);
    levelsDivider_ = divider(track);
    column->addWidget(levelsDivider_);

    // Options of a selected sound.
    soundOptions_ = new QWidget(track);
    auto* options = new QVBoxLayout(soundOptions_);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(11);
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    roles_ = new QButtonGroup(soundOptions_);
    roles_->setExclusive(true);
    const std::array<const char*, 3> roleNames{"Music", "Voice", "Effects"};
    // The button's id is its index in kTimelineRoles. The click handler turns it back into a role
    // through that table, while present() finds the button by the role's enum value, so table,
    // enum and roleNames must agree in order.
    for (std::size_t i = 0; i < kTimelineRoles.size(); ++i) {
        auto* segment = new QToolButton(soundOptions_);
        segment->setText(roleNames[i]);
        segment->setFont(systemFont(11));
        styleSegment(*segment, int(i), int(kTimelineRoles.size()));
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        segment->setAccessibleDescription("Audio role");
        roles_->addButton(segment, int(i));
        segments->addWidget(segment, 1);
    }
    connect(roles_, &QButtonGroup::idClicked, this, [this](int id) {
        if (showing_) return;
        // An empty result means there is nothing to apply, and the host isn't called.
        if (auto mix = TimelineMixerEdits::role(*model_, kTimelineRoles[std::size_t(id)])) host_.applyMix(*mix, true);
    });
    options->addLayout(segments);
    ducking_ = new QCheckBox("Duck under voice", soundOptions_);
    ducking_->setFont(systemFont(11));
    ducking_->setToolTip("Lower music to 25% of its level while unmuted Voice tracks overlap.");
    connect(ducking_, &QCheckBox::toggled, this, [this](bool on) {
        // toggled is emitted for setChecked() in present() too, not only for clicks. Without this
        // test, showing a different draft would send its own ducking value back to the host as an
        // edit with an undo step.
        if (showing_) return;
        if (auto mix = TimelineMixerEdits::ducking(*model_, on)) host_.applyMix(*mix, true);
    });
    options->addWidget(ducking_);
    beatRow_ = new QWidget(soundOptions_);
    auto* beatLine = new QHBoxLayout(beatRow_);
    beatLine->setContentsMargins(0, 0, 0, 0);
    cutToBeat_ = regularButton("Cut to beat", "metronome", beatRow_);
    cutToBeat_->setFont(calloutFont());
    cutToBeat_->setToolTip("Shorten nearby video cuts to detected beats. Undo the whole pass with Ctrl+Z.");
    connect(cutToBeat_, &QAbstractButton::clicked, this, [this] { host_.cutToBeat(); });
    beat_ = secondaryLabel({}, beatRow_, false);
    beatLine->addWidget(cutToBeat_);
    beatLine->addStretch(1);
    beatLine->addWidget(beat_);
    options->addWidget(beatRow_);
    auto* timingLine = new QHBoxLayout;
    timingText_ = secondaryLabel({}, soundOptions_, false);
    timingText_->setFont(textFont(TextStyle::caption));
    timing_ = smallButton("Timing", "chevron.down", soundOptions_);
    timingMenu_ = new QMenu(timing_);
    timing_->setMenu(timingMenu_);
    timingLine->addWidget(timingText_);
    timingLine->addStretch(1);
    timingLine->addWidget(timing_);
    options->addLayout(timingLine);
    column->addWidget(soundOptions_);

    // Camera sound.
    cameraText_ = secondaryLabel("These levels follow this video clip. Detach its sound to move it independently.",
                                 track, true);
    column->addWidget(cameraText_);
    detach_ = regularButton("Detach audio", "waveform.badge.plus", track);
    connect(detach_, &QAbstractButton::clicked, this, [this] { host_.detachAudio(); });
    column->addWidget(detach_, 0, Qt::AlignLeft);
    noSound_ = secondaryLabel("No camera sound. Add audio to layer music, voice or effects.", track, true);
    column->addWidget(noSound_);
    // Takes up the spare height, so the controls stay together at the top when the scroll area is
    // taller than they are.
    column->addStretch(1);
    scroll->setWidget(track);
    root->addWidget(scroll, 1);
    root->addWidget(divider(this));

    // Master.
    auto* master = new QWidget(this);
    master->setFixedHeight(40);
    auto* masterRow = new QHBoxLayout(master);
    masterRow->setContentsMargins(kMargin, 0, kMargin, 0);
    masterRow->setSpacing(8);
    auto* masterLabel = new QLabel("Master", master);
    masterLabel->setFont(calloutFont());
    masterLabel->setFixedWidth(kLabelWidth);
    masterSlider_ = slider(master);
    masterSlider_->setAccessibleName("Master");
    tintSlider(masterSlider_, colorOf(TimelineMixerModel::kMasterTint));
    masterValue_ = valueLabel(master);
    masterRow->addWidget(masterLabel);
    masterRow->addWidget(masterSlider_, 1);
    masterRow->addWidget(masterValue_);
    connect(masterSlider_, &QSlider::sliderPressed, this, [this] { pinDrag(true); });
    connect(masterSlider_, &QSlider::sliderReleased, this, [this] { endDrag(); });
    connect(masterSlider_, &QSlider::valueChanged, this, [this](int p) { masterChanged(p); });
    root->addWidget(master);
}

void TimelineMixer::rebuild(TimelineMixerSnapshot snapshot) {
    // A snapshot that arrives during a drag is still read for the pinned cut, so a moving playhead
    // doesn't switch the slider in hand to another clip.
    model_ = std::make_unique<TimelineMixerModel>(std::move(snapshot), drag_.pinnedCut);
    present();
}

void TimelineMixer::setSlider(QSlider* s, double value, double maximum, bool enabled) {
    // setValue() would otherwise emit valueChanged and come back as an edit.
    const QSignalBlocker quiet(s);
    // Value 0.5 of maximum 2 gives 0.25 and position 2500. Values outside the range stop at the
    // ends, and a maximum of zero gives position 0 instead of a division by zero.
    const double fraction = maximum > 0 ? std::clamp(value / maximum, 0.0, 1.0) : 0;
    const int position = int(std::lround(fraction * kSliderSteps));
    // A drag in progress keeps its own position: the grab, not the model, moves it.
    if (!s->isSliderDown() && s->value() != position) s->setValue(position);
    s->setEnabled(enabled);
}

double TimelineMixer::sliderValue(const QSlider* s, double maximum) const {
    // The inverse of setSlider(): position 2500 with maximum 2 gives 0.5. The finest change is one
    // ten-thousandth of the maximum.
    return maximum * double(s->value()) / kSliderSteps;
}

void TimelineMixer::present() {
    // Stays set until the last control is filled, because the handlers that test it would take
    // these changes for the user's. An early return added below would leave it set and silence
    // later edits.
    showing_ = true;
    const TimelineMixerModel& m = *model_;
    const QColor tint = colorOf(m.tint());
    peak_->setDraft(m.draft());

    trackIcon_->setPixmap(symbolPixmap(QString::fromStdString(m.trackSymbol()), QSize(16, 16), tint, devicePixelRatioF()));
    title_->setText(QString::fromStdString(m.title()));
    solo_->setVisible(m.soloShown());
    solo_->setEnabled(m.soloEnabled());
    setTextColor(solo_, m.soloTinted() ? tint : palette().color(QPalette::ButtonText));
    mute_->setSymbol(QString::fromStdString(m.muteSymbol()));
    setTextColor(mute_, m.isMuted() ? warningOrange() : palette().color(QPalette::ButtonText));
    mute_->setAccessibleName(QString::fromStdString(m.muteAccessibilityLabel()));
    mute_->setEnabled(m.muteEnabled());
    reconnect_->setVisible(m.reconnectShown());

    // Three layouts follow from two questions. No sound shows only the hint at the bottom of the
    // track; a selected sound shows levels and options; sound without a selection shows levels,
    // the camera text and the detach button.
    const bool sound = m.hasSound();
    levels_->setVisible(sound);
    levelsDivider_->setVisible(sound);
    const auto rows = m.levelRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MixerLevelRow& row = rows[i];
        // Kept for levelChanged(), which sees only a position: with a maximum of 4, position 2500
        // means 1. It has to be the maximum the slider was last shown with. Rows are stored by
        // index but looked up by field there, so they must arrive in enum order.
        levelMaxima_[i] = row.maximum;
        setSlider(levelSliders_[i], row.value, row.maximum, row.enabled);
        tintSlider(levelSliders_[i], tint);
        const QString text = row.field == MixerLevelField::volume ? percentText(row.value)
                                                                  : QString::fromStdString(row.valueText);
        levelValues_[i]->setText(text);
        levelSliders_[i]->setAccessibleDescription(
            row.field == MixerLevelField::volume ? text : QString::fromStdString(row.accessibilityValue));
    }

    soundOptions_->setVisible(sound && m.soundSelected());
    // Options are filled only for a selected sound, as fillTimingMenu() may read selectedSound.
    // Otherwise they keep their old contents, hidden.
    if (m.soundSelected()) {
        // The group is exclusive, so checking one segment unchecks the previous one. A role
        // without a button leaves the choice as it was.
        if (QAbstractButton* chosen = roles_->button(int(m.role()))) chosen->setChecked(true);
        ducking_->setVisible(m.duckingShown());
        ducking_->setChecked(m.ducking());
        beatRow_->setVisible(m.duckingShown());
        cutToBeat_->setEnabled(m.cutToBeatEnabled());
        beat_->setText(QString::fromStdString(m.beatText()));
        timingText_->setText(QString::fromStdString(m.timingText()));
        fillTimingMenu();
    }
    cameraText_->setVisible(sound && !m.soundSelected());
    detach_->setVisible(sound && !m.soundSelected());
    detach_->setEnabled(m.detachEnabled());
    noSound_->setVisible(!sound);

    setSlider(masterSlider_, m.master(), 1, true);
    masterValue_->setText(percentText(m.master()));
    masterSlider_->setAccessibleDescription(percentText(m.master()));
    showing_ = false;
}

void TimelineMixer::fillTimingMenu() {
    // Clearing deletes the actions the menu owns and with them their connections, so repeated
    // calls don't pile up entries.
    timingMenu_->clear();
    for (const MixerTimingEntry& entry : model_->timingMenu()) {
        if (entry.kind == MixerTimingEntry::Kind::divider) {
            timingMenu_->addSeparator();
            continue;
        }
        QAction* action = timingMenu_->addAction(QString::fromStdString(entry.label));
        action->setEnabled(entry.enabled);
        if (entry.kind == MixerTimingEntry::Kind::reconnect) {
            // Copied into the handler, because entry and model_ may both be gone by the time the
            // user picks the action. The same holds for the sound action below.
            const Url source = model_->snapshot().selectedSound->source;
            connect(action, &QAction::triggered, this, [this, source] { host_.reconnect(source); });
        } else {
            const TimelineDraft::SoundAction sent = entry.action;
            connect(action, &QAction::triggered, this, [this, sent] { host_.soundAction(sent); });
        }
    }
}

void TimelineMixer::pinDrag(bool master) {
    if (master)
        drag_.beginMaster();
    else
        drag_.beginLevel(*model_);
    // The same snapshot, now seen through the pinned cut. The new model is complete before the
    // assignment destroys the old one, whose snapshot it was made from. The controls aren't
    // refreshed here.
    model_ = std::make_unique<TimelineMixerModel>(model_->snapshot(), drag_.pinnedCut);
}

void TimelineMixer::endDrag() {
    // Comes first, so the next model is built from the pin as end() leaves it.
    drag_.end();
    model_ = std::make_unique<TimelineMixerModel>(model_->snapshot(), drag_.pinnedCut);
    // setSlider() left the held slider alone during the drag. Qt has already cleared
    // isSliderDown() when it emits sliderReleased, so this call can bring that slider back in line
    // with the model.
    present();
}

void TimelineMixer::levelChanged(MixerLevelField field, int position) {
    if (showing_) return;
    const QSlider* s = levelSliders_[std::size_t(field)];
    // Uses the maximum last shown for this field, not a fixed range.
    const double value = sliderValue(s, levelMaxima_[std::size_t(field)]);
    const TimelineMix mix = TimelineMixerEdits::level(*model_, field, value);
    // A drag's first change starts an undo step; keyboard and accessibility steps
    // always do.
    const bool pushUndo = s->isSliderDown() ? drag_.takePushUndo() : true;
    (void)position;
    // Mix and undo flag are both worked out before this call, since the host may answer with
    // rebuild(), which replaces model_. Nothing after it should rely on the earlier model.
    host_.applyMix(mix, pushUndo);
}

void TimelineMixer::masterChanged(int) {
    if (showing_) return;
    // The master's maximum is 1, matching the one present() passes to setSlider(), so position
    // 7500 is a level of 0.75. Changing the range means changing both.
    const TimelineMix mix = TimelineMixerEdits::master(*model_, sliderValue(masterSlider_, 1));
    // The same undo rule as for the levels: a drag asks drag_, while a change without a held
    // handle starts a step of its own.
    const bool pushUndo = masterSlider_->isSliderDown() ? drag_.takePushUndo() : true;
    host_.applyMix(mix, pushUndo);
}

}  // namespace kelmo
