// The video pass: output frames of a cut, runs of cuts, temporal neighbours,
// progress, and what a broken or badly placed source gives.
#include "platform/core/Problem.h"
#include "support/FrameNumbers.h"
#include "timeline/export/ExportFixtures.h"
#include "timeline/export/VideoPass.h"
#include "timeline/export/VideoStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace kelmo {
namespace {

using namespace test;
using namespace timeline_export;

// A grid step of 0.1 s, the same spacing as the ten frames a second of the clips exported further
// down.
const MediaTime kFrame = MediaTime::fromSeconds(0.1);

TEST(VideoPassFrames, ACutGivesWholeFramesAndAShortOrSlightlyLongLastOne) {
    const struct {
        double length;
        std::size_t frames;
        double last;
    } cases[] = {
        {1.0, 10, 0.1},
        {0.25, 3, 0.05},
        {1.00001, 10, 0.10001},  // within the tolerance: the last frame is that much longer
        {1.0001, 11, 0.0001},
    };
    for (const auto& c : cases) {
        const auto frames = outputFrames(MediaTime::fromSeconds(c.length), kFrame);
        // A wrong count ends the test here, because back() needs at least one frame.
        ASSERT_EQ(frames.size(), c.frames) << c.length;
        EXPECT_NEAR(frames.back().second.seconds(), c.last, 1e-9) << c.length;
        // Only the last frame may differ in length. The others are compared exactly, so a start
        // that drifts by rounding fails.
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
            EXPECT_EQ(frames[i].second, kFrame);
            EXPECT_EQ(frames[i + 1].first, frames[i].first + frames[i].second);
        }
    }
}

TEST(VideoPassRuns, OnlyExactlyContiguousCutsOfOneAssetShareAReader) {
    auto asset = std::shared_ptr<const MediaAsset>();
    ScratchFolder folder;
    ClipOptions o;
    o.frames = 10;
    writeSyntheticClip(folder.pathOf("a.mov"), o);
    // Two tables, so that one URL can be opened as two assets: a shot from `others` holds an asset
    // of its own although its file is the same.
    AssetTable assets, others;
    const Url a = folder.urlOf("a.mov");
    const auto shot = [&](AssetTable& table, double s, double e) {
        return openShot(table, cutOf(a, s, e), false, s, e, MediaTime::zero(), CancellationToken());
    };
    // `first` ends at 0.2 s. `next` starts right there and `gap` 0.04 s later. `reopened` has the
    // times of `next` and differs from it by its table alone.
    const TimelineShot first = shot(assets, 0, 0.2), next = shot(assets, 0.2, 0.4), gap = shot(assets, 0.24, 0.4),
                       before = shot(assets, 0, 0.1), reopened = shot(others, 0.2, 0.4);
    EXPECT_TRUE(continuesRun(first, next));
    EXPECT_FALSE(continuesRun(first, gap));
    EXPECT_FALSE(continuesRun(next, before));      // the reverse order
    EXPECT_FALSE(continuesRun(first, reopened));   // the same file as another asset
}

TEST(VideoPassNeighbours, WithinOnePointSixFiveFramesInsideTheRangeAndNotTheCentreItself) {
    TimelineShot shot;
    // With frames of 0.04 s the reach is 1.65 × 0.04 = 0.066 s on either side of the centre at 1.5
    // s.
    shot.frameDuration = MediaTime::fromSeconds(0.04);
    shot.range = MediaTimeRange::fromSeconds(1, 2);
    shot.frame.grade.temporalAmount = 0.5;
    const Picture center{{}, MediaTime::fromSeconds(1.5), {}};
    const struct {
        double at;
        bool used;
    } cases[] = {
        {1.5 + 0.066, true},    // exactly 1.65 frames
        {1.5 - 0.066, true},
        {1.5 + 0.0661, false},  // just beyond
        {1.5 + 1e-5, false},    // no further than the tolerance
        {1.5 + 2e-5, true},
        {0.99, false},          // outside the cut's range
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNeighbour({{}, MediaTime::fromSeconds(c.at), {}}, center, shot), c.used) << c.at;
    // With the amount at 0 no images are expected, although the one picture offered, at 1.46 s, is
    // only 0.04 s from the centre and so within reach.
    shot.frame.grade.temporalAmount = 0;
    EXPECT_FALSE(wantsTemporal(shot.frame));
    PictureBuffers buffers;
    EXPECT_TRUE(
        neighbourImages(Picture{{}, MediaTime::fromSeconds(1.46), {}}, center, std::nullopt, shot, buffers).empty());
}

TEST(VideoPassProgress, StepsOfAtLeastAHalfPercentUpTo98) {
    std::vector<double> told;
    double last = 0;
    // Each call adds 0.01 s of 10 s, a fraction of about 0.001, so several calls pass between two
    // reports. `last` carries the value told last from call to call; if it were not updated, the
    // reports would follow each other in steps that are too small.
    for (int i = 1; i <= 1000; ++i) reportProgress(i * 0.01, 10, last, [&](double p) { told.push_back(p); });
    ASSERT_GT(told.size(), 150u);
    // 0.98 / 0.005 = 196 reports at most. The final one may stop short of 0.98 by up to a step,
    // hence the 0.975 below.
    EXPECT_LE(told.size(), 196u);
    EXPECT_GE(told.back(), 0.975);
    for (std::size_t i = 1; i < told.size(); ++i) {
        EXPECT_GE(told[i] - told[i - 1], 0.005 - 1e-12);
        EXPECT_LE(told[i], 0.98);
    }
    // Past the end the fraction stays at 0.98; a step below 0.005 is not told.
    last = 0.9;
    told.clear();
    // 20 s of 10 s is held at 0.98, which is 0.08 above `last` and so is told. The call after it
    // has nothing to add to 0.98 and must stay silent, which leaves one entry.
    reportProgress(20, 10, last, [&](double p) { told.push_back(p); });
    reportProgress(9.84, 10, last, [&](double p) { told.push_back(p); });
    EXPECT_EQ(told, std::vector<double>{0.98});
}

class VideoPassExports : public ::testing::Test {
protected:
    // A clip of 64 × 48 pixels at 10 frames a second.
    static ClipOptions small(int frames) {
        ClipOptions o;
        o.width = 64;
        o.height = 48;
        o.frames = frames;
        o.rateNum = 10;
        return o;
    }
    void SetUp() override {
        ClipOptions o = small(40);
        // The movie's index goes before its media data. A file shortened from the end then still
        // opens and lacks only later frames; with the index at the end, the shortening would take
        // that away first.
        o.faststart = true;
        writeSyntheticClip(folder.pathOf("x.mov"), o);
        o.frames = 5;
        writeSyntheticClip(folder.pathOf("l.mov"), o);
    }
    std::string exported(const TimelineExportRequest& r) {
        return TimelineExporter::run(r, {}, CancellationToken()).problem;
    }
    TimelinePlan planWith(VideoLayer layer) {
        TimelinePlan plan;
        plan.cutCount = 1;
        // The key and the Frame's own URL must both be the layer's source, or the canvas check
        // refuses the plan, as the last test of this fixture shows.
        plan.frames[layer.source] = Frame{layer.source};
        plan.canvas.layers.push_back(layer);
        return plan;
    }
    ScratchFolder folder;
};

TEST(PictureBuffers, ABufferIsReusedOnlyOnceNoPictureHoldsIt) {
    PictureBuffers buffers;
    std::shared_ptr<FloatRGBABuffer> first = buffers.take();
    const FloatRGBABuffer* address = first.get();
    EXPECT_NE(buffers.take().get(), address);  // still held by `first`
    first.reset();
    // The buffer taken for the comparison above has been let go as well by now, yet the first one
    // is expected back.
    EXPECT_EQ(buffers.take().get(), address);
    std::vector<std::shared_ptr<FloatRGBABuffer>> held;
    // Holds twice kKept buffers at once: beyond that count take() must still hand out a new buffer
    // and not one that is in use.
    for (std::size_t i = 0; i < 2 * PictureBuffers::kKept; ++i) held.push_back(buffers.take());
    for (std::size_t i = 0; i < held.size(); ++i)
        for (std::size_t j = i + 1; j < held.size(); ++j) EXPECT_NE(held[i].get(), held[j].get());
}

TEST_F(VideoPassExports, AClipCutShortUnderTheExportCannotBeRead) {
    std::filesystem::resize_file(folder.pathOf("x.mov"), std::filesystem::file_size(folder.pathOf("x.mov")) * 6 / 10);
    // The cut asks for all 4 s, so the export has to run into the part that was removed.
    TimelineExportRequest r = requestOf({cutOf(folder.urlOf("x.mov"), 0, 4)}, folder.urlOf("out.mp4"));
    EXPECT_EQ(exported(r), "Couldn\u2019t read the selected frames from x.mov.");
    // The two clips from SetUp and nothing else: the failed export leaves no out.mp4 and no
    // partial file.
    EXPECT_EQ(folderEntries(folder.path()).size(), 2u);
}

TEST_F(VideoPassExports, ACutWhereOnlyTheSoundRunsOnHoldsTheLastPicture) {
    // 2 s of picture over 3 s of sound.
    ClipOptions o = small(20);
    o.sounds = {{440, 0.4, 0, 3.0, 2}};
    writeSyntheticClip(folder.pathOf("longer.mov"), o);
    // The first case shows pictures 0 to 19 and then 19 ten more times, 30 frames for 3 s. The
    // second starts at 2.2 s, after the last picture has begun and ended, so all six frames have
    // to show 19.
    const struct {
        double start, end;
        std::vector<int> pictures;
    } cases[] = {
        {0, 3, [] {
             std::vector<int> shown(30, 19);
             for (int i = 0; i < 20; ++i) shown[std::size_t(i)] = i;
             return shown;
         }()},
        {2.2, 2.8, std::vector<int>(6, 19)},
    };
    for (const auto& c : cases)
        for (const char* name : {"whole.mov", "whole.mp4"}) {
            SCOPED_TRACE(std::string(name) + " from " + std::to_string(c.start));
            const std::string out = folder.pathOf(name);
            // Both cases export under the same two names, so the result of the earlier case is
            // removed first.
            std::filesystem::remove(out);
            ASSERT_EQ(exported(requestOf({cutOf(folder.urlOf("longer.mov"), c.start, c.end)}, Url::fromFilePath(out))),
                      "");
            EXPECT_EQ(frameNumbers(out), c.pictures);
            // ffprobe prints one duration per stream on a line of its own. Two lines are expected,
            // picture and sound, each within 2 ms of the cut's length.
            const std::string lengths = ffprobe("-show_entries stream=duration -of csv=p=0", out);
            const double length = c.end - c.start;
            std::istringstream streams(lengths);
            int count = 0;
            for (std::string line; std::getline(streams, line); ++count) EXPECT_NEAR(std::stod(line), length, 0.002);
            EXPECT_EQ(count, 2) << lengths;
        }
}

TEST_F(VideoPassExports, ALayerBetweenTwoOutputFramesIsReported) {
    VideoLayer layer;
    layer.source = folder.urlOf("l.mov");
    layer.offset = 0.31;
    layer.start = 0;
    layer.end = 0.05;  // 0.31 .. 0.36: no frame time of 0.1 s falls inside
    TimelineExportRequest r = requestOf({cutOf(folder.urlOf("x.mov"), 0, 1)}, folder.urlOf("out.mov"));
    r.plan = planWith(layer);
    EXPECT_EQ(exported(r), "The layer \u201cl.mov\u201d falls between output frames. Lengthen it or move it earlier.");
    // Hidden, or starting at or after the end of V1: never drawn, never reported.
    r.plan->canvas.layers[0].hidden = true;
    EXPECT_EQ(exported(r), "");
    // `layer` itself is still visible, since planWith works on a copy and only the one inside `r`
    // was hidden. It starts at 0.31 s, after this cut's end at 0.3 s.
    TimelineExportRequest late = requestOf({cutOf(folder.urlOf("x.mov"), 0, 0.3)}, folder.urlOf("late.mov"));
    late.plan = planWith(layer);
    EXPECT_EQ(exported(late), "");
    // x.mov, l.mov and the two exports that went through.
    EXPECT_EQ(folderEntries(folder.path()).size(), 4u);
}

TEST_F(VideoPassExports, ALayerWhoseVideoStartsAfterZeroShowsItsFirstFrameBeforeIt) {
    ClipOptions o = small(5);
    // The frames lie at 0.0174, 0.1174 and so on, so the layer's time 0 comes before its first
    // picture. The export must go on with that first picture instead of failing.
    for (int i = 0; i < o.frames; ++i) o.frameTimes.push_back(0.0174 + 0.1 * i);  // as a phone clip's
    writeSyntheticClip(folder.pathOf("late.mov"), o);
    VideoLayer layer;
    layer.source = folder.urlOf("late.mov");
    layer.end = 0.5;
    layer.motion.pose.scale = 0.5;
    TimelineExportRequest r = requestOf({cutOf(folder.urlOf("x.mov"), 0, 1)}, folder.urlOf("out.mp4"));
    r.plan = planWith(layer);
    EXPECT_EQ(exported(r), "");
    // -count_frames makes ffprobe decode the stream and count what comes out, so the 10 are frames
    // that can really be read: 1 s at ten a second.
    EXPECT_EQ(ffprobe("-count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0",
                      folder.pathOf("out.mp4")),
              "10\n");
}

TEST_F(VideoPassExports, ALayerWhoseClipLeftTheProjectIsMissingWhenItFirstShows) {
    VideoLayer layer;
    layer.source = folder.urlOf("l.mov");
    layer.offset = 0.5;
    layer.end = 0.3;
    TimelineExportRequest r = requestOf({cutOf(folder.urlOf("x.mov"), 0, 1)}, folder.urlOf("out.mov"));
    r.plan = planWith(layer);
    r.plan->frames.clear();
    // The canvas check needs the layer's clip among the media: put another clip there.
    EXPECT_EQ(exported(r), TimelineExporter::kCanvasMessage);
    // Starts from a complete plan again. This time the layer's key is present, but the entry
    // behind it names x.mov, and the check refuses that too.
    r.plan = planWith(layer);
    r.plan->frames.begin()->second.url = folder.urlOf("x.mov");
    EXPECT_EQ(exported(r), TimelineExporter::kCanvasMessage);  // stored under another URL
}

}  // namespace
}  // namespace kelmo
