/*
 * Puts a QObject face on TimelinePlayback. Operations forward straight to the playback member, and
 * its `changed` callback comes back through `published`, which turns each property into a Qt
 * signal. The playing property also starts and stops the timer, whose timeouts reach the playback
 * through `tick`.
 */
#include "timeline/player/views/TimelinePlayer.h"

#include "viewer/views/InspectableFrame.h"

namespace kelmo {

TimelinePlayer::TimelinePlayer(MainExecutor& main, QObject* parent) : TimelinePlayer(main, Options{}, parent) {}

TimelinePlayer::TimelinePlayer(MainExecutor& main, Options options, QObject* parent)
    : QObject(parent), playback_(main, std::move(options)) {
    // Qt's precise type aims at millisecond accuracy, where the coarse default allows some drift.
    // An interval of 16 ms gives 1000 / 16 = 62.5 timeouts a second.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &TimelinePlayer::tick);
    // Set once the timer is configured, because a published playing change starts it. The lambda
    // holds a bare `this`, so the callback must not outlive the player; the destructor clears it
    // before the members are destroyed.
    playback_.changed = [this](TimelinePlayback::Property property) { published(property); };
}

// The playback member stops its threads and its sound as it goes.
TimelinePlayer::~TimelinePlayer() { playback_.changed = nullptr; }

// The image and issue signals carry no value, so a slot reads it back from the player. Time and
// playing send what the playback holds at the moment of the emit.
void TimelinePlayer::published(TimelinePlayback::Property property) {
    switch (property) {
        case TimelinePlayback::Property::image: emit imageChanged(); break;
        case TimelinePlayback::Property::time: emit timeChanged(playback_.time()); break;
        case TimelinePlayback::Property::playing:
            // Ticks run only while playback is wanted.
            if (playback_.playing()) timer_.start();
            else timer_.stop();
            // Emitted after the timer is switched, so slots already find ticks running or stopped
            // to match.
            emit playingChanged(playback_.playing());
            break;
        case TimelinePlayback::Property::issue: emit issueChanged(); break;
    }
}

void TimelinePlayer::load(std::vector<Frame> frames, std::vector<bool> mutes, TimelineMix mix,
                          std::optional<TimelinePlan> plan, std::shared_ptr<const Engine::CubeLibrary> library,
                          double time) {
    playback_.load(std::move(frames), std::move(mutes), std::move(mix), std::move(plan), std::move(library), time);
}

QImage TimelinePlayer::picture() const { return image() ? viewerTileImage(*image()) : QImage(); }

void TimelinePlayer::unload() { playback_.unload(); }
void TimelinePlayer::updateMix(const TimelineMix& mix) { playback_.updateMix(mix); }
void TimelinePlayer::setPlan(std::optional<TimelinePlan> plan) { playback_.setPlan(std::move(plan)); }
void TimelinePlayer::seek(double seconds) { playback_.seek(seconds); }
void TimelinePlayer::scrub(double seconds) { playback_.scrub(seconds); }
void TimelinePlayer::togglePlayback() { playback_.togglePlayback(); }
void TimelinePlayer::stopPlayback() { playback_.stopPlayback(); }
void TimelinePlayer::refreshStill() { playback_.refreshStill(); }
void TimelinePlayer::tick() { playback_.tick(); }

}  // namespace kelmo
