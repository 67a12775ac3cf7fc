#pragma once
// The studio's clip player: a ClipPlayer decodes the clip and keeps its time and sound;
// 60 times a second the player looks for a new decoded frame, develops it with the
// shot's current grade on its render queue, renders it to an 8-bit picture and
// publishes it, so edits made while a clip plays show on the next frame; a frame that
// fell due while the last one rendered is taken as soon as that one is published. One
// frame is in flight at most: frames that cannot be developed in time are skipped,
// never queued. The frame taken is the one due when its picture will be shown (the
// clock's time plus how long the last frames took from taking to publishing, at most
// kLeadFrames frames), and a frame whose time will be over by then is dropped, so the picture
// never lags the clock, and with it the sound, by more than about a frame. Every stop
// raises a generation, and results of an older one are dropped.
// Going, the player waits for the frame in flight, so none reports to a main executor
// that is gone.
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/ClipPlayer.h"
#include "studio/Playback.h"
#include "viewer/LiveWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelmo {

class LivePlayback final : public Playback {
    Q_OBJECT

public:
    static constexpr double kTickSeconds = 1.0 / 60;
    // Without a first frame this long after the start (waiting or playing), the clip
    // cannot be previewed in real time.
    static constexpr double kWatchdogSeconds = 6;
    // A frame is taken at most this many frames before it is due: a develop slower
    // than that cannot keep the picture with the sound anyway.
    static constexpr double kLeadFrames = 3;

    static constexpr const char* kCannotPlay = "Cannot play this clip.";
    static constexpr const char* kStopped = "Playback stopped. Check the source file.";
    static constexpr const char* kNoFrames = "No video frames were decoded. Try scrubbing the clip.";
    static constexpr const char* kNotRealTime =
        "This clip could not be previewed in real time. You can still scrub and export it.";
    static constexpr const char* kNotRendered = "This frame could not be rendered.";

    using Opener = std::function<std::unique_ptr<ClipPlayer>(const Url&)>;
    struct Options {
        // Makes the player of a clip; empty: ClipPlayer::open with `audio`, pictures
        // fitted to 1,600 pixels.
        Opener open;
        std::shared_ptr<AudioOutput> audio;  // where sound goes; none: silent
        // Where frames are developed; empty: the serial queue "Kelmo.playback", ahead of
        // other pool work.
        std::shared_ptr<Executor> render;
    };

    // Ticks and publishes through `main`, which must outlive the player.
    explicit LivePlayback(MainExecutor& main, Options options = {}, QObject* parent = nullptr);
    ~LivePlayback() override;

    void start(const Frame& frame, const Source& source, GradeProvider grade, Completion completion,
               double startPosition) override;
    void stop() override;
    const Display& display() const override { return display_; }
    bool muted() const override { return muted_; }
    void setMuted(bool muted) override;

    // Frames published since the start.
    int completedFrames() const { return completed_; }
    // Frames taken from the clip player and dropped because their time would be over
    // before their picture could be shown, since the start.
    int droppedFrames() const { return dropped_; }
    bool isPlaying() const { return player_ != nullptr; }
    // The clip second at which the picture on show begins (its frame's time); the
    // start position's until a frame is published.
    double shownSeconds() const { return shownSeconds_; }
    // The playing clip's clock now, in seconds; 0 when idle.
    double clockSeconds() const;

private:
    void scheduleTick();
    void tick();
    // Takes the newest frame due, unless one is in flight, and renders it.
    void pullFrame();
    // A clip second as a fraction of the clip, within 0 … 1.
    double fractionOf(double seconds) const;
    void followClock(double seconds);
    // Tells the owner; false when that stopped (or restarted) the playback.
    bool tell(std::optional<std::string> message);
    void published(std::uint64_t generation, std::optional<pixel::Bitmap> picture,
                   std::optional<pixel::Bitmap> before, double seconds, double length);

    MainExecutor& main_;
    Opener open_;
    std::shared_ptr<Executor> render_;

    Display display_;
    bool muted_ = true;
    std::unique_ptr<ClipPlayer> player_;
    Timer tickTimer_;
    Clock::TimePoint nextTick_{};  // ticks keep a steady cadence however long each took
    bool rendering_ = false;
    Clock::TimePoint pulledAt_{};  // when the frame in flight was taken
    double lead_ = 0;              // seconds from taking a frame to publishing it, lately (kept across playbacks)
    double shownSeconds_ = 0;
    int dropped_ = 0;
    bool failureTold_ = false;
    Clock::TimePoint startedAt_{};
    std::uint64_t generation_ = 0;
    int completed_ = 0;
    double clock_ = 0;
    double duration_ = 1;
    double interval_ = 1.0 / 30;
    double endFraction_ = 1;
    std::shared_ptr<LiveWindow> history_ = std::make_shared<LiveWindow>();
    GradeProvider settings_;
    Completion finish_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // render results hold it weakly
    // The frames' develops, closed by the destructor: a develop under way ends first.
    TaskScope renders_;
};

}  // namespace kelmo
