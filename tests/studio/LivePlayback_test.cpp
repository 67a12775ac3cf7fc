/*
 * Runs the clip playback against a scripted player, a render queue that holds its tasks and a
 * clock moved by hand, so each step happens when a test asks for it. A start opens a new player
 * with its own script; a tick lets the playback look at that script and post a due frame for
 * rendering; running the queue and then the main executor publishes the picture. Tests set the
 * script before the tick that should see it. The last test swaps the held queue for one with a
 * real thread, to check destruction while a frame reports back.
 */
#include "studio/LivePlayback.h"

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"
#include "support/HeldExecutor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

namespace kelmo {
namespace {

using Status = ClipPlayer::Status;
using Event = ClipPlayer::Event;

// What the test makes a player do, and what the playback asked of it.
struct Script {
    Url url;
    std::optional<double> endTime;
    std::vector<double> seeks;
    std::vector<bool> mutes;
    bool playing = false;
    // A new player begins as waiting, so a test has to set playing before it can expect frames.
    Status status = Status::waiting;
    std::optional<std::string> failure;
    double time = 0;
    std::deque<ClipFrame> frames;
    std::deque<Event> events;
    int framesTaken = 0;
};

// The script is shared, not owned: the playback owns the player, while the test keeps its hold on
// the script and can steer the player or read the record at any time, even after a later start.
class ScriptedPlayer final : public ClipPlayer {
public:
    explicit ScriptedPlayer(std::shared_ptr<Script> script) : s_(std::move(script)) {}
    void setEndTime(double seconds) override { s_->endTime = seconds; }
    void seek(double seconds) override { s_->seeks.push_back(seconds); }
    void play() override { s_->playing = true; }
    void pause() override { s_->playing = false; }
    void setMuted(bool muted) override { s_->mutes.push_back(muted); }
    Status status() const override { return s_->status; }
    std::optional<std::string> failure() const override { return s_->failure; }
    double currentTime() const override { return s_->time; }
    std::optional<ClipFrame> newFrame(double seconds) override {
        std::optional<ClipFrame> found;
        // Takes every frame that is due and returns the newest, so the older ones are lost. With
        // frames at 1.0 and 1.04 and a request for 1.05, the caller gets 1.04 and the queue is
        // empty. Frames must be queued in time order, because the loop stops at the first one that
        // is not yet due.
        while (!s_->frames.empty() && s_->frames.front().seconds <= seconds) {
            found = s_->frames.front();
            s_->frames.pop_front();
        }
        // Counts calls that gave a frame, not frames removed from the queue.
        if (found) ++s_->framesTaken;
        return found;
    }
    std::optional<Event> takeEvent() override {
        if (s_->events.empty()) return std::nullopt;
        const Event e = s_->events.front();
        s_->events.pop_front();
        return e;
    }

private:
    std::shared_ptr<Script> s_;
};

using HeldQueue = test::HeldExecutor;

// Makes an 8 by 6 opaque grey frame whose time span is 0.04 s, one frame at the 25 fps used by
// most tests here. The level lets a test tell one frame's picture from another's.
ClipFrame picture(double seconds, float level = 0.5f) {
    auto buffer = std::make_shared<FloatRGBABuffer>(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Four floats to a pixel, so column x starts 4 * x floats into the row.
            float* p = buffer->row(y) + 4 * x;
            p[0] = p[1] = p[2] = level;
            p[3] = 1;
        }
    return {buffer, seconds, 0, seconds, seconds + 0.04};
}

Source clipSource(double duration, double rate) {
    Source source;
    source.duration = duration;
    source.frameRate = rate;
    source.image = pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 8, 6});
    source.size = {8, 6};
    return source;
}

Frame clip(std::optional<ClipRange> trim = std::nullopt) {
    Frame frame{Url::fromFilePath("/clips/A001.mov")};
    frame.trim = trim;
    return frame;
}

// The playback is declared last because it refers to main and render, and its opener writes to
// scripts through this. They are thus built before it and outlive it.
struct Controller : ::testing::Test {
    ManualMainExecutor main;
    std::shared_ptr<HeldQueue> render = std::make_shared<HeldQueue>();
    std::vector<std::shared_ptr<Script>> scripts;
    std::vector<std::optional<std::string>> told;
    Grade grade;
    // Each start adds a script, so scripts also records how many players were opened and old ones
    // stay reachable.
    LivePlayback playback{main, LivePlayback::Options{[this](const Url& url) {
                                                           auto s = std::make_shared<Script>();
                                                           s->url = url;
                                                           scripts.push_back(s);
                                                           return std::make_unique<ScriptedPlayer>(s);
                                                       },
                                                       nullptr, render}};

    // Means the latest player. At least one start must have come first, since back() on an empty
    // vector is undefined; after a restart the same call gives a different script.
    Script& script() { return *scripts.back(); }
    // The position is a fraction of the clip's duration, not seconds: 0.5 of the default 10 s clip
    // is 5 s. The grade is read from the fixture whenever the playback asks for it, so a later
    // change to the member is seen.
    void start(const Frame& frame, double position, const Source& source = clipSource(10, 25)) {
        playback.start(
            frame, source, [this] { return Playback::FrameGrade{grade}; },
            [this](std::optional<std::string> message) { told.push_back(std::move(message)); }, position);
    }
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) main.advance(seconds(LivePlayback::kTickSeconds));
    }
    // The order matters: the render tasks post their results to the main executor, and running its
    // pending tasks then publishes them. Publishing may put the next due frame in flight at once,
    // so the queue is not necessarily empty afterwards.
    void renderAll() {
        render->runAll();
        main.runPending();
    }
    // Plays on from `time` with a frame there, and publishes it.
    void show(double time) {
        // Status, time and frame must all be in place before the tick, which is when the playback
        // pulls the frame.
        script().status = Status::playing;
        script().time = time;
        script().frames.push_back(picture(time));
        tick();
        renderAll();
    }
};

TEST_F(Controller, StartsAtThePositionUnlessItLiesInTheEndMarginOrBeforeTheTrim) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A start too close to the end goes back to the start of the range. The margin is 1.15 frames,
    // at most half the range: at 25 fps 0.046 s, so 0.05 s before the end stays and 0.045 s does
    // not. For the trim from 2.0 to 2.05 it is 0.025 s: 0.2024 leaves 0.026 s and stays, 0.2026
    // leaves 0.024 s and returns to 0.2. A rate that is not a positive number counts as 30, giving
    // about 0.0383 s.
    struct Case {
        const char* what;
        std::optional<ClipRange> trim;
        double rate, position, expected;
    } cases[] = {
        {"inside the clip", std::nullopt, 25, 0.5, 0.5},
        {"0.05 s before the end", std::nullopt, 25, 0.995, 0.995},
        {"0.045 s before the end: within 1.15 frames", std::nullopt, 25, 0.9955, 0},
        {"at the end", std::nullopt, 25, 1.0, 0},
        {"beyond the end", std::nullopt, 25, 1.2, 0},
        {"before the trim", ClipRange{2.0, 5.5}, 25, 0.1, 0.2},
        {"inside the trim", ClipRange{2.0, 5.5}, 25, 0.3, 0.3},
        {"0.05 s before the trim end", ClipRange{2.0, 5.5}, 25, 0.545, 0.545},
        {"0.045 s before the trim end", ClipRange{2.0, 5.5}, 25, 0.5455, 0.2},
        {"half a short range is the margin", ClipRange{2.0, 2.05}, 25, 0.2024, 0.2024},
        {"past half a short range", ClipRange{2.0, 2.05}, 25, 0.2026, 0.2},
        {"rate 0: 1.15/30 s margin, outside", std::nullopt, 0, 0.9961, 0.9961},
        {"rate 0: 1.15/30 s margin, inside", std::nullopt, 0, 0.9962, 0},
        {"negative rate", std::nullopt, -25, 0.9962, 0},
        {"rate not a number", std::nullopt, nan, 0.9961, 0.9961},
        {"position not a number", std::nullopt, 25, nan, 0},
    };
    for (const Case& c : cases) {
        start(clip(c.trim), c.position, clipSource(10, c.rate));
        EXPECT_DOUBLE_EQ(playback.display().position, c.expected) << c.what;
        // A single seek shows that the corrected position goes to the player directly, without a
        // first seek to the requested one.
        ASSERT_EQ(script().seeks.size(), 1u) << c.what;
        EXPECT_NEAR(script().seeks[0], c.expected * 10, 1e-9) << c.what;
        EXPECT_TRUE(script().playing) << c.what;
        EXPECT_EQ(script().url, clip().url);
        // Without a trim no end time is set at all. This differs from an invalid trim, where the
        // clip's duration is set as the end.
        EXPECT_EQ(script().endTime, c.trim ? std::optional<double>(c.trim->end) : std::nullopt) << c.what;
    }
}

TEST_F(Controller, AnInvalidTrimPlaysTheWholeClipAndEndsAtItsDuration) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // The ranges fail in turn by a negative start, an end 0.0002 s past the 10 s clip, no length,
    // reversed ends, a start that is not a number and an infinite end.
    for (const ClipRange trim : {ClipRange{-1, 5}, ClipRange{2, 10.0002}, ClipRange{5, 5}, ClipRange{6, 5},
                                 ClipRange{nan, 5}, ClipRange{2, inf}}) {
        start(clip(trim), 0.05);
        EXPECT_DOUBLE_EQ(script().seeks.at(0), 0.5) << trim.start << "–" << trim.end;  // not moved to a trim start
        EXPECT_EQ(script().endTime, 10.0) << trim.start << "–" << trim.end;
    }
    // A trim that ends within 0.0001 s past the duration is valid.
    start(clip(ClipRange{2, 10.00005}), 0.05);
    // 0.05 of 10 s is 0.5 s, which lies before the trim, so the seek goes to 2.0. The same
    // position stayed at 0.5 for the invalid ranges above.
    EXPECT_DOUBLE_EQ(script().seeks.at(0), 2.0);
}

TEST_F(Controller, OneFrameIsInFlightAndItsPictureIsPublishedAtTheMiddleOfItsFrame) {
    start(clip(), 0.05);
    script().status = Status::playing;
    script().time = 1.0;
    script().frames = {picture(1.0), picture(1.07)};
    tick();
    ASSERT_EQ(render->tasks.size(), 1u);
    // The clock now passes 1.0 s but not 1.07 s, and the three ticks let 50 ms go by while the
    // first frame renders. That measured delay decides which frame is due after publishing: 1.05 +
    // 0.05 is past 1.07.
    script().time = 1.05;
    tick(3);  // the frame at 1.07 stays waiting while one renders
    EXPECT_EQ(render->tasks.size(), 1u);
    EXPECT_EQ(script().frames.size(), 1u);
    renderAll();
    ASSERT_TRUE(playback.display().image);
    EXPECT_EQ(playback.display().image->width(), 8);
    EXPECT_FALSE(playback.display().before);  // not comparing
    EXPECT_DOUBLE_EQ(playback.display().position, 0.102);  // 1.0 s and half a frame: a still there is this frame
    EXPECT_EQ(playback.completedFrames(), 1);
    // The frame due by the time its picture would be shown (rendering took 50 ms) goes
    // as soon as the first is published.
    EXPECT_EQ(render->tasks.size(), 1u);
    EXPECT_TRUE(script().frames.empty());
    tick();
    EXPECT_EQ(render->tasks.size(), 1u);
    renderAll();
    // 1.07 s and half of 0.04 s make 1.09 s, or 0.109 of the 10 s clip.
    EXPECT_DOUBLE_EQ(playback.display().position, 0.109);
    EXPECT_EQ(playback.completedFrames(), 2);
    EXPECT_TRUE(told.empty());
}

TEST_F(Controller, ThePictureStaysWithinAFrameOfTheClockWhenDevelopingIsSlowAndDecodingFallsBehind) {
    // A 25 fps clip on the hand-driven clock, in steps of a millisecond: each frame
    // takes 30 ms from its taking to its publishing; the decoder has every frame
    // 0.1 s early, except from 2 s to 3 s, where it has each 50 ms late.
    constexpr double kInterval = 0.04, kDevelop = 0.03;
    start(clip(), 0);
    Script& s = script();
    s.status = Status::playing;
    const Clock::TimePoint begun = main.clock().now();
    auto elapsed = [&] { return toSeconds(main.clock().now() - begun); };
    // Picks frames 50 to 74, so 25 of the 125 frames are late and 100 come in time. A late one
    // would appear at least 50 + 30 = 80 ms behind the clock, twice the one frame allowed.
    auto late = [](int frame) { return frame * kInterval >= 2 && frame * kInterval < 3; };
    int decoded = 0, shown = 0, shownLate = 0;
    double worst = 0;
    std::optional<double> developing;  // since when the frame in flight develops
    QObject::connect(&playback, &Playback::changed, [&](Playback::Property p) {
        if (p != Playback::Property::display || !playback.display().image) return;
        const double lag = elapsed() - playback.shownSeconds();
        // The first frame waits for a tick and its develop before any was measured.
        if (shown == 0) EXPECT_LE(lag, LivePlayback::kTickSeconds + kDevelop + 0.002);
        else worst = std::max(worst, lag);
        ++shown;
        // Dividing by the interval and rounding turns the shown time back into a frame number, so
        // that late() can be asked about it.
        shownLate += late(int(std::lround(playback.shownSeconds() / kInterval)));
    });
    for (int ms = 0; ms < 5000; ++ms) {
        main.advance(std::chrono::milliseconds(1));
        const double now = elapsed();
        s.time = now;
        // Frames are handed over in order, each once its own time has come: frame 10, due at 0.4
        // s, arrives at 0.3 s, while frame 50, due at 2 s, arrives at 2.05 s.
        while (decoded < 125 && now >= decoded * kInterval + (late(decoded) ? 0.05 : -0.1))
            s.frames.push_back(picture(decoded++ * kInterval));
        // The tick inside advance may have queued a frame; its 30 ms count from the first step
        // that sees it. The small tolerance below keeps rounding in the subtraction from adding a
        // step.
        if (!render->tasks.empty() && !developing) developing = now;
        if (developing && now - *developing >= kDevelop - 1e-9) {
            developing.reset();
            renderAll();
        }
    }
    EXPECT_LE(worst, kInterval + 1e-9);
    EXPECT_EQ(shownLate, 0);  // every late frame was dropped, none shown behind the sound
    EXPECT_GE(shown, 90);     // of the 100 frames that came in time
    EXPECT_GE(playback.droppedFrames(), 10);
}

TEST_F(Controller, AStopMidRenderDropsTheFrameKeepsThePositionAndClearsThePictures) {
    start(clip(), 0);
    show(2.0);
    ASSERT_TRUE(playback.display().image);
    script().time = 2.5;
    script().frames.push_back(picture(2.5));
    tick();
    ASSERT_EQ(render->tasks.size(), 1u);
    int changes = 0;
    QObject::connect(&playback, &Playback::changed, [&](Playback::Property p) { changes += p == Playback::Property::display; });
    playback.stop();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(playback.display().image);
    // The position is still the middle of the frame at 2.0 s, (2.0 + 0.02) / 10. Had the frame in
    // flight counted, it would be 0.252.
    EXPECT_DOUBLE_EQ(playback.display().position, 0.202);
    EXPECT_FALSE(playback.isPlaying());
    renderAll();  // the frame in flight arrives and is dropped
    EXPECT_FALSE(playback.display().image);
    EXPECT_DOUBLE_EQ(playback.display().position, 0.202);
    EXPECT_EQ(changes, 1);
    playback.stop();  // idle: nothing happens
    EXPECT_EQ(changes, 1);
}

TEST_F(Controller, ARestartNeverShowsAFrameOfTheEarlierPlayback) {
    start(clip(), 0);
    script().status = Status::playing;
    script().time = 1.0;
    script().frames.push_back(picture(1.0, 0.9f));
    tick();
    ASSERT_EQ(render->tasks.size(), 1u);
    start(clip(), 0.5);  // the old frame is still rendering
    // Runs the task left by the first start. Its result reaches the main executor after the second
    // start, so the playback must recognise it as belonging to the earlier one.
    render->runAll();
    main.runPending();
    EXPECT_FALSE(playback.display().image);
    EXPECT_DOUBLE_EQ(playback.display().position, 0.5);
    // Nor does the old frame block the new playback.
    show(5.0);
    ASSERT_TRUE(playback.display().image);
    // The dropped frame is not counted, only the one published since the restart.
    EXPECT_EQ(playback.completedFrames(), 1);
    EXPECT_LT(playback.display().image->row<std::uint8_t>(0)[0], 230);  // 0.5, not the old 0.9
}

TEST_F(Controller, FailuresAndTheEndAreToldWithTheirSentences) {
    struct Case {
        const char* what;
        std::function<void(Script&)> make;
        // Whether a picture is published before the event. It separates the two endings: after a
        // frame the end is normal and told as nullopt, without one it is a failure with a
        // sentence.
        bool framesFirst;
        std::optional<std::string> message;
    } cases[] = {
        {"a failed status with the media layer's sentence",
         [](Script& s) {
             s.status = Status::failed;
             s.failure = "“A001.mov” isn’t a movie that can be read. Choose a local MOV, MP4 or M4V file.";
         },
         false, "“A001.mov” isn’t a movie that can be read. Choose a local MOV, MP4 or M4V file."},
        {"a failed status without one", [](Script& s) { s.status = Status::failed; }, false, "Cannot play this clip."},
        {"the data broke off", [](Script& s) { s.events.push_back(Event::interrupted); }, true,
         "Playback stopped. Check the source file."},
        {"the end without a frame", [](Script& s) { s.events.push_back(Event::ended); }, false,
         "No video frames were decoded. Try scrubbing the clip."},
        {"the end after frames", [](Script& s) { s.events.push_back(Event::ended); }, true, std::nullopt},
        {"a frame that renders to nothing",
         [](Script& s) { s.frames.push_back({std::make_shared<FloatRGBABuffer>(), s.time}); }, false,
         "This frame could not be rendered."},
    };
    for (const Case& c : cases) {
        told.clear();
        start(clip(), 0);
        if (c.framesFirst) show(1.0);
        script().status = Status::playing;
        script().time = 1.1;
        // Comes after the status is set to playing, so that a case which sets failed is not
        // overwritten.
        c.make(script());
        tick();
        // Needed for the frame with an empty buffer, whose failure shows up in rendering and not
        // at the tick.
        renderAll();
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(told[0], c.message) << c.what;
    }
    // A failure is told once, not on every tick.
    told.clear();
    start(clip(), 0);
    script().status = Status::failed;
    tick(5);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(Controller, TheEndOfATrimShowsItsEndPosition) {
    start(clip(ClipRange{2.0, 5.5}), 0.3);
    show(3.0);
    script().events.push_back(Event::ended);
    script().status = Status::paused;
    tick();
    // The end moves the position to 5.5 s of 10 s, although the last picture, taken at 3.0 s, had
    // put it at 0.302.
    EXPECT_DOUBLE_EQ(playback.display().position, 0.55);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::nullopt);
    EXPECT_TRUE(playback.display().image);  // the last picture stays
    script().frames.push_back(picture(5.4));
    tick(3);  // paused: no more frames are pulled
    EXPECT_TRUE(render->tasks.empty());
}

TEST_F(Controller, WithoutAFirstFrameTheRealTimeSentenceRepeatsUntilStoppedWaitingOrPlaying) {
    // Both states count towards the limit: a player that claims to play without giving frames, and
    // one that never gets past waiting.
    for (const Status status : {Status::playing, Status::waiting}) {
        told.clear();
        start(clip(), 0);
        script().status = status;
        tick(359);  // 5.98 s
        EXPECT_TRUE(told.empty());
        // The sentence comes once per tick when the limit of about 6 s is passed, so two by tick
        // 363 put the first at tick 362 or earlier.
        tick(4);
        ASSERT_GE(told.size(), 2u);
        for (const auto& message : told) EXPECT_EQ(message, LivePlayback::kNotRealTime);
        const std::size_t before = told.size();
        tick(2);
        EXPECT_EQ(told.size(), before + 2);
        playback.stop();
        tick(5);
        EXPECT_EQ(told.size(), before + 2);
    }
    // Paused (at the end, say) counts no longer, and a published frame disarms it.
    told.clear();
    start(clip(), 0);
    show(0.5);
    // 400 ticks are more than 6.6 s, past the limit at which the loop above was told, yet the one
    // frame published keeps it quiet.
    tick(400);
    EXPECT_TRUE(told.empty());
}

TEST_F(Controller, MutingAppliesAtTheNextStartWhenIdleAndAtOnceWhilePlaying) {
    EXPECT_TRUE(playback.muted());
    int changes = 0;
    QObject::connect(&playback, &Playback::changed, [&](Playback::Property p) { changes += p == Playback::Property::muted; });
    playback.setMuted(false);
    EXPECT_EQ(changes, 1);
    // Changing the setting while idle opens no player; the value is kept and handed over once at
    // the next start.
    EXPECT_TRUE(scripts.empty());
    start(clip(), 0);
    EXPECT_EQ(script().mutes, (std::vector<bool>{false}));
    playback.setMuted(true);
    EXPECT_EQ(script().mutes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(playback.muted());
    EXPECT_EQ(changes, 2);
}

TEST_F(Controller, TheGradeOfEachFrameIsAskedForAndTheBeforePictureMadeWhenComparing) {
    grade.exposure = 1;  // one stop brighter
    playback.start(
        clip(), clipSource(10, 25),
        [this] {
            Playback::FrameGrade g{grade};
            g.comparing = true;
            return g;
        },
        [this](std::optional<std::string> m) { told.push_back(m); }, 0);
    show(1.0);
    ASSERT_TRUE(playback.display().image);
    ASSERT_TRUE(playback.display().before);
    // Byte 4 is the red of the second pixel in the third row. The graded picture must be the
    // brighter of the two, which shows that the before picture leaves out the added stop.
    EXPECT_GT(playback.display().image->row<std::uint8_t>(2)[4], playback.display().before->row<std::uint8_t>(2)[4]);
}

TEST_F(Controller, DroppingThePlayerWaitsForTheFrameOnItsWay) {
    // Uses a queue with a thread of its own, because the wait under test is between two threads;
    // the fixture's held queue runs its tasks on the test's thread.
    auto queue = std::make_shared<test::GatedExecutor>();
    // Must be set before the clock moves, or the frame's report could arrive without being held.
    main.holdPostsFrom(test::threadOf(*queue));
    auto played = std::make_shared<Script>();
    // Held by pointer so that the test decides when the playback is destroyed, here while the
    // report is still held back.
    auto live = std::make_unique<LivePlayback>(
        main, LivePlayback::Options{[played](const Url&) { return std::make_unique<ScriptedPlayer>(played); },
                                    nullptr, queue});
    live->start(
        clip(), clipSource(10, 25), [this] { return Playback::FrameGrade{grade}; },
        [](std::optional<std::string>) {}, 0);
    played->status = Status::playing;
    played->time = 0.04;
    played->frames.push_back(picture(0.04));
    main.advance(seconds(LivePlayback::kTickSeconds));
    ASSERT_TRUE(main.waitForHeldPost()) << "the frame reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { live.reset(); }));
    // The report is let through after the playback is gone, so it must get by without touching it.
    main.runPending();  // the report finds no player
}

}  // namespace
}  // namespace kelmo
