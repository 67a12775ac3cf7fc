/*
 * Builds a TimelineProgram from cuts, mute flags and a mix, and checks what comes out. The tests
 * cover which trims are refused and with which sentence, how the shots line up on the timeline,
 * how often each file is opened, and which shot belongs to a time. One test plays the finished mix
 * into a buffer and measures its levels, which ties the program's lanes to the sound actually
 * heard. Building runs on the calling thread, so a failure arrives as an exception at the call.
 */
#include "timeline/player/TimelineProgram.h"

#include "platform/core/Problem.h"
#include "support/SyntheticSound.h"
#include "timeline/player/PlayerSound.h"
#include "timeline/player/PlayerFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kelmo {
namespace {

using test::cutFrame;

// The files are written once and shared by the tests: a 1 s clip at 25 fps, a 2 s clip at 30 fps
// and a sound file without any picture. Tests that move files away or need a sound track write
// their own, so the shared ones stay in place.
class TimelineProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::ScratchFolder();
        clip = test::writeClip(*folder, "A.mov", test::numberedClip(25, 25));  // 1 s
        single = test::writeClip(*folder, "One.mov", test::numberedClip(60, 30));  // 2 s at 30 fps
        test::writeSound(folder->pathOf("Voice.m4a"), test::SoundFormat::m4a, {{std::vector<float>(96000, 0.1f), 2}});
        audioOnly = Url::fromFilePath(folder->pathOf("Voice.m4a"));
    }
    static void TearDownTestSuite() { delete folder; }
    static inline test::ScratchFolder* folder = nullptr;
    static inline Url clip, single, audioOnly;
};

// Gives the sentence of a failed build, or nothing when it went through. A Problem without a
// message becomes "(none)", so that it is not mistaken for success. Other exceptions are not
// caught and fail the test.
std::optional<std::string> failureOf(const std::function<void()>& build) {
    try {
        build();
    } catch (const Problem& problem) {
        return problem.message().value_or("(none)");
    }
    return std::nullopt;
}

TEST_F(TimelineProgramTest, BuildRefusesWhatCannotPlayAndAcceptsTheEdges) {
    // Read from the file and not assumed to be 1 s, because the cases below lie only 0.00005 s and
    // 0.0002 s past the end.
    const double duration = MediaAsset::open(clip).duration().seconds();
    Frame untrimmed;
    untrimmed.url = clip;
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        std::optional<std::string> failure;
    };
    // The cases sit close on both sides of two limits. A cut of 0.5 µs is too short while one of 1
    // µs passes, and an end may lie 50 µs past the media but not 200 µs. The other cases are a
    // missing trim, a start that is negative or not before the end, an end that is no number, and
    // a file without video.
    const std::vector<Case> cases = {
        {"an empty list", {}, "Add a clip to preview the timeline."},
        {"a cut of 1/2,000,000 s", {cutFrame(clip, 0, 1.0 / 2000000)}, "Keep at least one frame in A.mov."},
        {"a cut of 1/1,000,000 s", {cutFrame(clip, 0, 1.0 / 1000000)}, std::nullopt},
        {"an end 0.00005 s past the media", {cutFrame(clip, 0.5, duration + 0.00005)}, std::nullopt},
        {"an end 0.0002 s past the media", {cutFrame(clip, 0.5, duration + 0.0002)}, "Check the in and out points of A.mov."},
        {"no trim", {untrimmed}, "Check the in and out points of A.mov."},
        {"a negative start", {cutFrame(clip, -0.1, 0.5)}, "Check the in and out points of A.mov."},
        {"a start not before its end", {cutFrame(clip, 0.5, 0.5)}, "Check the in and out points of A.mov."},
        {"a non-finite end", {cutFrame(clip, 0, NAN)}, "Check the in and out points of A.mov."},
        {"an audio-only file", {cutFrame(audioOnly, 0, 1)}, "No video track in Voice.m4a."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf([&] { TimelineProgram::build(c.frames, {}, {}); }), c.failure);
    }
}

TEST_F(TimelineProgramTest, ShotsAreContiguousOnWholeTicksAndOneFileOpensOnce) {
    test::CountingOpener counter;
    const TimelineProgram program = TimelineProgram::build(
        {cutFrame(clip, 0.2, 0.5), cutFrame(clip, 0.0, 1.0 / 3), cutFrame(single, 0, 0.04)}, {true}, {},
        CancellationToken::none(), counter.opener());
    ASSERT_EQ(program.shots.size(), 3u);
    EXPECT_EQ(counter.count("A.mov"), 1);
    EXPECT_EQ(counter.count("One.mov"), 1);
    EXPECT_EQ(program.shots[0].start, 0);
    for (std::size_t i = 0; i + 1 < program.shots.size(); ++i) {
        // Compared exactly and not within a tolerance: the end of a shot and the start of the next
        // are the same number, so no time falls into a gap or into two shots.
        EXPECT_EQ(program.shots[i].end, program.shots[i + 1].start);
        EXPECT_EQ(program.shots[i].endTick, program.shots[i + 1].startTick);
    }
    // There are 600,000 ticks to a second. The first cut lasts 0.5 − 0.2 = 0.3 s, which is 180,000
    // ticks, and the second 1/3 s, which is exactly 200,000.
    EXPECT_EQ(program.shots[1].startTick, 180000);
    EXPECT_EQ(program.shots[1].endTick, 180000 + 200000);
    EXPECT_DOUBLE_EQ(program.shots[0].interval, 1.0 / 25);
    EXPECT_DOUBLE_EQ(program.shots[2].interval, 1.0 / 30);
    // The interval is the track's frame duration, which a rate of 0 makes 1/30 s.
    MediaTrack unrated;
    unrated.nominalFrameRate = 0;
    EXPECT_DOUBLE_EQ(unrated.frameDurationSeconds(), 1.0 / 30);
    EXPECT_DOUBLE_EQ(program.shots[0].sourceStart, 0.2);
    EXPECT_NEAR(program.duration(), 0.3 + 1.0 / 3 + 0.04, 1e-12);
}

// The mute list has one entry for two cuts. A cut beyond the end of the list counts as heard, so
// exactly one region remains.
TEST_F(TimelineProgramTest, ShortMuteListsLeaveTheOtherCutsHeard) {
    test::ClipOptions loud = test::numberedClip(25, 25);
    loud.audioTracks = 1;
    const Url withSound = test::writeClip(*folder, "Loud.mov", loud);
    const TimelineProgram program =
        TimelineProgram::build({cutFrame(withSound, 0, 0.5), cutFrame(withSound, 0.5, 1)}, {true}, {});
    // The muted first cut gets no lane region; the second is heard.
    std::size_t regions = 0;
    for (const auto& lane : program.mix.lanes) regions += lane.regions.size();
    EXPECT_EQ(regions, 1u);
    ASSERT_TRUE(program.audioMix);
}

TEST_F(TimelineProgramTest, ASoundOfACutsClipAndTheSoundsPlayFromTheFilesOpenedOnce) {
    test::ClipOptions loud = test::numberedClip(50, 25);  // 2 s with a 440 Hz tone
    loud.audioTracks = 1;
    const Url shared = test::writeClip(*folder, "Shared.mov", loud);
    test::writeSound(folder->pathOf("Over.m4a"), test::SoundFormat::m4a, {{std::vector<float>(2 * 96000, 0.2f), 2}});
    const Url over = Url::fromFilePath(folder->pathOf("Over.m4a"));
    // Each clip moves away the moment it has been opened: a second open by its
    // name would fail.
    test::CountingOpener counter;
    // Takes the place of the normal opener and passes through the counter, so an open is counted
    // before the file is renamed. The asset that was opened stays usable; only the path stops
    // leading to it.
    const TimelineProgram::Opener opener = [&](const Url& url, const CancellationToken& cancel) {
        MediaAsset asset = counter.opener()(url, cancel);
        std::filesystem::rename(url.path(), url.path() + ".moved");
        return asset;
    };
    // For a sound, `start` and `end` cut the source and `offset` places it on the timeline. This
    // one lays source 1 … 2 s over timeline 0 … 1 s. A shift of 1 s is 440 whole waves of the
    // tone, so it meets the cut's own sound in phase and the two add up.
    TimelineSound again;  // the cut's own clip as a sound, under the cut
    again.source = shared;
    again.start = 1;
    again.end = 2;
    TimelineSound voice;
    voice.source = over;
    voice.offset = 0.5;
    voice.end = 1;
    const TimelineMix mix{{}, {again, voice}, 1};
    const TimelineProgram program =
        TimelineProgram::build({cutFrame(shared, 0, 2)}, {}, mix, CancellationToken::none(), opener);
    EXPECT_EQ(counter.count("Shared.mov"), 1);
    ASSERT_EQ(program.assets.size(), 2u);
    // The sound and the cut name the same path, so they must share one open file and not merely
    // two equal ones.
    EXPECT_EQ(program.assets.at(shared.path()).file(), program.shots[0].asset.file());
    ASSERT_EQ(program.mix.lanes.size(), 3u);
    ASSERT_TRUE(program.audioMix);
    std::filesystem::rename(over.path(), over.path() + ".moved");

    // Playing reads the program's files as they are.
    MixSwitch ramps(*program.audioMix);
    // Reading begins only after playMix has returned, so the feed has to hold the whole mix: 2 s
    // at 48,000 frames a second.
    AudioFeed feed(2 * 48000);
    playMix(program.composition, ramps, 0, 2, feed, CancellationToken::none(), program.assets);
    std::vector<float> heard(2 * 96000);
    ASSERT_EQ(feed.read(heard.data(), 96000), 96000u);
    // The 0.25 tone of the cut, the same tone in phase from the sound over 0–1 s, and
    // the voice's steady 0.2 over 0.5–1.5 s.
    const auto peak = [&](double from, double to) {
        float m = 0;
        for (auto i = std::size_t(from * 48000); i < std::size_t(to * 48000); ++i) m = std::max(m, heard[2 * i]);
        return m;
    };
    // The windows stay 0.1 s clear of the changes at 0.5, 1 and 1.5 s. The sums are 0.25 + 0.25 =
    // 0.5 for the two tones, 0.7 with the voice added, 0.25 + 0.2 = 0.45 once the second tone has
    // ended, and 0.25 for the cut alone.
    EXPECT_NEAR(peak(0.1, 0.4), 0.5, 0.02);
    EXPECT_NEAR(peak(0.6, 0.9), 0.7, 0.02);
    EXPECT_NEAR(peak(1.1, 1.4), 0.45, 0.02);
    EXPECT_NEAR(peak(1.6, 1.9), 0.25, 0.02);
}

TEST_F(TimelineProgramTest, ShotIndexFindsTheShotOfATime) {
    const TimelineProgram program = TimelineProgram::build(
        {cutFrame(single, 0, 1.5), cutFrame(single, 0, 2), cutFrame(single, 1, 1.25)}, {}, {});
    ASSERT_EQ(program.shots.size(), 3u);
    EXPECT_EQ(program.shots[1].start, 1.5);
    EXPECT_EQ(program.shots[2].start, 3.5);
    EXPECT_EQ(program.shots[2].end, 3.75);
    // A boundary belongs to the later shot, so 1.5 gives index 1. Times before the start give the
    // first shot and times at or past the end give the last, so the result can always be used as
    // an index into a list that is not empty.
    const std::vector<std::pair<double, std::size_t>> cases = {{-1, 0}, {1.49, 0}, {1.5, 1}, {3.75, 2}, {10, 2}};
    for (const auto& [time, index] : cases) EXPECT_EQ(TimelineProgram::shotIndex(program.shots, time), index) << time;
    EXPECT_EQ(TimelineProgram::shotIndex({program.shots[0]}, 5), 0u);
}

// The token is cancelled before the build begins. The build must end with Cancelled and not with a
// Problem, so that a caller can tell a stop that was asked for from a failure.
TEST_F(TimelineProgramTest, ACancelledBuildStops) {
    CancellationToken cancel;
    cancel.cancel();
    EXPECT_THROW(TimelineProgram::build({cutFrame(clip, 0, 0.5)}, {}, {}, cancel), Cancelled);
}

}  // namespace
}  // namespace kelmo
