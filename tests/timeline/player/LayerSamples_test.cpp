/*
 * Checks which picture samples a plan asks for at a given time, how large they are decoded, and
 * how pictures are turned and shrunk. Small builders make plans whose layers all have a known
 * clip, and the sampling tests read the resulting map of samples and edges. The later tests cover
 * the canvas size and compare two ways of orienting a picture pixel by pixel. The edge is the
 * limit on the longer side, in pixels.
 */
#include "timeline/player/LayerSamples.h"

#include "platform/media/FrameConversion.h"
#include "platform/media/MediaImage.h"
#include "platform/pixel/RenderContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelmo {
namespace {

Url clipUrl(const char* name) { return Url::fromFilePath(std::string("/clips/") + name); }

// The offset is a time on the timeline, while start and end are times in the clip. The layer
// therefore shows from offset to offset + end - start.
VideoLayer layerOf(const char* name, double offset, double start, double end, double scale = 1) {
    VideoLayer layer;
    layer.source = clipUrl(name);
    layer.offset = offset;
    layer.start = start;
    layer.end = end;
    layer.motion.pose.scale = scale;
    return layer;
}

// Two layers of one file share a single frame entry, as the table is keyed by source. The temporal
// flag gives the frames a grade that depends on neighbouring times, which matters for sharing
// samples.
TimelinePlan planOf(std::vector<VideoLayer> layers, bool temporal = false) {
    TimelinePlan plan;
    plan.canvas.width = 1920;
    plan.canvas.height = 1080;
    plan.canvas.layers = std::move(layers);
    // This walks the plan's own list, because the parameter has been moved from.
    for (const VideoLayer& layer : plan.canvas.layers) {
        Frame frame;
        frame.url = layer.source;
        if (temporal) frame.grade.temporalAmount = 0.5;
        plan.frames[layer.source] = frame;
    }
    return plan;
}

// Any number of samples other than one comes back as zero or negative, for example -2 for two. A
// wrong count can then never pass for an edge.
int edgeOf(const TimelinePlan& plan, int edge, double time) {
    const auto samples = planLayerSamples(plan, edge, time);
    return samples.size() == 1 ? samples.begin()->second : -int(samples.size());
}

// The size needed is edge × scale × 1.2, rounded up to the next step and capped at the edge. For
// 1280 and 0.25 that is 384, which gives 448; for 0.5 it is 768, which gives 960. For 1600 and
// 0.25 it is 480, just too much for 448, so 640 is used.
TEST(LayerSamples, EdgesFallIntoBuckets) {
    // The small scale would give 448. A layer that fills the canvas, like the cropped one below,
    // must ignore it and take the full edge.
    VideoLayer fill = layerOf("F.mov", 0, 0, 4, 0.25);
    fill.motion.fill = true;
    // The static scale of 3 would ask for the full 1280. The largest key, 0.5, needs 768 and so
    // gives 960.
    VideoLayer keyed = layerOf("K.mov", 0, 0, 4, 3);
    keyed.motion.keys = {{0, {0.5, 0.5, 0.25, 0, 1}}, {1, {0.5, 0.5, 0.5, 0, 1}}};
    VideoLayer cropped = layerOf("C.mov", 0, 0, 4, 0.25);
    cropped.motion.crop = Framing{};
    struct Case {
        const char* what;
        VideoLayer layer;
        int edge;
        int expected;
    };
    const std::vector<Case> cases = {
        {"scale 0.25 (Q 384)", layerOf("A.mov", 0, 0, 4, 0.25), 1280, 448},
        {"scale 0.4 (Q 614.4)", layerOf("A.mov", 0, 0, 4, 0.4), 1280, 640},
        {"scale 0.5 (Q 768)", layerOf("A.mov", 0, 0, 4, 0.5), 1280, 960},
        {"scale 1", layerOf("A.mov", 0, 0, 4, 1), 1280, 1280},
        {"a fill layer", fill, 1280, 1280},
        {"a cropped layer", cropped, 1280, 1280},
        {"keys: the largest key scale, not the static one", keyed, 1280, 960},
        {"edge 960 caps 1280", layerOf("A.mov", 0, 0, 4, 1), 960, 960},
        {"edge 1600 above 1280", layerOf("A.mov", 0, 0, 4, 1), 1600, 1600},
        {"edge 1600, scale 0.25", layerOf("A.mov", 0, 0, 4, 0.25), 1600, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edgeOf(planOf({c.layer}), c.edge, 1), c.expected);
    }
}

TEST(LayerSamples, ActiveFromTheOffsetTickUpToTheEndTick) {
    VideoLayer hidden = layerOf("A.mov", 1, 0, 2);
    hidden.hidden = true;
    // It lasts 2 s and shows from 1 up to 3. The end is excluded, so a layer that starts at 3
    // never overlaps it.
    const VideoLayer layer = layerOf("A.mov", 1, 0.5, 2.5);
    struct Case {
        double time;
        bool active;
    };
    for (const Case& c : std::vector<Case>{{0.9999, false}, {1, true}, {2.9999, true}, {3, false}, {3.0000000001, false}})
        EXPECT_EQ(isLayerActive(layer, c.time), c.active) << c.time;
    EXPECT_FALSE(isLayerActive(hidden, 1.5));
    EXPECT_TRUE(planLayerSamples(planOf({hidden}), 1280, 1.5).empty()) << "a hidden layer gives no sample";
    // The clip time is time - offset + start, here 1.25 - 1 + 0.5. Outside the layer it is held at
    // its start or end, so 10 gives 2.5 and -3 gives 0.5.
    EXPECT_DOUBLE_EQ(layerSourceTime(layer, 1.25), 0.75);
    EXPECT_DOUBLE_EQ(layerSourceTime(layer, 10), 2.5);
    EXPECT_DOUBLE_EQ(layerSourceTime(layer, -3), 0.5);
}

TEST(LayerSamples, LayersShowingOneFrameShareOneSample) {
    // Same file, time and range: one sample with the larger edge.
    const TimelinePlan same = planOf({layerOf("A.mov", 0, 0, 4, 0.25), layerOf("A.mov", 0, 0, 4, 1)});
    EXPECT_EQ(edgeOf(same, 1280, 1), 1280);
    // Without a temporal grade the trims do not matter; with one they do.
    const std::vector<VideoLayer> trims = {layerOf("A.mov", 0, 1, 4), layerOf("A.mov", 0.5, 1.5, 3.5)};
    EXPECT_EQ(planLayerSamples(planOf(trims), 1280, 2).size(), 1u);
    EXPECT_EQ(planLayerSamples(planOf(trims, true), 1280, 2).size(), 2u);
    // A layer whose clip the plan does not know gives no sample.
    TimelinePlan unknown = planOf({layerOf("A.mov", 0, 0, 4)});
    unknown.frames.clear();
    EXPECT_TRUE(planLayerSamples(unknown, 1280, 1).empty());
}

TEST(LayerSamples, CanvasSizeIsEvenAndNeverEnlarged) {
    struct Case {
        std::int64_t width, height;
        MediaSize picture;
        MediaSize fallback;
        int edge;
        MediaSize expected;
    };
    // The canvas size comes first, then the plan's picture size, then the fallback. Sides are
    // rounded down to even numbers, so 641 × 361 becomes 640 × 360, but never below 2. A zero or
    // infinite size gives an empty result.
    const std::vector<Case> cases = {
        {1920, 1080, {}, {}, 1280, {1280, 720}},
        {1920, 1080, {}, {}, 1281, {1280, 720}},
        {1000, 500, {}, {}, 1600, {1000, 500}},
        {0, 0, {1080, 1920}, {}, 1280, {720, 1280}},
        {0, 0, {}, {641, 361}, 1600, {640, 360}},
        {0, 0, {}, {0, 0}, 1280, {0, 0}},
        {0, 0, {}, {INFINITY, 100}, 1280, {0, 0}},
        {0, 0, {}, {1, 1}, 1280, {2, 2}},
    };
    for (const Case& c : cases) {
        TimelinePlan plan;
        plan.canvas.width = c.width;
        plan.canvas.height = c.height;
        plan.size = c.picture;
        EXPECT_EQ(canvasSize(plan, c.edge, c.fallback), c.expected) << c.width << "×" << c.height << " at " << c.edge;
    }
}

// A 4 × 2 picture whose pixels all differ, through the conversion's orientation and
// through the pixel engine's (a, −b, −c, d): the same picture for every quarter turn
// and mirror.
TEST(LayerSamples, OrientingInTheConversionEqualsThePixelEngineTurn) {
    // The sides differ, so a missed quarter turn shows in the size. Red follows the column and
    // green the row, so a swapped or mirrored pixel shows in the colour.
    FloatRGBABuffer picture(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            float* p = picture.row(y) + 4 * x;
            p[0] = float(x) / 4;
            p[1] = float(y) / 2;
            p[2] = 0.25f;
            p[3] = 1;
        }
    // These are the four quarter turns and their four mirrored forms. The last two numbers shift
    // the result back to the origin; the first mirror, for example, maps x to 4 - x.
    const std::vector<TrackTransform> transforms = {
        TrackTransform::quarterTurns(0), TrackTransform::quarterTurns(1), TrackTransform::quarterTurns(2),
        TrackTransform::quarterTurns(3), {-1, 0, 0, 1, 4, 0}, {1, 0, 0, -1, 0, 2}, {0, 1, 1, 0, 0, 0},
        {0, -1, -1, 0, 2, 4}};
    // Float pixels in a linear space keep 8-bit rounding out of the comparison, which allows only
    // 1e-6.
    auto render = [](const pixel::Image& image) {
        return pixel::RenderContext::shared().render(image, image.extent(), pixel::PixelFormat::RGBAf,
                                                     pixel::ColorSpace::extendedLinearSRGB());
    };
    
    // Both paths read this one buffer, and the local picture must not be used after the move.
    const auto shared = std::make_shared<const FloatRGBABuffer>(std::move(picture));
    for (const TrackTransform& t : transforms) {
        const pixel::Bitmap converted = render(pictureImage(std::make_shared<const FloatRGBABuffer>(orientPicture(*shared, t))));
        const pixel::Bitmap turned = render(orientPictureImage(pictureImage(shared), t));
        // These stop the test on a mismatch, because the loops below index both bitmaps by the
        // size of the first.
        ASSERT_EQ(converted.width(), turned.width());
        ASSERT_EQ(converted.height(), turned.height());
        for (int y = 0; y < converted.height(); ++y)
            for (int x = 0; x < converted.width() * 4; ++x)
                EXPECT_NEAR(converted.row<float>(y)[x], turned.row<float>(y)[x], 1e-6) << t.a << t.b << t.c << t.d;
    }
}

TEST(LayerSamples, ShrinkToEdgeScalesPlainlyAndCropsToWholePixels) {
    const pixel::Image image = pixel::Image::constant({1, 0, 0, 1}).cropped({0, 0, 1000, 501});
    // The factor is 640 / 1000 = 0.64, and 501 × 0.64 = 320.64 is cut to 320, so no partly covered
    // row is left at the border.
    const pixel::Image shrunk = shrinkToEdge(image, 640);
    EXPECT_EQ(shrunk.extent().width, 640);
    EXPECT_EQ(shrunk.extent().height, std::floor(501 * 0.64));
    // An image that already fits the edge must come back as it is, without an extra scaling step.
    EXPECT_TRUE(shrinkToEdge(image, 1000).isSameRecipe(image));
}

}  // namespace
}  // namespace kelmo
