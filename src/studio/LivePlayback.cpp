#include "studio/LivePlayback.h"

#include "engine/develop/Develop.h"
#include "engine/develop/FramingApply.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/media/MediaImage.h"
#include "platform/pixel/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

Playback::FrameGrade defaultGrade() { return {}; }

bool usableRate(double rate) { return std::isfinite(rate) && rate > 0; }

// A picture for the views: 8-bit RGBA in sRGB over its whole extent, or none.
std::optional<pixel::Bitmap> renderPicture(const pixel::Image& image) {
    const pixel::Rect extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
    try {
        return pixel::RenderContext::shared().render(image, extent, pixel::PixelFormat::RGBA8,
                                                     pixel::ColorSpace::sRGB());
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

LivePlayback::LivePlayback(MainExecutor& main, Options options, QObject* parent)
    : Playback(parent), main_(main), open_(std::move(options.open)), render_(std::move(options.render)) {
    if (!open_)
        open_ = [audio = options.audio](const Url& url) {
            ClipPlayer::Options playerOptions;
            playerOptions.audio = audio;
            return ClipPlayer::open(url, playerOptions);
        };
    if (!render_) render_ = QueueExecutor::urgentSerial("Kelmo.playback");
    settings_ = defaultGrade;
}

LivePlayback::~LivePlayback() {
    life_.reset();
    stop();
    renders_.close();
}

void LivePlayback::start(const Frame& frame, const Source& source, GradeProvider grade, Completion completion,
                         double startPosition) {
    stop();
    settings_ = grade ? std::move(grade) : GradeProvider(defaultGrade);
    finish_ = std::move(completion);

    duration_ = source.duration;
    const bool rated = usableRate(source.frameRate);
    interval_ = rated ? 1 / source.frameRate : 1.0 / 30;
    const bool timed = std::isfinite(duration_) && duration_ > 0;
    auto fraction = [&](double seconds) { return timed ? seconds / duration_ : 0.0; };

    // The playable range: a valid trim, else the whole clip.
    double s = 0, e = timed ? duration_ : 0;
    if (const auto& trim = frame.trim; trim && std::isfinite(trim->start) && std::isfinite(trim->end) &&
                                       trim->start >= 0 && trim->end <= duration_ + 0.0001 && trim->start < trim->end) {
        s = trim->start;
        e = trim->end;
    }
    // A start within the margin before the end (or beyond) begins the range again.
    const double margin = std::min((e - s) * 0.5, rated ? 1.15 / source.frameRate : 1.15 / 30);
    double position = fraction(s);
    if (std::isfinite(startPosition) && !(startPosition * duration_ >= e - margin) && startPosition >= fraction(s))
        position = startPosition;
    display_.position = position;
    emit changed(Property::display);
    clock_ = position;
    endFraction_ = fraction(e);

    player_ = open_(frame.url);
    if (frame.trim) player_->setEndTime(e);
    player_->setMuted(muted_);
    completed_ = dropped_ = 0;
    shownSeconds_ = position * (timed ? duration_ : 0);
    startedAt_ = nextTick_ = main_.clock().now();
    player_->seek(position * (timed ? duration_ : 0));
    player_->play();
    scheduleTick();
}

void LivePlayback::stop() {
    ++generation_;
    // A render still in flight keeps the old window and affects nothing.
    history_ = std::make_shared<LiveWindow>();
    tickTimer_.cancel();
    player_.reset();
    finish_ = nullptr;
    settings_ = defaultGrade;
    rendering_ = false;
    failureTold_ = false;
    if (display_.image || display_.before) {
        display_.image.reset();
        display_.before.reset();
        emit changed(Property::display);
    }
}

void LivePlayback::setMuted(bool muted) {
    muted_ = muted;
    emit changed(Property::muted);
    if (player_) player_->setMuted(muted);
}

double LivePlayback::clockSeconds() const { return player_ ? player_->currentTime() : 0; }

void LivePlayback::scheduleTick() {
    std::weak_ptr<int> alive = life_;
    const std::uint64_t generation = generation_;
    // On a steady cadence: a tick that ran late shortens the wait for the next one.
    const Clock::TimePoint now = main_.clock().now();
    nextTick_ = std::max(nextTick_ + seconds(kTickSeconds), now);
    tickTimer_ = main_.postAfter(nextTick_ - now, [this, alive, generation] {
        if (alive.expired() || generation != generation_) return;
        tick();
    });
}

bool LivePlayback::tell(std::optional<std::string> message) {
    const std::uint64_t generation = generation_;
    if (Completion finish = finish_) finish(std::move(message));
    return generation == generation_;
}

void LivePlayback::tick() {
    if (!player_) return;
    scheduleTick();

    if (player_->status() == ClipPlayer::Status::failed && !failureTold_) {
        failureTold_ = true;
        if (!tell(player_->failure().value_or(kCannotPlay))) return;
    }
    while (const std::optional<ClipPlayer::Event> event = player_->takeEvent()) {
        if (*event == ClipPlayer::Event::ended) {
            display_.position = endFraction_;
            emit changed(Property::display);
            if (!tell(completed_ == 0 ? std::optional<std::string>(kNoFrames) : std::nullopt)) return;
        } else if (!tell(std::string(kStopped))) {
            return;
        }
    }

    const ClipPlayer::Status status = player_->status();
    // A decoder stalled before its first frame waits as long as one that plays
    // without publishing: both count.
    const bool running = status == ClipPlayer::Status::playing || status == ClipPlayer::Status::waiting;
    if (running && completed_ == 0 && toSeconds(main_.clock().now() - startedAt_) > kWatchdogSeconds) {
        tell(std::string(kNotRealTime));
        return;
    }
    pullFrame();
}

double LivePlayback::fractionOf(double t) const {
    const double fraction = std::isfinite(duration_) && duration_ > 0 ? t / duration_ : 0.0;
    return std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
}

void LivePlayback::followClock(double t) { clock_ = fractionOf(t); }

void LivePlayback::pullFrame() {
    // While the player still gathers its first frames (its clock stands at the start),
    // the first one is developed already, so that it is on show as the clock starts.
    const ClipPlayer::Status status = player_ ? player_->status() : ClipPlayer::Status::paused;
    if (status != ClipPlayer::Status::playing && (status != ClipPlayer::Status::waiting || completed_ > 0)) return;
    const double t = player_->currentTime();
    if (!std::isfinite(t)) return;
    followClock(t);
    if (rendering_) return;
    // The frame due when its picture will be on show, which takes about as long as
    // the last ones took; one whose time is over by then would show late and is dropped.
    const double due = t + lead_;
    std::optional<ClipFrame> frame = player_->newFrame(due);
    if (!frame) return;
    if (due > frame->until) {
        ++dropped_;
        return;
    }

    rendering_ = true;
    pulledAt_ = main_.clock().now();
    const FrameGrade settings = settings_();
    const double time = std::isfinite(frame->seconds) ? frame->seconds : t;
    const double length = std::isfinite(frame->until) ? std::min(frame->until - time, interval_) : interval_;
    MainExecutor* main = &main_;
    renders_.post(*render_, [main, alive = std::weak_ptr<int>(life_), self = this, generation = generation_,
                   picture = std::move(frame->picture), window = history_, time, interval = interval_, settings,
                   length] {
        const pixel::Image image = pictureImage(picture);
        const bool temporal = settings.grade.temporalAmount && *settings.grade.temporalAmount > 0;
        const LiveWindow::Pushed pushed = window->push(image, temporal, time, interval);
        const auto& library = settings.library ? *settings.library : Engine::CubeLibrary{};
        const pixel::Image developed = Engine::develop(pushed.frame, settings.grade, library, pushed.neighbours,
                                                       std::nullopt, time, Engine::Folding::automatic);
        std::optional<pixel::Bitmap> shown = renderPicture(developed);
        std::optional<pixel::Bitmap> before;
        if (settings.comparing)
            before = renderPicture(settings.grade.crop ? applyFraming(pushed.frame, *settings.grade.crop) : pushed.frame);
        main->post([alive, self, generation, shown = std::move(shown), before = std::move(before), time,
                    length]() mutable {
            if (alive.expired()) return;
            self->published(generation, std::move(shown), std::move(before), time, length);
        });
    });
}

void LivePlayback::published(std::uint64_t generation, std::optional<pixel::Bitmap> picture,
                             std::optional<pixel::Bitmap> before, double seconds, double length) {
    if (generation != generation_) return;
    rendering_ = false;
    // How long taking a frame to its publishing takes: rises at once, settles slowly.
    const double took = toSeconds(main_.clock().now() - pulledAt_);
    lead_ = std::min(kLeadFrames * interval_, std::max(took, 0.9 * lead_ + 0.1 * took));
    if (!picture) {
        tell(std::string(kNotRendered));
        return;
    }
    ++completed_;
    shownSeconds_ = seconds;
    // The middle of the frame: a still made at this position (a pause commits it) is
    // this very frame.
    display_ = {std::move(picture), std::move(before), fractionOf(seconds + length / 2)};
    emit changed(Property::display);
    // A frame that fell due while this one rendered goes at once, not at the next tick.
    if (generation == generation_) pullFrame();
}

}  // namespace kelmo
