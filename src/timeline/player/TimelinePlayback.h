#pragma once
// The timeline player without its Qt face: it builds a TimelineProgram off the main
// thread whenever it is loaded, plays the program's cuts as segments of one
// ClipPlayer (pictures decoded ahead, the clock following the sound device's played
// position, or the injected clock alone without a device), develops each new frame
// with its cut's grade on the serial queue "Kelmo.timeline" or hands it to the layer
// compositor when a render plan is set, and shows exact stills while paused or
// scrubbing. It publishes four values, the picture, the time, whether it plays and the
// last failure, and says when they change through `changed`.
//
// Every member is called on the main thread (the MainExecutor's); background results
// come back through it and are dropped when stale: frame results carry the playback
// they were made for, still results the time, scrubbing flag and plan revision they
// were asked for, layered failures the plan revision. Background work holds the
// player weakly. Destroying it stops its threads and its sound, and waits for the
// background work under way to stop (a frame's develop ends first), so none reports
// to a main executor that is gone.
#include "engine/develop/Looks.h"
#include "platform/core/LiveCount.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/TaskScope.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/ClipPlayer.h"
#include "platform/pixel/Bitmap.h"
#include "records/Frame.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/model/TimelineMix.h"
#include "timeline/player/TimelineProgram.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

class TimelineLiveComposite;
class TimelineStill;
class LiveWindow;
class MixSwitch;

class TimelinePlayback {
public:
    static constexpr const char* kCannotPlay = "Cannot play the timeline.";
    static constexpr const char* kStopped = "Playback stopped. Check the source files.";
    // Playing at most this close to the end starts again from 0.
    static constexpr double kEndMargin = 0.00001;

    // Which published value changed.
    enum class Property { image, time, playing, issue };

    struct Options {
        // Where the sound is heard and what the clock follows; none: silent, the clock alone.
        std::shared_ptr<AudioOutput> audio;
        // The steady clock playback runs on without a device; the main executor's when null.
        const Clock* clock = nullptr;
        // The single path's render queue; empty: QueueExecutor::urgentSerial("Kelmo.timeline").
        std::shared_ptr<Executor> render;
        // Where programs are built; empty: a serial queue of its own.
        std::shared_ptr<Executor> prepare;
        // Opens the clips of a program (tests count opens); empty: MediaAsset::open.
        TimelineProgram::Opener open;
        // Opens the clip player of a program's segments; empty: ClipPlayer::openSegments.
        std::function<std::unique_ptr<ClipPlayer>(std::vector<PlaybackSegment>, ClipPlayer::Options)> player;
    };

    explicit TimelinePlayback(MainExecutor& main);
    TimelinePlayback(MainExecutor& main, Options options);
    ~TimelinePlayback();
    TimelinePlayback(const TimelinePlayback&) = delete;
    TimelinePlayback& operator=(const TimelinePlayback&) = delete;

    // ---- Published values --------------------------------------------------------
    // The picture to show, 8-bit RGBA in sRGB: a played frame (at most 1,600 pixels on
    // its long side alone, 1,280 composed) or a still (1,600, or 960 while scrubbing).
    const std::optional<pixel::Bitmap>& image() const { return image_; }
    // The timeline second of the picture, within 0 … duration.
    double time() const { return time_; }
    // Playback is wanted (set before the pictures actually run).
    bool playing() const { return playing_; }
    // The last failure's sentence, shown by the editor.
    const std::optional<std::string>& issue() const { return issue_; }

    double duration() const { return duration_; }
    bool scrubbing() const { return scrubbing_; }
    bool hasProgram() const { return program_ != nullptr; }
    // The program being played, or null.
    const TimelineProgram* program() const { return program_.get(); }
    bool preparing() const { return preparing_; }
    const std::optional<TimelinePlan>& plan() const { return plan_; }
    std::uint64_t planRevision() const { return planRevision_; }

    // Called after a published value changed.
    std::function<void(Property)> changed;

    // ---- Operations ------------------------------------------------------------
    // Starts showing a new set of cuts: the trimmed frames of the draft (one per cut),
    // the cuts' mute flags, the mix to hear (solo already applied), the render plan or
    // none, the look library and the time to show.
    void load(std::vector<Frame> frames, std::vector<bool> mutes, TimelineMix mix, std::optional<TimelinePlan> plan,
              std::shared_ptr<const Engine::CubeLibrary> library, double time);
    // Forgets everything and shows nothing.
    void unload();
    // New levels, fades, sounds and master; heard from the next sound block on. An
    // invalid mix is ignored; one that arrives while a program is built waits for it.
    void updateMix(const TimelineMix& mix);
    // A new render plan, or none. Callers that change the plan while playing stop first.
    void setPlan(std::optional<TimelinePlan> plan);
    // Moves to a time (limited to 0 … duration), stopping playback first, and asks for
    // its still; a scrub asks for the faster scrubbing still.
    void seek(double seconds) { seekTo(false, seconds); }
    void scrub(double seconds) { seekTo(true, seconds); }
    // Play or pause.
    void togglePlayback();
    // Tears playback down; the picture, time and issue stay.
    void stopPlayback();
    // Asks for the still of the current time.
    void refreshStill();
    // One display tick (60 a second): takes the clip player's events and its new frame
    // for the current time, unless a frame is still being made.
    void tick();

    // Frames published since the last start, for tests and benchmarks.
    int publishedFrames() const { return published_; }
    // Frames a tick found while the previous one was still being made.
    int skippedTicks() const { return skipped_; }
    // Players alive in the process.
    static int live() { return LiveCount<TimelinePlayback>::now(); }

private:
    void seekTo(bool scrubbing, double seconds);
    void startPlayback();
    void prewarmThenPlay();
    void beginPlayer();
    void renderFrame(ClipFrame frame, double itemTime);
    void finishFrame(std::uint64_t playback, std::optional<pixel::Bitmap> picture, double time, std::string file);
    void failLayered(std::uint64_t revision, const std::string& message);
    void stillDone(std::uint64_t request, double time, bool scrubbing, std::uint64_t revision, std::size_t index,
                   std::shared_ptr<const TimelineProgram> program, std::optional<pixel::Bitmap> picture,
                   std::optional<std::string> failure);
    void applyMix(const TimelineMix& mix);
    void setImage(std::optional<pixel::Bitmap> image);
    void setTime(double time);
    void setPlaying(bool playing);
    void setIssue(std::optional<std::string> issue);

    MainExecutor& main_;
    Options options_;
    const Clock& clock_;
    std::shared_ptr<Executor> render_;
    std::shared_ptr<Executor> prepare_;

    std::optional<pixel::Bitmap> image_;
    double time_ = 0;
    bool playing_ = false;
    std::optional<std::string> issue_;

    bool preparing_ = false;
    std::uint64_t preparation_ = 0;  // counts loads; a build result of an older one is dropped
    CancellationToken prepareCancel_;
    std::shared_ptr<TimelineProgram> program_;
    std::optional<TimelineMix> pendingMix_;
    double duration_ = 0;
    std::shared_ptr<const Engine::CubeLibrary> library_;
    std::shared_ptr<TimelineStill> reader_;
    std::uint64_t stillRequest_ = 0;  // counts still requests
    bool stillRunning_ = false;
    CancellationToken stillCancel_;
    bool scrubbing_ = false;

    std::unique_ptr<ClipPlayer> player_;
    std::shared_ptr<MixSwitch> mixSwitch_;  // the playing sound's mix
    std::uint64_t playback_ = 0;  // counts playbacks: the "video output" a frame result belongs to
    bool rendering_ = false;
    std::shared_ptr<LiveWindow> history_;
    double previousStart_ = -1;
    std::optional<TimelinePlan> plan_;
    std::uint64_t planRevision_ = 0;
    std::shared_ptr<TimelineLiveComposite> live_;
    CancellationToken compositeCancel_;
    bool compositing_ = false;  // a prewarm or a layered frame runs
    int published_ = 0;
    int skipped_ = 0;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);  // background work holds it weakly
    LiveCount<TimelinePlayback> counted_;
    TaskScope work_;  // closed by the destructor
};

}  // namespace kelmo
