// The export driver: the request checks in their order, opening the cuts, the
// output size, and the staged write with its exclusive move.
#include "platform/core/Problem.h"
#include "platform/files/ExclusiveRename.h"
#include "timeline/export/ExportFixtures.h"
#include "timeline/export/TimelineShot.h"
#include "support/SyntheticSound.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kelmo {
namespace {

using namespace test;

// Each test starts with a scratch folder holding only a.mov, one second of 10 frames at 64 by 48.
// Tests count the folder's entries at the end to show that no staged or partial file stays behind.
class TimelineExportDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClipOptions o;
        o.width = 64;
        o.height = 48;
        o.frames = 10;
        o.rateNum = 10;
        writeSyntheticClip(folder.pathOf("a.mov"), o);
        clip = folder.urlOf("a.mov");
    }
    // Returns only the sentence, which is empty for a finished export and for a cancelled one
    // alike. Tests that care about cancellation therefore call the exporter themselves and look at
    // the result.
    std::string run(const TimelineExportRequest& request, const TimelineExportHooks& hooks = {},
                    const CancellationToken& cancel = CancellationToken()) {
        return TimelineExporter::run(request, progress, cancel, hooks).problem;
    }
    ScratchFolder folder;
    Url clip;
    std::vector<double> reported;
    // Captures the fixture itself, so the reports of every run in one test gather in the same
    // vector until it is cleared.
    std::function<void(double)> progress = [this](double p) { reported.push_back(p); };
};

TEST_F(TimelineExportDriverTest, RequestChecksSpeakInTheirOrder) {
    const Url out = folder.urlOf("out.mov");
    TimelineExportRequest noCuts = requestOf({}, out);
    TimelineExportRequest mutedCount = requestOf({cutOf(clip, 0, 1)}, out);
    mutedCount.muted.push_back(true);
    TimelineExportRequest badMix = requestOf({cutOf(clip, 0, 1)}, out);
    // The master level has an upper bound below 2, and going over it is answered like a malformed
    // timeline.
    badMix.mix.master = 2;
    TimelineExportRequest levels = requestOf({cutOf(clip, 0, 1)}, out);
    // Two levels for a single cut: the mix must have as many levels as there are cuts.
    levels.mix.levels.resize(2);
    TimelineExportRequest plan = requestOf({cutOf(clip, 0, 1)}, out);
    plan.plan = TimelinePlan{};
    // The plan says two cuts while the request has one, which counts as a canvas problem and not
    // as a timeline problem.
    plan.plan->cutCount = 2;
    TimelineExportRequest motion = requestOf({cutOf(clip, 0, 1)}, out);
    motion.plan = TimelinePlan{};
    motion.plan->cutCount = 1;
    // Motions are keyed by the cut's index from 0, so with a single cut the key 1 points past the
    // end.
    motion.plan->motions[1] = ClipMotion{};
    TimelineExportRequest m4v = requestOf({cutOf(clip, 0, 1)}, folder.urlOf("out.m4v"));
    TimelineExportRequest small = requestOf({cutOf(clip, 0, 1)}, out);
    // 127 and 16385 lie one outside the accepted range on either side; the limits themselves pass
    // in LongEdgesOf128And16384Pass.
    small.longEdge = 127;
    TimelineExportRequest large = requestOf({cutOf(clip, 0, 1)}, out);
    large.longEdge = 16385;
    // Both a bad canvas and a bad container: the canvas speaks first.
    TimelineExportRequest both = plan;
    both.destination = folder.urlOf("out.avi");
    // Any file at the destination is enough to refuse the export; its content is never looked at
    // as a movie.
    folder.write("taken.mov", "x");
    TimelineExportRequest taken = requestOf({cutOf(clip, 0, 1)}, folder.urlOf("taken.mov"));
    TimelineExportRequest noTrim = requestOf({cutOf(clip, 0, 1)}, out);
    noTrim.frames[0].trim.reset();
    TimelineExportRequest lut = requestOf({cutOf(clip, 0, 1)}, out);
    // A look is named but no LUT for it exists, so the cut cannot be graded as asked.
    lut.frames[0].grade.look = "Winter";
    // The clip is one second long, so this end lies 10 ms beyond it.
    TimelineExportRequest lateEnd = requestOf({cutOf(clip, 0, 1.01)}, out);
    // At 10 frames a second one frame lasts 0.1 s. This cut keeps 0.05 s, half a frame, although
    // it lies inside the clip.
    TimelineExportRequest tooShort = requestOf({cutOf(clip, 0.5, 0.55)}, out);

    const struct {
        const TimelineExportRequest* request;
        std::string sentence;
    } cases[] = {
        {&noCuts, TimelineExporter::kTimelineMessage},
        {&mutedCount, TimelineExporter::kTimelineMessage},
        {&badMix, TimelineExporter::kTimelineMessage},
        {&levels, TimelineExporter::kTimelineMessage},
        {&plan, TimelineExporter::kCanvasMessage},
        {&motion, TimelineExporter::kCanvasMessage},
        {&both, TimelineExporter::kCanvasMessage},
        {&m4v, TimelineExporter::kContainerMessage},
        {&small, TimelineExporter::kLongEdgeMessage},
        {&large, TimelineExporter::kLongEdgeMessage},
        {&taken, TimelineExporter::kExistsMessage},
        {&noTrim, "Select a video range for a.mov."},
        {&lut, "A LUT for a.mov is missing. Restore or replace it before exporting."},
        {&lateEnd, "Check the duration and trim points of a.mov."},
        {&tooShort, "Keep at least one frame in a.mov."},
    };
    for (const auto& c : cases) {
        reported.clear();
        EXPECT_EQ(run(*c.request), c.sentence);
    }
    // Nothing was written by any of them.
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u);
}

TEST_F(TimelineExportDriverTest, UpperCaseMOVIsAcceptedAndTheMovieLandsWithProgressToOne) {
    TimelineExportRequest request = requestOf({cutOf(clip, 0, 1)}, folder.urlOf("OUT.MOV"));
    std::string staged;
    TimelineExportHooks hooks;
    // The hook is told the staged file's path once the movie is written and before it is moved to
    // the destination.
    hooks.written = [&](const std::string& path) { staged = path; };
    const TimelineExportResult result = TimelineExporter::run(request, progress, CancellationToken(), hooks);
    ASSERT_TRUE(result) << result.problem;
    // The movie is staged under a hidden folder whose name starts with .kelmo-, always as
    // timeline.mov whatever the destination is called.
    EXPECT_NE(staged.find("/.kelmo-"), std::string::npos);
    EXPECT_EQ(staged.substr(staged.rfind('/') + 1), "timeline.mov");
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u);  // a.mov and OUT.MOV, no staging folder
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 1);
    // The first report is 0 and the last is 1; the ones between stay at or below 0.98, leaving the
    // rest for the work after the frames. They are at least 0.005 apart, so there can be no more
    // than 196 of them. The 1e-12 absorbs rounding in the subtraction, and the loop stops short of
    // the last report, which has no such limit.
    for (std::size_t i = 1; i + 1 < reported.size(); ++i) {
        EXPECT_LE(reported[i], 0.98);
        EXPECT_GE(reported[i] - reported[i - 1], 0.005 - 1e-12);
    }
}

TEST_F(TimelineExportDriverTest, LongEdgesOf128And16384Pass) {
    for (int edge : {128, 16384}) {
        // 0.3 s is three frames, which keeps the encode short at the larger edge.
        TimelineExportRequest request = requestOf({cutOf(clip, 0, 0.3)}, folder.urlOf("e" + std::to_string(edge) + ".mp4"));
        request.longEdge = edge;
        EXPECT_EQ(run(request), "") << edge;
    }
}

TEST_F(TimelineExportDriverTest, AFileMadeAtTheDestinationMidExportStaysAndTheExportFails) {
    TimelineExportRequest request = requestOf({cutOf(clip, 0, 0.5)}, folder.urlOf("race.mov"));
    TimelineExportHooks hooks;
    // The file appears after the check for an existing destination has passed and before the move.
    // Only a move that refuses to replace can notice it, and the sentence is the collision one,
    // not the one the early check gives.
    hooks.written = [&](const std::string&) { folder.write("race.mov", "someone else's"); };
    EXPECT_EQ(run(request, hooks), TimelineExporter::kCollisionMessage);
    std::ifstream kept(folder.pathOf("race.mov"));
    std::string text((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(text, "someone else's");
    // a.mov and the other file; the staged movie has been removed although the move failed.
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u);
}

TEST_F(TimelineExportDriverTest, ASoundThatCannotBeDecodedSaysSoAndLeavesNothing) {
    test::writeDamagedM4A(folder.pathOf("song.m4a"));
    TimelineExportRequest request = requestOf({cutOf(clip, 0, 1)}, folder.urlOf("out.mov"));
    TimelineSound sound;
    sound.source = folder.urlOf("song.m4a");
    sound.end = 1;
    request.mix.sounds.push_back(sound);
    // One level for the one cut, or the request would be refused as a malformed timeline before
    // the sound is opened.
    request.mix.levels.resize(1);
    EXPECT_EQ(run(request), "Couldn’t read audio from the timeline.");
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u);  // a.mov and song.m4a
}

// At namespace scope because the plain function below cannot capture a test's local variable; the
// test sets it back to 0 before its run.
int linkCalls = 0;
int renameRefused(int from, const std::string& a, int to, const std::string& b) {
    // A file system without the exclusive rename (EINVAL) gets a link and an unlink.
    ++linkCalls;
    // The hook takes the place of the whole move, so the exporter receives exactly what the link
    // and unlink report.
    return linkExclusively(from, a, to, b);
}

TEST_F(TimelineExportDriverTest, WithoutTheExclusiveRenameTheMoveLinksAndUnlinks) {
    TimelineExportRequest request = requestOf({cutOf(clip, 0, 0.5)}, folder.urlOf("linked.mov"));
    TimelineExportHooks hooks;
    hooks.move = renameRefused;
    linkCalls = 0;
    EXPECT_EQ(run(request, hooks), "");
    EXPECT_EQ(linkCalls, 1);
    struct stat info {};
    ASSERT_EQ(::stat(folder.pathOf("linked.mov").c_str(), &info), 0);
    // After the link the movie has two names for a moment. A count of 1 shows that the staged name
    // was removed and only linked.mov is left.
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u);
}

TEST_F(TimelineExportDriverTest, ACancelAtAnyStageLeavesNothing) {
    // Cancelled before the checks, while frames are written, and after writing
    // before the move.
    for (int stage = 0; stage < 3; ++stage) {
        // Every stage needs a new token, because a cancelled one would stop the next run before it
        // began.
        CancellationToken cancel;
        TimelineExportRequest request = requestOf({cutOf(clip, 0, 1)}, folder.urlOf("c.mov"));
        TimelineExportHooks hooks;
        std::function<void(double)> watch = [&](double p) {
            // Reports strictly between 0 and 1 come while the movie is being written; the first 0
            // and the final 1 would cancel too early or too late.
            if (stage == 1 && p > 0 && p < 1) cancel.cancel();
        };
        if (stage == 0) cancel.cancel();
        // Here the movie is complete and still staged, so a cancellation must be checked once more
        // before the move.
        if (stage == 2) hooks.written = [&](const std::string&) { cancel.cancel(); };
        const TimelineExportResult result = TimelineExporter::run(request, watch, cancel, hooks);
        EXPECT_TRUE(result.cancelled) << stage;
        EXPECT_EQ(result.problem, "") << stage;
        // Comparing the names and not just their number shows that c.mov never appeared, which
        // also lets the next stage use the same destination.
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"a.mov"}) << stage;
    }
}

TEST_F(TimelineExportDriverTest, OutputSizes) {
    ClipOptions wide;
    wide.width = 4000;
    wide.height = 2000;
    wide.frames = 2;
    writeSyntheticClip(folder.pathOf("wide.mov"), wide);
    ClipOptions portrait;
    // 48 wide once turned: a width libx265 can only encode with its cost propagation off.
    portrait.width = 96;
    portrait.height = 48;
    portrait.frames = 2;
    // A quarter turn: x' = 48 - y and y' = x. The corner (0, 0) goes to (48, 0) and (96, 48) goes
    // to (0, 96); the shift by 48 brings the turned picture back from negative x.
    portrait.displayMatrix = TrackTransform{0, 1, -1, 0, 48, 0};
    writeSyntheticClip(folder.pathOf("portrait.mov"), portrait);

    timeline_export::AssetTable assets;
    const auto shot = [&](const char* name) {
        return timeline_export::openShot(assets, cutOf(folder.urlOf(name), 0, 0.05), false, 0, 0.05,
                                         MediaTime::zero(), CancellationToken());
    };
    // A shot's size is the size as shown, after the turn, not the 96 by 48 stored in the file.
    EXPECT_EQ(shot("portrait.mov").size.width, 48);
    EXPECT_EQ(shot("portrait.mov").size.height, 96);

    // The MP4 is held to a long edge of 1920 whether no edge or 4000 is asked for, with the height
    // following in proportion: 2000 * 1920 / 4000 = 960. A smaller request is met as it is, and
    // the MOV keeps the full 4000 by 2000.
    const struct {
        const char* clip;
        std::optional<int> edge;
        const char* destination;
        int width, height;
    } cases[] = {
        {"wide.mov", std::nullopt, "w1.mp4", 1920, 960},
        {"wide.mov", 4000, "w2.mp4", 1920, 960},
        {"wide.mov", 1000, "w3.mp4", 1000, 500},
        {"portrait.mov", std::nullopt, "p.mov", 48, 96},
        // Full size HEVC; a cut of two frames, shorter than libx265's B-frame delay.
        {"wide.mov", std::nullopt, "w4.mov", 4000, 2000},
    };
    for (const auto& c : cases) {
        TimelineExportRequest request = requestOf({cutOf(folder.urlOf(c.clip), 0, 0.05)}, folder.urlOf(c.destination));
        request.longEdge = c.edge;
        ASSERT_EQ(run(request), "") << c.destination;
        // Must be null on entry, so that avformat_open_input allocates the context itself;
        // avformat_close_input frees it.
        AVFormatContext* format = nullptr;
        ASSERT_EQ(avformat_open_input(&format, folder.pathOf(c.destination).c_str(), nullptr, nullptr), 0);
        avformat_find_stream_info(format, nullptr);
        // The coded size is what is read here, so the portrait clip has to come out with its
        // pixels already turned, not as 96 by 48 with a matrix.
        EXPECT_EQ(format->streams[0]->codecpar->width, c.width) << c.destination;
        EXPECT_EQ(format->streams[0]->codecpar->height, c.height) << c.destination;
        avformat_close_input(&format);
    }
}

TEST_F(TimelineExportDriverTest, CutsOfOneFileShareOneAssetAndAMutedCutHasNoSound) {
    ClipOptions o;
    o.width = 32;
    o.height = 32;
    o.frames = 10;
    o.audioTracks = 1;
    writeSyntheticClip(folder.pathOf("s.mov"), o);
    timeline_export::AssetTable assets;
    const Url s = folder.urlOf("s.mov");
    const auto first = timeline_export::openShot(assets, cutOf(s, 0, 0.2), false, 0, 0.2, MediaTime::zero(), {});
    const auto second = timeline_export::openShot(assets, cutOf(s, 0.2, 0.4), true, 0.2, 0.4, first.end(), {});
    // The table returns the same object for the same file, so a file used by several cuts is
    // opened once.
    EXPECT_EQ(first.asset.get(), second.asset.get());
    EXPECT_EQ(first.audioTracks.size(), 1u);
    // Muting empties the track list of this shot alone; the first cut keeps its track although
    // both share the asset.
    EXPECT_TRUE(second.audioTracks.empty());
    EXPECT_EQ(second.start, MediaTime::fromSeconds(0.2));
}

// Exports a second of a noisy clip with sound, under a layer and bars, while the
// system refuses to let any file of this process grow past 64 KB (writes then fail
// with EFBIG, as on a volume that cannot take the movie), and prints the sentence
// and whether anything but the clip is left in the folder. Runs in a child process
// of its own, so the limit touches nothing else.
[[noreturn]] void exportOntoAFullVolume(const std::string& name) {
    // Declared outside the block so that it outlives the scratch folder. The folder has to be
    // destroyed by leaving the block, since _Exit runs no destructors.
    std::string report;
    {
        ScratchFolder folder;
        ClipOptions o;
        o.pattern = ClipPattern::bars75;
        // Noise compresses badly, which pushes the encoded movie past the 64 KB limit.
        o.lumaNoise = 30;
        o.frames = 30;
        o.rateNum = 30;
        o.audioTracks = 1;
        // Written before the limit is set, because the limit would apply to this file as well;
        // reading it later is not affected.
        writeSyntheticClip(folder.pathOf("clip.mov"), o);
        const Url clip = folder.urlOf("clip.mov");
        TimelineExportRequest request = requestOf({cutOf(clip, 0, 1)}, folder.urlOf(name));
        TimelinePlan plan;
        plan.cutCount = 1;
        plan.frames[clip] = Frame{clip};
        plan.canvas.bars = 0.1;
        VideoLayer layer;
        layer.source = clip;
        layer.end = 1;
        layer.motion.pose.scale = 0.4;
        plan.canvas.layers.push_back(layer);
        request.plan = plan;

        // By default SIGXFSZ ends the process at the first write past the limit. Ignored, the
        // write returns EFBIG instead and the exporter can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        // A code other than the expected 0, so that a limit that could not be set fails the test
        // instead of exporting normally.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        report = TimelineExporter::run(request, {}, CancellationToken()).problem;
        // Looked at while the scratch folder still exists, after the exporter has returned and
        // done its own cleaning up.
        report += folderEntries(folder.path()) == std::vector<std::string>{"clip.mov"} ? " | nothing left"
                                                                                         : " | left behind";
    }
    // A death test matches against the child's stderr, so the report has to be printed there.
    std::fprintf(stderr, "%s\n", report.c_str());
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(TimelineExportFullVolume, TheWriteFailureNamesTheDestinationAndLeavesNothing) {
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // since a fork would not carry over other running threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const std::string name : {"full.mov", "full.mp4"}) {
        SCOPED_TRACE(name);
        // The report is searched for as a substring, which allows for other lines that libraries
        // print to stderr.
        EXPECT_EXIT(exportOntoAFullVolume(name), ::testing::ExitedWithCode(0),
                    ::testing::HasSubstr("The file \u201c" + name +
                                         "\u201d couldn\u2019t be saved because it is too large for the volume. | "
                                         "nothing left"));
    }
}

TEST(TimelineShotFrameDuration, FromTheIndexWhenItAgreesElseFromTheRate) {
    MediaTrack track;
    // Without a usable rate the frame duration falls back to 1/30 s.
    track.nominalFrameRate = 0;
    EXPECT_EQ(timeline_export::shotFrameDuration(track), MediaTime::fromSeconds(1.0 / 30));
    track.nominalFrameRate = 25;
    track.minFrameDuration = MediaTime(1, 25);
    EXPECT_EQ(timeline_export::shotFrameDuration(track), MediaTime::fromSeconds(0.04));
    // The index says 0.02 s and the rate says 0.04 s. They disagree, so the rate decides; a single
    // short step in the file must not double the frame count.
    track.minFrameDuration = MediaTime(1, 50);  // a shorter step than the rate says
    EXPECT_EQ(timeline_export::shotFrameDuration(track), MediaTime::fromSeconds(0.04));
    // 1 / 29.97 and 1001 / 30000 are both about 0.033367 s, close enough to count as agreeing.
    track.nominalFrameRate = 29.97f;
    track.minFrameDuration = MediaTime(1001, 30000);
    EXPECT_EQ(timeline_export::shotFrameDuration(track), MediaTime::fromSeconds(1001.0 / 30000));
}

}  // namespace
}  // namespace kelmo
