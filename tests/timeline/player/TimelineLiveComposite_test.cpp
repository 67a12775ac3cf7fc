/*
 * Checks how TimelineLiveComposite gets the pictures of the video layers at a given time and draws
 * the finished canvas. The read helper passes a program shot, a grey V1 picture and the plan to
 * readLayers, and gets back images keyed by layer id. The composite keeps streams open between
 * calls, so a result depends on the order of the reads; opens, streamCount and widestTick show
 * what was reused. Some tests open a TimelineLayerStream directly to check its failures, its size
 * and its last frame.
 */
#include "timeline/player/TimelineLiveComposite.h"

#include "platform/core/Problem.h"
#include "platform/media/ClipPictures.h"
#include "timeline/player/LayerSamples.h"
#include "timeline/player/PlayerFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kelmo {
namespace {

using test::cutFrame;

// The clips are written once for the suite, while program, plan and live belong to the fixture
// object and are new in each test, so no stream or count carries over.
class TimelineLiveCompositeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test::ScratchFolder();
        v1Clip = test::writeClip(*folder, "V1.mov", test::numberedClip(100, 25));  // 4 s
        // Five files with the same content but different URLs, so their layers do not count as
        // showing the same frame.
        for (int i = 0; i < 5; ++i)
            layerClips.push_back(test::writeClip(*folder, "L" + std::to_string(i) + ".mov", test::numberedClip(100, 25)));
        test::ClipOptions turned = test::numberedClip(25, 25, 320, 240);
        turned.displayMatrix = TrackTransform::quarterTurns(1);
        rotated = test::writeClip(*folder, "Phone.mov", turned);
    }
    static void TearDownTestSuite() { delete folder; }
    static inline test::ScratchFolder* folder = nullptr;
    static inline Url v1Clip, rotated;
    static inline std::vector<Url> layerClips;

    void SetUp() override {
        program = TimelineProgram::build({cutFrame(v1Clip, 0, 4)}, {}, {});
        plan.canvas.width = 1280;
        plan.canvas.height = 720;
        plan.canvas.background = 0xFFFFFF;
        plan.size = {320, 240};
    }
    VideoLayer addLayer(const Url& clip, double offset, double start, double end, double scale = 0.25) {
        VideoLayer layer;
        layer.source = clip;
        layer.offset = offset;
        layer.start = start;
        layer.end = end;
        layer.motion.pose.scale = scale;
        plan.canvas.layers.push_back(layer);
        // A layer's clip is looked up in plan.frames, so a layer needs a record there too; layers
        // of one clip share a single record.
        Frame record;
        record.url = clip;
        plan.frames[clip] = record;
        // The result is a copy with the same id: good for looking up a stream, but later changes
        // must go to plan.canvas.layers.
        return layer;
    }
    std::unordered_map<Uuid, pixel::Image> read(double time, bool withV1 = true) {
        std::optional<pixel::Image> v1;
        if (withV1) v1 = pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 320, 240});
        return live.readLayers(program.shots[0], v1, library, plan, time, CancellationToken::none());
    }
    std::optional<std::string> failureOf(const std::function<void()>& run) {
        try {
            run();
        } catch (const Problem& problem) {
            return problem.message();
        }
        return std::nullopt;
    }

    TimelineProgram program;
    TimelinePlan plan;
    Engine::CubeLibrary library;
    TimelineLiveComposite live;
};

TEST_F(TimelineLiveCompositeTest, StreamsAreKeptForwardUnderTwoSecondsAndReopenedOtherwise) {
    const VideoLayer layer = addLayer(layerClips[0], 0, 0, 4);
    read(0.5);
    ASSERT_EQ(live.opens(), 1);
    struct Step {
        double time;
        bool reopens;
    };
    // The distance counts from the last read, not from where the stream was opened: 2.59 is 2.09 s
    // after the opening at 0.5 but 0.19 s after 2.4, so the stream stays. From 1.0, 2.999 is 1.999
    // s ahead and is kept, while 3.0 is exactly 2 s ahead and reopens. A step back, as from 2.59
    // to 1.0, reopens too.
    const std::vector<Step> steps = {{0.6, false}, {2.4, false}, {2.4, false}, {2.59, false}, {1.0, true},
                                     {2.999, false}, {3.0, false}, {1.0, true}, {3.0, true}};
    int opens = 1;
    for (const Step& s : steps) {
        read(s.time);
        if (s.reopens) ++opens;
        EXPECT_EQ(live.opens(), opens) << "to " << s.time;
    }
    // A layer that stops being active loses its stream; returning opens a new one.
    plan.canvas.layers[0].end = 1;
    read(1.5);
    EXPECT_EQ(live.streamCount(), 0u);
    plan.canvas.layers[0].end = 4;
    read(1.6);
    EXPECT_EQ(live.opens(), opens + 1);
    // A grade change of the clip forces a new stream.
    plan.frames[layer.source].grade.exposure = 0.5;
    // This is 0.1 s further on, so the distance cannot be what reopens the stream.
    read(1.7);
    EXPECT_EQ(live.opens(), opens + 2);
}

TEST_F(TimelineLiveCompositeTest, ReadingTheSameFrameTwiceDecodesNothing) {
    addLayer(layerClips[0], 0, 0, 4);
    read(1.0);
    const TimelineLayerStream* stream = live.stream(plan.canvas.layers[0].id);
    ASSERT_TRUE(stream);
    // Counted after the first read, so the decoding needed to reach 1.0 is left out.
    const int decoded = stream->decoded(), graded = stream->graded();
    read(1.0);
    read(1.03);  // still inside the frame of 1.0 to 1.04
    EXPECT_EQ(stream->decoded(), decoded);
    EXPECT_EQ(stream->graded(), graded);
    read(1.04 - 0.000005);  // less than 1e-5 before its end: the next frame
    EXPECT_EQ(stream->decoded(), decoded + 1);
}

TEST_F(TimelineLiveCompositeTest, LayersShowingV1OrAnotherLayersFrameAreNotReadAgain) {
    // The same file, grade and time as V1.
    const VideoLayer same = addLayer(v1Clip, 0, 0, 4);
    // Two layers of one file at one time: one read.
    const VideoLayer first = addLayer(layerClips[1], 0, 0, 4);
    // Offset and start cancel out: at time 1.0 this layer shows 0.5 + (1.0 - 0.5) = 1.0 of its
    // source, the same point as the layer before it.
    const VideoLayer second = addLayer(layerClips[1], 0.5, 0.5, 4.5);
    const auto images = read(1.0);
    // The V1 twin takes the picture passed in and the second layer takes the first one's image,
    // which leaves one layer in need of a stream.
    EXPECT_EQ(live.opens(), 1);
    EXPECT_EQ(live.streamCount(), 1u);
    EXPECT_FALSE(live.stream(same.id));
    EXPECT_FALSE(live.stream(second.id));
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(images.at(first.id).isSameRecipe(images.at(second.id)));
    // Prewarm without a V1 picture: the V1 twin has no picture and no stream.
    TimelineLiveComposite fresh;
    const auto warmed = fresh.readLayers(program.shots[0], std::nullopt, library, plan, 1.0, CancellationToken::none());
    EXPECT_EQ(fresh.opens(), 1);
    EXPECT_FALSE(warmed.count(same.id));
    EXPECT_TRUE(warmed.count(second.id));
}

TEST_F(TimelineLiveCompositeTest, NewStreamsOpenThreeAtATimeOpenOnesReadAllAtOnce) {
    for (const Url& clip : layerClips) addLayer(clip, 0, 0, 4);
    // Five streams have to be opened here, in groups of at most three; at the next read they are
    // already open and that limit does not apply.
    read(0.5);
    EXPECT_EQ(live.opens(), 5);
    EXPECT_EQ(live.widestTick(), 3);
    read(0.6);
    EXPECT_EQ(live.opens(), 5);
    EXPECT_EQ(live.widestTick(), 5);
}

TEST_F(TimelineLiveCompositeTest, BarsOfTenPercentAre72PixelsAt720) {
    plan.canvas.bars = 0.1;
    // V1 and the canvas background are both white, so dark rows show the bars: 0.1 * 720 = 72 rows
    // at each edge, 0 to 71 and 648 to 719.
    const pixel::Image v1 = pixel::Image::constant({1, 1, 1, 1}).cropped({0, 0, 320, 240});
    LiveWindow history;
    const pixel::Bitmap picture = live.render(program.shots[0], 0, v1, history, library, plan, 1.0, CancellationToken::none());
    ASSERT_EQ(picture.width(), 1280);
    ASSERT_EQ(picture.height(), 720);
    // Reads the first byte of the four-byte pixel in column 640, the middle of the 1280; in black
    // and white one byte is enough.
    auto luma = [&](int y) { return int(picture.row<std::uint8_t>(y)[4 * 640]); };
    EXPECT_EQ(luma(0), 0);
    EXPECT_EQ(luma(71), 0);
    EXPECT_EQ(luma(72), 255);
    EXPECT_EQ(luma(647), 255);
    EXPECT_EQ(luma(648), 0);
    EXPECT_EQ(luma(719), 0);
    plan.canvas.bars = 0;
    const pixel::Bitmap plain = live.render(program.shots[0], 0, v1, history, library, plan, 1.0, CancellationToken::none());
    EXPECT_EQ(int(plain.row<std::uint8_t>(0)[4 * 640]), 255);
}

TEST_F(TimelineLiveCompositeTest, EveryFailureSaysWhatToDo) {
    const std::string truncatedPath = folder->pathOf("Short.mov");
    test::writeSyntheticClip(truncatedPath, test::numberedClip(50, 25));
    {
        std::vector<std::uint8_t> bytes = test::detail::readAll(truncatedPath);
        bytes.resize(bytes.size() / 3);
        test::detail::writeAll(truncatedPath, bytes);
    }
    Frame untrimmed;
    untrimmed.url = layerClips[0];
    Frame late = cutFrame(layerClips[0], 5, 6);  // beyond the clip's 4 s
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {"a layer whose clip the plan lacks",
         [&] {
             addLayer(layerClips[2], 0, 0, 4);
             // addLayer has just stored this record; taking it out leaves a layer whose clip the
             // plan does not know.
             plan.frames.erase(layerClips[2]);
             read(1.0);
         },
         "Reconnect L2.mov to preview this layer."},
        {"a record without a trim",
         [&] { TimelineLayerStream::open(untrimmed, 640, 0, CancellationToken::none()); },
         "Cannot open the video layer L0.mov."},
        {"no frame at the point",
         [&] {
             TimelineLayerStream::open(late, 640, 5.5, CancellationToken::none())
                 ->read(5.5, library, CancellationToken::none());
         },
         "No video at the selected point in L0.mov."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.run), c.sentence);
        plan.canvas.layers.clear();
    }
    // A cut-short clip fails with the media layer's sentence naming it.
    const std::optional<std::string> broken = failureOf([&] {
        auto stream = TimelineLayerStream::open(cutFrame(Url::fromFilePath(truncatedPath), 0, 2), 640, 0,
                                                CancellationToken::none());
        // One step per frame at 25 fps. The opening and the whole walk are inside failureOf,
        // because the missing data may show at either point.
        for (double t = 0; t < 2; t += 0.04) stream->read(t, library, CancellationToken::none());
    });
    ASSERT_TRUE(broken);
    EXPECT_NE(broken->find("Short.mov"), std::string::npos) << *broken;
}

TEST_F(TimelineLiveCompositeTest, StreamsDecodeUprightAtAnEvenEdgeInTheConversion) {
    auto stream = TimelineLayerStream::open(cutFrame(rotated, 0, 1), 200, 0.5, CancellationToken::none());
    const pixel::Image frame = stream->read(0.5, library, CancellationToken::none());
    // The quarter turn makes the 320 x 240 clip 240 wide and 320 high. Fitting the longer edge to
    // 200 scales by 0.625, so the width becomes 150.
    EXPECT_EQ(frame.extent().width, 150);
    EXPECT_EQ(frame.extent().height, 200);
    // Past the last frame the stream keeps returning it.
    auto tail = TimelineLayerStream::open(cutFrame(layerClips[0], 3.8, 4), 640, 3.9, CancellationToken::none());
    // 3.99 lies in the last frame, 3.96 to 4.0; 5 is past both the cut and the clip and still
    // gives the same image instead of a failure.
    const pixel::Image last = tail->read(3.99, library, CancellationToken::none());
    EXPECT_TRUE(tail->read(5, library, CancellationToken::none()).isSameRecipe(last));
}

}  // namespace
}  // namespace kelmo
