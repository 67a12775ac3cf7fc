/*
 * Drives a TimelinePlayback through loading, stills, playing, pausing, seeking, scrubbing and
 * teardown, and checks which picture, time and sentence it gives out. A test moves the manual
 * clock of `main` forward and then ticks the playback, while builds, stills and frames arrive
 * later, so their effects are awaited with runUntil or tickUntil. Clips carry a number in each
 * picture, which lets a test read back the source frame that is shown. Held executors stop a build
 * or a render midway to create races on purpose, and a fake player replaces the real one where
 * failures or exact frames have to be dictated.
 */
#include "timeline/player/TimelinePlayback.h"

#include "platform/media/FloatRGBABuffer.h"
#include "timeline/player/PlaybackHarness.h"
#include "timeline/player/PlayerFixtures.h"
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace kelmo {
namespace {

using test::cutFrame;
using test::shownNumber;
using test::tickUntil;

// Holds what the tests share: two clips written once for the suite, and a main executor, render
// executor and opener that are new for each test. A test makes its playback as a local, so the
// playback is gone before the executors it refers to are destroyed.
class TimelinePlaybackTest : public ::testing::Test {
protected:
    // Both clips last 2 s: 50 frames at 25 fps and 60 frames at 30 fps. Writing them once keeps
    // the suite quick, but it means a test must leave them as they are; tests that rename a clip
    // or need sound write their own.
    static void SetUpTestSuite() {
        folder = new test::ScratchFolder();
        clip25 = test::writeClip(*folder, "Rate25.mov", test::numberedClip(50, 25));
        clip30 = test::writeClip(*folder, "Rate30.mov", test::numberedClip(60, 30));
    }
    static void TearDownTestSuite() { delete folder; }
    static inline test::ScratchFolder* folder = nullptr;
    static inline Url clip25, clip30;

    // Every playback made from these options renders on the fixture's `render`, so holding that
    // one executor stalls its frames, and opens files through `opener`, so a test can count the
    // opens.
    TimelinePlayback::Options options() {
        TimelinePlayback::Options o;
        o.render = render;
        o.open = opener.opener();
        return o;
    }
    // Options whose player is a fake writing to `log`; `fake`, when given, points at the
    // latest one made.
    TimelinePlayback::Options withFakePlayer(std::shared_ptr<test::FakeClipPlayer::Log> log,
                                             test::FakeClipPlayer** fake = nullptr) {
        TimelinePlayback::Options o = options();
        // The factory runs each time the playback asks for a player. The log is shared by all the
        // fakes it makes, so its counts run on across players, while `*fake` moves to the newest.
        // That raw pointer owns nothing, and the variable behind `fake` has to outlive the
        // playback.
        o.player = [log, fake](std::vector<PlaybackSegment>, ClipPlayer::Options) {
            auto made = std::make_unique<test::FakeClipPlayer>(log);
            if (fake) *fake = made.get();
            return made;
        };
        return o;
    }
    // Loads and waits for the first still.
    void loadAndShow(TimelinePlayback& playback, std::vector<Frame> frames, double time = 0,
                     std::optional<TimelinePlan> plan = std::nullopt) {
        playback.load(std::move(frames), {}, {}, std::move(plan), nullptr, time);
        // Waiting for an issue as well as an image ends the wait at once when a load fails, and
        // the next line then prints its sentence. An ASSERT in here leaves only this helper; the
        // calling test goes on.
        ASSERT_TRUE(main.runUntil([&] { return playback.image() || playback.issue(); }));
        ASSERT_FALSE(playback.issue()) << *playback.issue();
    }
    // Plays until the first frame is published.
    void startPlaying(TimelinePlayback& playback) {
        playback.togglePlayback();  // counts published frames from 0
        ASSERT_TRUE(playback.playing());
        // Nothing is published by the toggle itself; ticks have to run until the first frame is
        // through. Tests that hold `render` do so after this call, since a held executor would
        // keep that first frame from arriving.
        ASSERT_TRUE(tickUntil(main, playback, [&] { return playback.publishedFrames() > 0; }));
    }
    // The frame number a timeline time shows in this program.
    static int expectedNumber(const TimelinePlayback& playback, double t) {
        // Turns a timeline time into a source time and divides by the frame interval. With a shot
        // starting at 0 from source 0.4 at 25 fps, t = 0.1 gives 0.5 / 0.04 = 12.5, so frame 12.
        // The 1e-6 keeps a quotient such as 9.9999999999 from being floored to 9 when it stands
        // for frame 10.
        const auto& shots = playback.program()->shots;
        const auto& shot = shots[TimelineProgram::shotIndex(shots, t)];
        return int(std::floor((shot.sourceStart + (t - shot.start)) / shot.interval + 1e-6));
    }

    ManualMainExecutor main;
    std::shared_ptr<test::HeldExecutor> render = std::make_shared<test::HeldExecutor>();
    test::CountingOpener opener;
};

// The cuts last 0.8 s and 1 s, so 90 steps of 0.02 s cover the whole 1.8 s. They hold 20 frames at
// 25 fps and 30 at 30 fps; asking for more than 40 checked ones leaves room for a few that are
// dropped. At t = 0.9 the second cut is at source 0.6, frame 18 of the 30 fps clip.
TEST_F(TimelinePlaybackTest, EachStepShowsTheSourceFrameOfItsTimeAcrossRates) {
    TimelinePlayback playback(main, options());
    loadAndShow(playback, {cutFrame(clip25, 0.4, 1.2), cutFrame(clip30, 0.5, 1.5)});
    EXPECT_EQ(shownNumber(playback), 10) << "the still at 0 shows source frame 10 of the 25 fps clip";
    startPlaying(playback);
    EXPECT_EQ(shownNumber(playback), 10);
    int checked = 0;
    bool crossed = false;
    for (int step = 0; step < 90 && playback.playing(); ++step) {
        test::pauseFor(0.004);  // the decoder keeps its frames ahead
        main.manualClock().advance(seconds(0.02));
        const int before = playback.publishedFrames();
        tickUntil(main, playback, [&] { return playback.publishedFrames() > before; }, 0.05);
        // The clock moves by half a 25 fps frame, so many steps bring no new picture. They are
        // passed over, because the playback's time is compared only with a frame that was just
        // published.
        if (playback.publishedFrames() == before) continue;
        const double t = playback.time();
        EXPECT_EQ(shownNumber(playback), expectedNumber(playback, t)) << "at " << t;
        crossed = crossed || t >= 0.8;
        ++checked;
    }
    EXPECT_GT(checked, 40);
    EXPECT_TRUE(crossed);
    // The still and the player both read this clip, yet it may be opened only once.
    EXPECT_EQ(opener.count("Rate25.mov"), 1);
}

TEST_F(TimelinePlaybackTest, PlayAfterASeekStartsAtTheExactFrame) {
    TimelinePlayback playback(main, options());
    loadAndShow(playback, {cutFrame(clip25, 0, 1), cutFrame(clip30, 0.5, 1.5)});
    playback.seek(1.3);
    ASSERT_TRUE(main.runUntil([&] { return shownNumber(playback) == 24; }))
        << "the still of 1.3 s: frame 24 (0.8 s) of the 30 fps clip, shows " << shownNumber(playback);
    startPlaying(playback);
    EXPECT_EQ(shownNumber(playback), 24);
    // The time must still be exactly 1.3 after the first frame: starting to play may not snap it
    // to a frame boundary or let the clock run on before the picture is there.
    EXPECT_DOUBLE_EQ(playback.time(), 1.3);
}

TEST_F(TimelinePlaybackTest, ASlowDevelopDropsFramesInsteadOfQueueingThem) {
    TimelinePlayback playback(main, options());
    loadAndShow(playback, {cutFrame(clip25, 0, 2)});
    std::vector<int> shown;
    // Set only after the first still is up, so `shown` begins with the frame that playing
    // publishes and not with the still.
    playback.changed = [&](TimelinePlayback::Property p) {
        if (p == TimelinePlayback::Property::image) shown.push_back(shownNumber(playback));
    };
    startPlaying(playback);
    // Held only now, when frame 0 has been published. The next 0.04 s makes frame 1 due, which
    // then stays in the executor as the one waiting job.
    render->hold();
    main.manualClock().advance(seconds(0.04));
    test::pauseFor(0.05);
    tickUntil(main, playback, [&] { return render->waiting() == 1; }, 2);
    ASSERT_EQ(render->waiting(), 1u);
    // Four frame times pass while that frame develops: each tick finds one in flight.
    for (int i = 0; i < 4; ++i) {
        main.manualClock().advance(seconds(0.04));
        test::pauseFor(0.01);
        playback.tick();
    }
    EXPECT_EQ(render->waiting(), 1u) << "one frame in flight at most";
    EXPECT_GE(playback.skippedTicks(), 4);
    render->release();
    // The clock stands at 0.04 + 4 × 0.04 = 0.2 s, which is frame 5 at 25 fps. The longest list
    // allowed is 0, 1, one waiting frame and 5, hence the limit of four below; frame 2 was
    // replaced by newer ones and may not turn up.
    ASSERT_TRUE(tickUntil(main, playback, [&] { return shownNumber(playback) == 5; }));
    // Frame 1 was in flight; of the four that fell due meanwhile at most the newest
    // waiting one is shown before the one due now: the others are dropped.
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown[1], 1);
    EXPECT_LE(shown.size(), 4u) << ::testing::PrintToString(shown);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 2), 0);
}

// The cut is 0.4 s long, so one jump of 1 s passes its end. Source time 1.4 would be frame 35,
// which lies outside the cut, so the last still is frame 34. Playing again begins at source 1.0,
// frame 25.
TEST_F(TimelinePlaybackTest, TheEndPausesWithTheLastStillShown) {
    TimelinePlayback playback(main, options());
    loadAndShow(playback, {cutFrame(clip25, 1, 1.4)});
    startPlaying(playback);
    main.manualClock().advance(seconds(1));
    ASSERT_TRUE(tickUntil(main, playback, [&] { return !playback.playing(); }));
    ASSERT_TRUE(main.runUntil([&] { return shownNumber(playback) == 34; }, seconds(3)))
        << shownNumber(playback) << " at " << playback.time() << " " << playback.issue().value_or("");
    EXPECT_DOUBLE_EQ(playback.time(), playback.duration());
    EXPECT_FALSE(playback.issue());
    // Playing at the end starts again from the beginning.
    startPlaying(playback);
    EXPECT_EQ(shownNumber(playback), 25);
}

// Covers a pause that overtakes a frame still being rendered. The frame due after 0.2 s waits in
// the held executor when the pause comes, and its late result may change neither the picture, the
// time nor the count of published frames.
TEST_F(TimelinePlaybackTest, AFrameFinishedAfterThePauseIsDropped) {
    TimelinePlayback playback(main, options());
    loadAndShow(playback, {cutFrame(clip25, 0, 2)});
    startPlaying(playback);
    const int shown = shownNumber(playback);
    const double time = playback.time();
    render->hold();
    main.manualClock().advance(seconds(0.2));
    test::pauseFor(0.05);
    tickUntil(main, playback, [&] { return render->waiting() == 1; }, 2);
    playback.togglePlayback();  // pause: the still of `time` is asked for
    render->release();
    // The condition is never true, so the main executor keeps running for the full 0.3 s. A late
    // frame gets its chance to land before the checks; without this they would pass simply because
    // nothing had arrived yet.
    main.runUntil([] { return false; }, seconds(0.3));
    EXPECT_EQ(playback.time(), time);
    EXPECT_EQ(shownNumber(playback), shown);
    EXPECT_EQ(playback.publishedFrames(), 1);
}

// Each case changes the state of the fake player and ticks once, since the tick is where the
// playback looks at it. An interruption, a failure with a sentence and one without each end
// playing and leave a sentence of their own.
TEST_F(TimelinePlaybackTest, FailuresWhilePlayingStopWithTheirSentence) {
    struct Case {
        const char* what;
        std::function<void(test::FakeClipPlayer&)> fail;
        std::string issue;
    };
    const std::vector<Case> cases = {
        {"the data broke off", [](test::FakeClipPlayer& p) { p.event = ClipPlayer::Event::interrupted; },
         "Playback stopped. Check the source files."},
        {"a clip that cannot be read",
         [](test::FakeClipPlayer& p) {
             p.statusNow = ClipPlayer::Status::failed;
             p.failureSentence = "“Rate25.mov” can’t be read.";
         },
         "“Rate25.mov” can’t be read."},
        {"a failure without a sentence", [](test::FakeClipPlayer& p) { p.statusNow = ClipPlayer::Status::failed; },
         "Cannot play the timeline."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto log = std::make_shared<test::FakeClipPlayer::Log>();
        test::FakeClipPlayer* fake = nullptr;
        TimelinePlayback::Options o = withFakePlayer(log, &fake);
        TimelinePlayback playback(main, o);
        loadAndShow(playback, {cutFrame(clip25, 0, 1)});
        playback.togglePlayback();
        ASSERT_TRUE(fake);
        EXPECT_EQ(log->plays, 1);
        c.fail(*fake);
        playback.tick();
        EXPECT_FALSE(playback.playing());
        EXPECT_EQ(playback.issue(), c.issue);

        // The failure is left by the still of the next seek, and by the next play,
        // which starts a player of its own.
        playback.seek(0.5);
        // The issue goes only when the still of 0.5 s has come, so it has to be awaited; right
        // after the seek it may still be set.
        ASSERT_TRUE(main.runUntil([&] { return !playback.issue(); }));
        playback.togglePlayback();
        // The log is shared by both fakes, so 2 means one start each. The further tick below shows
        // that the new player carries nothing over: had the failed one been used again, that tick
        // would stop the playback once more.
        EXPECT_EQ(log->plays, 2);
        EXPECT_EQ(log->seeks.back(), 0.5);
        EXPECT_TRUE(playback.playing());
        playback.tick();
        EXPECT_TRUE(playback.playing());
        EXPECT_FALSE(playback.issue());
    }
}

// A grey frame of one linear level, as the decoder hands it over.
std::shared_ptr<const FloatRGBABuffer> greyPicture(float level) {
    auto picture = std::make_shared<FloatRGBABuffer>(32, 24);
    for (int y = 0; y < picture->height(); ++y) {
        float* row = picture->row(y);
        for (int x = 0; x < picture->width(); ++x) {
            // Four floats make a pixel. Equal red, green and blue give grey, and the fourth value
            // of 1 makes the pixel opaque.
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = level;
            row[4 * x + 3] = 1;
        }
    }
    return picture;
}

int centreRed(const pixel::Bitmap& bitmap) {
    // Rows hold four bytes per pixel, so in a picture 320 wide the centre column 160 begins at
    // byte 640. The result lies in 0 … 255, which leaves −1 free to mean that there is no picture.
    return int(bitmap.row<std::uint8_t>(bitmap.height() / 2)[4 * (bitmap.width() / 2)]);
}

// The brightest colour value in rows `top` … `bottom` − 1.
int rowsPeak(const pixel::Bitmap& bitmap, int top, int bottom) {
    int peak = 0;
    for (int y = top; y < bottom; ++y) {
        const std::uint8_t* row = bitmap.row<std::uint8_t>(y);
        // Only the first three bytes of a pixel are compared. The fourth is alpha, and counting it
        // would make an opaque black bar look bright.
        for (int x = 0; x < bitmap.width(); ++x)
            for (int c = 0; c < 3; ++c) peak = std::max(peak, int(row[4 * x + c]));
    }
    return peak;
}

// Compares four runs by the red value at the centre: each level alone, both levels within one cut,
// and both levels across the cut. Blending must pull the later frame towards the earlier one in
// the third run and must leave it untouched in the fourth.
TEST_F(TimelinePlaybackTest, TheFirstFrameOfACutIsNotFilteredWithThePreviousShot) {
    // Two cuts of one clip whose source times follow each other, so only the cut
    // separates them; both ask for strong temporal denoise. The two grey levels lie
    // within the filter's threshold of each other, so frames of one blend into the other.
    constexpr float kEarlier = 0.07f, kLater = 0.05f;
    struct Handed {
        float level;
        std::size_t segment;
        double seconds;  // timeline seconds; the first cut runs 0 … 0.6 from source 0.4
    };
    // Plays the frames one by one and gives the centre's red of the last one shown.
    auto lastShown = [&](const std::vector<Handed>& frames) {
        auto log = std::make_shared<test::FakeClipPlayer::Log>();
        test::FakeClipPlayer* fake = nullptr;
        TimelinePlayback::Options o = withFakePlayer(log, &fake);
        TimelinePlayback playback(main, o);
        // Source 1.0 ends the first cut and starts the second. The frame handed over at 0.56 s
        // stands for source 0.96, frame 24, and the one at 0.60 s for frame 25, so the source
        // times alone give no reason to keep the two apart.
        Frame first = cutFrame(clip25, 0.4, 1.0), second = cutFrame(clip25, 1.0, 1.6);
        first.grade.temporalAmount = second.grade.temporalAmount = 100;
        // Loading at the time of the first handed frame makes playing start there, so that frame
        // is not behind or ahead of the playback's time.
        playback.load({first, second}, {}, {}, std::nullopt, nullptr, frames.front().seconds);
        EXPECT_TRUE(main.runUntil([&] { return playback.image().has_value(); }));
        playback.togglePlayback();
        EXPECT_TRUE(fake);
        if (!fake) return -1;
        for (const Handed& f : frames) {
            const int before = playback.publishedFrames();
            fake->now = f.seconds;
            fake->frame = ClipFrame{greyPicture(f.level), f.seconds, f.segment, 0};
            // Each frame has to be published before the next is handed over. Otherwise the newer
            // one would replace it in the fake, and the filter would never see the frame before.
            EXPECT_TRUE(tickUntil(main, playback, [&] { return playback.publishedFrames() > before; }));
        }
        EXPECT_FALSE(playback.issue()) << playback.issue().value_or("");
        return playback.image() ? centreRed(*playback.image()) : -1;
    };
    const int alone = lastShown({{kLater, 0, 0.48}});
    const int earlier = lastShown({{kEarlier, 0, 0.48}});
    // Guards the two comparisons that follow: if both levels showed almost the same value, a blend
    // could not be told from no blend. It stops the test here, since the later results would mean
    // nothing.
    ASSERT_GT(earlier - alone, 5) << "the two levels show apart";
    const int withinTheCut = lastShown({{kEarlier, 0, 0.48}, {kEarlier, 0, 0.52}, {kLater, 0, 0.56}});
    EXPECT_GT(withinTheCut - alone, 3) << "within a cut the frames before are blended in";
    const int afterTheCut = lastShown({{kEarlier, 0, 0.52}, {kEarlier, 0, 0.56}, {kLater, 1, 0.60}});
    EXPECT_EQ(afterTheCut, alone) << "the next cut's first frame has no neighbours";
}

TEST_F(TimelinePlaybackTest, AFrameThatCannotBeRenderedStopsNamingItsFile) {
    auto log = std::make_shared<test::FakeClipPlayer::Log>();
    test::FakeClipPlayer* fake = nullptr;
    TimelinePlayback::Options o = withFakePlayer(log, &fake);
    TimelinePlayback playback(main, o);
    // The second cut starts at 1 s, so the frame handed over at 1.2 s with segment 1 belongs to
    // Rate30.mov. The sentence must name that file and not the first one.
    loadAndShow(playback, {cutFrame(clip25, 0, 1), cutFrame(clip30, 0, 1)});
    playback.togglePlayback();
    ASSERT_TRUE(fake);
    // A frame of the second cut with no pixels: nothing can be drawn from it.
    fake->now = 1.2;
    fake->frame = ClipFrame{std::make_shared<FloatRGBABuffer>(), 1.2, 1, 0.2};
    ASSERT_TRUE(tickUntil(main, playback, [&] { return playback.issue().has_value(); }));
    EXPECT_EQ(playback.issue(), "Cannot render Rate30.mov.");
    EXPECT_FALSE(playback.playing());
    // The first still was shown, but it does not count: the number starts from 0 at the toggle and
    // the broken frame never gets through.
    EXPECT_EQ(playback.publishedFrames(), 0);
}

TEST_F(TimelinePlaybackTest, TransportEdgeCases) {
    auto log = std::make_shared<test::FakeClipPlayer::Log>();
    TimelinePlayback::Options o = withFakePlayer(log);
    TimelinePlayback playback(main, o);
    loadAndShow(playback, {cutFrame(clip25, 0, 1), cutFrame(clip30, 0, 1)});
    const double duration = playback.duration();
    ASSERT_DOUBLE_EQ(duration, 2);

    struct Seek {
        double to;
        double expected;
    };
    // Seeks are clamped to 0 … 2 s. A time that is not finite goes to 0, and this includes
    // positive infinity, which does not become the end.
    for (const Seek& s : std::vector<Seek>{{-3, 0}, {NAN, 0}, {INFINITY, 0}, {9, 2}, {1.25, 1.25}}) {
        playback.seek(s.to);
        EXPECT_EQ(playback.time(), s.expected) << s.to;
    }
    // Seeking while playing stops first.
    playback.togglePlayback();
    ASSERT_TRUE(playback.playing());
    playback.seek(0.5);
    EXPECT_FALSE(playback.playing());

    struct Start {
        double time;
        double from;
    };
    // Near the end, play either goes on or starts over. From 5 µs before the end it begins at 0;
    // from 100 µs before it plays the short rest. The limit lies between the two.
    for (const Start& s : std::vector<Start>{{duration - 0.000005, 0}, {duration - 0.0001, duration - 0.0001}}) {
        playback.seek(s.time);
        playback.togglePlayback();
        ASSERT_FALSE(log->seeks.empty());
        EXPECT_DOUBLE_EQ(log->seeks.back(), s.from) << s.time;
        // Stops again, so that the toggle of the next round is a start and not a pause.
        playback.togglePlayback();
    }
    // A master of 1.5 is ignored.
    const auto before = playback.program()->audioMix;
    TimelineMix loud;
    loud.levels = {TimelineLevel{}, TimelineLevel{}};
    loud.master = 1.5;
    playback.updateMix(loud);
    EXPECT_EQ(playback.program()->audioMix, before);
}

// With `prepare` held, the program cannot arrive. Playing is reported as true from the toggle on
// while the player has not been started, and the start follows by itself once the build comes
// through.
TEST_F(TimelinePlaybackTest, PlayWhileBuildingStartsWhenTheProgramArrives) {
    auto prepare = std::make_shared<test::HeldExecutor>();
    prepare->hold();
    auto log = std::make_shared<test::FakeClipPlayer::Log>();
    TimelinePlayback::Options o = withFakePlayer(log);
    o.prepare = prepare;
    TimelinePlayback playback(main, o);
    playback.load({cutFrame(clip25, 0, 1)}, {}, {}, std::nullopt, nullptr, 0);
    EXPECT_TRUE(playback.preparing());
    playback.togglePlayback();
    EXPECT_TRUE(playback.playing());
    EXPECT_EQ(log->plays, 0);
    prepare->release();
    ASSERT_TRUE(main.runUntil([&] { return log->plays == 1; }));
    EXPECT_TRUE(playback.playing());

    // A failing build: playing turns false with the build's sentence.
    prepare->hold();
    // The clip is 2 s long, so a cut to 5 s makes the build fail. Load has ended the playback of
    // the first part by now; if it had not, the next toggle would pause and the check after it
    // would fail.
    playback.load({cutFrame(clip25, 0, 5)}, {}, {}, std::nullopt, nullptr, 0);
    playback.togglePlayback();
    EXPECT_TRUE(playback.playing());
    prepare->release();
    ASSERT_TRUE(main.runUntil([&] { return playback.issue().has_value(); }));
    EXPECT_FALSE(playback.playing());
    EXPECT_EQ(playback.issue(), "Check the in and out points of Rate25.mov.");
}

TEST_F(TimelinePlaybackTest, AMixChangedTwiceDuringTheBuildIsAppliedOnceWithTheSecond) {
    test::ClipOptions loud = test::numberedClip(25, 25);
    // The clip needs an audio track, for the mix of a program is built from the sounds in it.
    loud.audioTracks = 1;
    const Url sounding = test::writeClip(*folder, "Sounding.mov", loud);
    auto prepare = std::make_shared<test::HeldExecutor>();
    prepare->hold();
    TimelinePlayback::Options o = options();
    o.prepare = prepare;
    TimelinePlayback playback(main, o);
    playback.load({cutFrame(sounding, 0, 1)}, {}, TimelineMix{{TimelineLevel{}}, {}, 1}, std::nullopt, nullptr, 0);
    TimelineMix first{{TimelineLevel{0.5, 0, 0}}, {}, 1};
    TimelineMix second{{TimelineLevel{0.25, 0, 0}}, {}, 0.5};
    playback.updateMix(first);
    playback.updateMix(second);
    prepare->release();
    ASSERT_TRUE(main.runUntil([&] { return playback.hasProgram(); }));
    EXPECT_EQ(playback.program()->audioMix, playback.program()->mix.audioMix(second));
    // Shows that the comparison above can tell the mixes apart. If both gave the same result for
    // this clip, it would pass whichever of them had been applied.
    EXPECT_NE(playback.program()->audioMix, playback.program()->mix.audioMix(first));
}

TEST_F(TimelinePlaybackTest, EmptyAndBrokenLoads) {
    TimelinePlayback playback(main, options());
    // An empty list is no failure: no picture, no issue and nothing being prepared. The requested
    // time of 3 s falls back to 0, as there is no timeline to stand on.
    playback.load({}, {}, {}, std::nullopt, nullptr, 3);
    main.runPending();
    EXPECT_FALSE(playback.image());
    EXPECT_EQ(playback.time(), 0);
    EXPECT_FALSE(playback.issue());
    EXPECT_FALSE(playback.preparing());

    // A clip that vanished names itself; once it is back, loading again recovers.
    const std::string path = folder->pathOf("Vanishing.mov");
    test::writeSyntheticClip(path, test::numberedClip(25, 25));
    std::filesystem::rename(path, path + ".away");
    playback.load({cutFrame(Url::fromFilePath(path), 0, 1)}, {}, {}, std::nullopt, nullptr, 0);
    ASSERT_TRUE(main.runUntil([&] { return playback.issue().has_value(); }));
    EXPECT_NE(playback.issue()->find("Vanishing.mov"), std::string::npos) << *playback.issue();
    std::filesystem::rename(path + ".away", path);
    // loadAndShow fails on any issue, so this load must also have dropped the sentence left by the
    // vanished clip.
    loadAndShow(playback, {cutFrame(Url::fromFilePath(path), 0, 1)});
    EXPECT_EQ(shownNumber(playback), 0);

    // A playlist renamed .mov is refused, naming the file.
    const Url playlist = folder->write("Playlist.mov", std::string_view("#EXTM3U\n#EXTINF:1,\nRate25.mov\n"));
    playback.load({cutFrame(playlist, 0, 1)}, {}, {}, std::nullopt, nullptr, 0);
    ASSERT_TRUE(main.runUntil([&] { return playback.issue().has_value(); }));
    EXPECT_NE(playback.issue()->find("Playlist.mov"), std::string::npos) << *playback.issue();
}

TEST_F(TimelinePlaybackTest, LayerStreamsOpenBeforeThePicturesRunAndAPauseCancelsTheWait) {
    auto log = std::make_shared<test::FakeClipPlayer::Log>();
    TimelinePlayback::Options o = withFakePlayer(log);
    TimelinePlan plan;
    plan.size = {320, 240};
    for (const Url& clip : {clip25, clip30}) {
        VideoLayer layer;
        // Both layers begin at timeline 0 and last 1 s, so two samples are needed for the very
        // first picture. That makes play open the layer streams first and start the player only
        // afterwards. Each layer's clip also has its record in `plan.frames`.
        layer.source = clip;
        layer.end = 1;
        layer.motion.pose.scale = 0.3;
        plan.canvas.layers.push_back(layer);
        plan.frames[clip] = cutFrame(clip, 0, 1);
    }
    TimelinePlayback playback(main, o);
    loadAndShow(playback, {cutFrame(clip25, 1, 2)}, 0, plan);
    playback.togglePlayback();
    EXPECT_TRUE(playback.playing());
    EXPECT_EQ(log->plays, 0) << "two layer samples are due at the start";
    ASSERT_TRUE(main.runUntil([&] { return log->plays == 1; }));

    // Pauses the running playback, starts it anew and pauses it again before the streams are open.
    // The wait below gives that opening time to finish, and the player must still have been
    // started only once.
    playback.togglePlayback();
    playback.togglePlayback();
    playback.togglePlayback();  // paused while the streams open
    main.runUntil([] { return false; }, seconds(0.5));
    EXPECT_EQ(log->plays, 1) << "nothing started";
    EXPECT_FALSE(playback.playing());
}

TEST_F(TimelinePlaybackTest, ACanvasWithBarsAndOneLayerPlaysAgainAfterAStop) {
    // One layer sample at most is due at the start, so the pictures start at once,
    // without opening the layer streams first.
    TimelinePlan plan;
    plan.size = {320, 240};
    plan.cutCount = 1;
    plan.canvas.bars = 0.1;
    VideoLayer layer;
    layer.source = clip30;
    // The layer shows source 1 … 1.5 s during the first 0.5 s of the timeline. A round moves on by
    // 10 × 0.04 = 0.4 s and the second goes on where the first paused, so the end of the layer is
    // passed during the second round.
    layer.offset = 1;
    layer.end = 0.5;
    layer.motion.pose.scale = 0.3;
    plan.canvas.layers.push_back(layer);
    plan.frames[clip30] = cutFrame(clip30, 0, 1);
    TimelinePlayback playback(main, options());
    loadAndShow(playback, {cutFrame(clip25, 0, 2)}, 0, plan);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        startPlaying(playback);
        const double from = playback.time();
        for (int step = 0; step < 10; ++step) {
            main.manualClock().advance(seconds(0.04));
            const int before = playback.publishedFrames();
            tickUntil(main, playback, [&] { return playback.publishedFrames() > before; }, 2);
        }
        // Half of the ten steps is enough, for both the count and the time, so a few dropped
        // frames do not fail the test.
        EXPECT_GE(playback.publishedFrames(), 5);
        EXPECT_GT(playback.time(), from + 0.2);
        ASSERT_TRUE(playback.image());
        // The bars cover the top tenth of the 320 × 240 canvas; the picture shows below them.
        const pixel::Bitmap& shown = *playback.image();
        EXPECT_EQ(shown.height(), 240);
        // A bar of 0.1 takes 24 of the 240 rows, at the top and again at the bottom from row 216.
        // Values below 3 pass as black, and the rows between must hold something clearly bright.
        EXPECT_LT(rowsPeak(shown, 0, 24), 3);
        EXPECT_LT(rowsPeak(shown, 216, 240), 3);
        EXPECT_GT(rowsPeak(shown, 24, 216), 100);
        playback.togglePlayback();  // pause: the next round starts a new playback
        EXPECT_FALSE(playback.playing());
    }
}

// The second scrub comes while the still for 0.4 s, frame 10, is on its way. That one may appear
// in between, but the last position has to win: 0.8 / 0.04 is frame 20. Scrubbing lasts on after
// the still has arrived.
TEST_F(TimelinePlaybackTest, ALateScrubStillIsShownInTheSameCutAndAskedAgain) {
    TimelinePlayback playback(main, options());
    loadAndShow(playback, {cutFrame(clip25, 0, 2)});
    playback.scrub(0.4);
    playback.scrub(0.8);  // the request for 0.4 is still out
    ASSERT_TRUE(main.runUntil([&] { return shownNumber(playback) == 20; }));
    EXPECT_TRUE(playback.scrubbing());
    EXPECT_DOUBLE_EQ(playback.time(), 0.8);
}

TEST_F(TimelinePlaybackTest, DroppingThePlayerWaitsForTheBuildOnItsWay) {
    auto prepare = std::make_shared<test::GatedExecutor>();
    // Holds back what the build thread posts to the main executor. This fixes the narrow moment in
    // which the build has finished but its report has not yet been taken in.
    main.holdPostsFrom(test::threadOf(*prepare));
    TimelinePlayback::Options o = options();
    o.prepare = prepare;
    auto playback = std::make_unique<TimelinePlayback>(main, o);
    playback->load({cutFrame(clip25, 0, 1)}, {}, {}, std::nullopt, nullptr, 0);
    ASSERT_TRUE(main.waitForHeldPost()) << "the build reports back";
    // The playback is destroyed in just that moment, and destroying it has to wait for the report.
    // The report runs only afterwards, so it must not reach into the destroyed object.
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { playback.reset(); }));
    main.runPending();  // the report finds no player
}

}  // namespace
}  // namespace kelmo
