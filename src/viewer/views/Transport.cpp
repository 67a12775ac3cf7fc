/*
 * Lays out the playback row under a clip and keeps it in step with the studio, its view state and
 * the player. Every observed change ends in refresh(), which reads all values anew, so the button
 * handlers change the studio or player and leave the icons alone. The playhead works in integer
 * steps: stepOf() turns a fraction of the clip into a step and sliderFraction() turns it back. A
 * drag runs through pressed(), moved() and released(), while a groove click or key step goes
 * through stepped() alone.
 */
#include "viewer/views/Transport.h"

#include "ui/Appearance.h"
#include "ui/Icons.h"
#include "engine/develop/FramingGeometry.h"
#include "studio/Playback.h"
#include "studio/Studio.h"
#include "viewer/TransportState.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

QToolButton* symbolButton(QWidget* parent, int width) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(width, 24);
    button->setIconSize(QSize(16, 16));
    // Without a focus policy a click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A fraction of the clip as a step of the playhead.
int stepOf(double fraction) {
    // Rounding a NaN or an infinity to an integer has no defined result, so such a fraction
    // becomes step 0. Otherwise 0.25 gives 250000, and the upper limit lets a fraction slightly
    // over 1 through, up to step 1000100.
    if (!std::isfinite(fraction)) return 0;
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0 + 1e-4) * Transport::kSteps));
}

}  // namespace

Transport::Transport(Studio& studio, Playback& playback, double duration, std::function<void()> trim, QWidget* parent)
    : QWidget(parent), studio_(studio), playback_(playback), duration_(duration), trim_(std::move(trim)) {
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_TranslucentBackground);
    // Fixed-pitch digits keep a time label's width steady while the numbers count.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    setFont(font);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(13, 0, 13, 0);
    row->setSpacing(10);

    play_ = symbolButton(this, 24);
    trimButton_ = symbolButton(this, 23);
    trimButton_->setAccessibleName("Trim clip");
    trimButton_->setToolTip("Trim clip  T");
    elapsed_ = new QLabel(this);
    setTextColor(elapsed_, Qt::white);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName("Playhead");
    slider_->setFocusPolicy(Qt::NoFocus);
    QPalette tint = slider_->palette();
    tint.setColor(QPalette::Highlight, lensCyan());
    slider_->setPalette(tint);
    total_ = new QLabel(this);
    sound_ = symbolButton(this, 24);
    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setFixedHeight(13);
    size_ = new QLabel(this);
    setTextColor(size_, secondaryText());

    row->addWidget(play_);
    row->addWidget(trimButton_);
    row->addWidget(elapsed_);
    // The only stretch factor in the row, so the playhead takes the width the other parts leave.
    row->addWidget(slider_, 1);
    row->addWidget(total_);
    row->addWidget(sound_);
    row->addWidget(divider_);
    row->addWidget(size_);

    connect(play_, &QToolButton::clicked, this, [this] { studio_.togglePlayback(); });
    connect(trimButton_, &QToolButton::clicked, this, [this] {
        if (trim_) trim_();
    });
    connect(sound_, &QToolButton::clicked, this, [this] { playback_.setMuted(!playback_.muted()); });
    connect(slider_, &QSlider::sliderPressed, this, [this] { pressed(); });
    connect(slider_, &QSlider::sliderMoved, this, [this](int value) { moved(value); });
    connect(slider_, &QSlider::sliderReleased, this, [this] { released(); });
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) { stepped(action); });

    // Only the properties that refresh() depends on are let through; a new value shown there needs
    // its property added to these filters.
    connect(&studio_, &Studio::changed, this, [this](Studio::Property p) {
        if (p == Studio::Property::loading || p == Studio::Property::source || p == Studio::Property::album) refresh();
    });
    connect(&studio_.view(), &ViewState::changed, this, [this](ViewState::Property p) {
        if (p == ViewState::Property::playing || p == ViewState::Property::cursor) refresh();
    });
    connect(&playback_, &Playback::changed, this, [this] { refresh(); });
    // The icons, time texts and slider range are still unset here, so the first fill must come
    // after all parts exist.
    refresh();
}

std::string Transport::timecode(double seconds) { return transportTimecode(seconds); }

double Transport::sliderFraction(int value) const { return double(value) / kSteps; }

void Transport::refresh() {
    const bool playing = studio_.view().playing();
    // During playback the player holds the current position; at rest the view's cursor does.
    const double position = playing ? playback_.display().position : studio_.view().cursor();
    const std::optional<Frame> frame = studio_.currentFrame();
    const TransportState state = TransportState::make(duration_, frame ? frame->trim : std::nullopt, position);

    play_->setIcon(symbolIcon(playing ? "pause.fill" : "play.fill"));
    play_->setToolTip(playing ? "Pause  Space" : "Play  Space");
    play_->setAccessibleName(playing ? "Pause" : "Play");
    play_->setEnabled(state.timed && !studio_.loading());

    trimButton_->setIcon(symbolIcon("scissors", state.trimmed ? lensCyan() : QColor(Qt::white)));
    trimButton_->setEnabled(!studio_.loading() && !playing);

    elapsed_->setText(QString::fromStdString(state.elapsed));
    total_->setText(QString::fromStdString(state.total));
    setTextColor(total_, state.trimmed ? lensCyan() : secondaryText());

    slider_->setVisible(state.timed);
    // While the user holds the handle, neither range nor value is written, or a refresh caused by
    // the drag itself would pull the handle about.
    if (state.timed && !slider_->isSliderDown()) {
        // Blocked signals keep this write from being announced as a change of the slider.
        const QSignalBlocker quiet(slider_);
        // The range goes first because setValue() clamps to it: with a kept range of 0.2 to 0.7
        // the slider spans 200000 to 700000, and a position of 0.1 shows at 200000.
        slider_->setRange(stepOf(state.low), stepOf(state.high));
        slider_->setValue(stepOf(position));
    }

    const bool muted = playback_.muted();
    sound_->setIcon(symbolIcon(muted ? "speaker.slash.fill" : "speaker.wave.2.fill"));
    sound_->setToolTip(muted ? "Enable preview sound" : "Mute preview sound");
    sound_->setAccessibleName(muted ? "Enable preview sound" : "Mute preview sound");

    const std::optional<Source>& source = studio_.source();
    divider_->setVisible(source.has_value());
    size_->setVisible(source.has_value());
    if (source) {
        double width = source->size.x, height = source->size.y;
        // A crop replaces the source's dimensions, so the label tells the size of the cropped
        // picture. Fractions are cut off, not rounded: 1919.6 reads as 1919.
        if (frame && frame->grade.crop) {
            const Engine::PixelSize crop = cropSize(*frame->grade.crop, width, height);
            width = crop.width;
            height = crop.height;
        }
        size_->setText(QString::number(static_cast<long long>(std::trunc(width))) + " × " +
                       QString::number(static_cast<long long>(std::trunc(height))));
    }
}

void Transport::pressed() {
    // Editing began: playback stops at once and keeps the position on show.
    studio_.stopPlayback(false);
}

void Transport::moved(int value) {
    // While the pointer moves only the published cursor follows.
    if (studio_.view().playing()) studio_.stopPlayback(false);
    // This writes to the view state, not through the studio's own setCursor(), which is kept for
    // the end of the edit.
    studio_.view().setCursor(sliderFraction(value));
}

// The view's cursor already holds the last dragged position, so a press and release without
// movement commits the position that was on show.
void Transport::released() {
    // Editing ended: the frame under the playhead is stored and shown.
    studio_.setCursor(studio_.view().cursor());
}

void Transport::stepped(int action) {
    // A click on the groove or a key step is a whole edit of its own; a drag is
    // handled by press, move and release.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction || slider_->isSliderDown())
        return;
    if (studio_.view().playing()) studio_.stopPlayback(false);
    // Qt emits actionTriggered after it has set the slider position but before value() follows, so
    // value() would still give the old step here.
    studio_.setCursor(sliderFraction(slider_->sliderPosition()));
}

void Transport::paintEvent(QPaintEvent*) {
    // The row sits on glass in a capsule.
    QPainter painter(this);
    // The half-pixel inset centres a one-pixel edge on the pixels. At the fixed height of 39 the
    // bounds are 38 high, and a radius of 19 rounds the ends fully.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGlass(painter, bounds, bounds.height() / 2);
}

}  // namespace kelmo
