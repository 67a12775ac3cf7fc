/*
 * Checks which canvases and clip motions pass isValid(), how motions and poses compare and hash,
 * and how both go through JSON. Layers are judged against a set of clips, which the tests take
 * from items(); a motion is judged alone. Several tests change one field of a passing value and
 * expect the verdict to turn, so a failure points at one rule. The coding test encodes one canvas
 * and alters copies of that JSON, one key at a time.
 */
#include "timeline/model/TimelineCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "records/Frame.h"
#include "records/JsonCoding.h"
#include "support/JsonDom.h"

namespace kelmo {
namespace {

using nlohmann::json;
using test::fromDom;
using test::toDom;

Frame item(const std::string& path) {
    Frame frame{Url::fromFilePath(path)};
    return frame;
}

// The still belongs to the set but is no clip, so the layer test can tell those two conditions
// apart.
const std::vector<Frame>& items() {
    static const std::vector<Frame> all = {item("/shoot/A.mov"), item("/shoot/B.MP4"), item("/shoot/still.jpg")};
    return all;
}

// Each call gives a layer with an id of its own, which the tests with several layers rely on.
VideoLayer layerOf(const std::string& path) {
    VideoLayer layer;
    layer.source = Url::fromFilePath(path);
    layer.start = 0;
    layer.end = 2;
    return layer;
}

TEST(TimelineCanvas, SizeColourAndBarsRanges) {
    // Zero by zero passes, but a single zero side does not. 1921 is odd and fails; 126 is even and
    // still too small. The size limit works either way round: 8192 by 4320 and 4320 by 8192 pass,
    // while two more on either side of the first fails.
    struct Case {
        std::int64_t width, height, background;
        double bars;
        bool valid;
    } cases[] = {
        {0, 0, 0, 0, true},           {0, 1080, 0, 0, false},        {1920, 1080, 0, 0, true},
        {1921, 1080, 0, 0, false},    {126, 1080, 0, 0, false},      {8192, 4320, 0, 0, true},
        {4320, 8192, 0, 0, true},     {8192, 4322, 0, 0, false},     {8194, 1080, 0, 0, false},
        {-1920, 1080, 0, 0, false},   {1920, 1080, 0xFFFFFF, 0, true}, {1920, 1080, 0x1000000, 0, false},
        {1920, 1080, -1, 0, false},   {1920, 1080, 0, 0.45, true},   {1920, 1080, 0, 0.46, false},
        {1920, 1080, 0, NAN, false},
    };
    for (const auto& c : cases) {
        TimelineCanvas canvas{c.width, c.height, c.background, c.bars, {}};
        EXPECT_EQ(canvas.isValid(items()), c.valid) << c.width << "x" << c.height << " bg " << c.background
                                                    << " bars " << c.bars;
    }
}

TEST(TimelineCanvas, LayersMustShowClipsOfTheSetWithTheirOwnIds) {
    TimelineCanvas canvas;
    for (int i = 0; i < 8; ++i) canvas.layers.push_back(layerOf(i % 2 ? "/shoot/A.mov" : "/shoot/B.MP4"));
    EXPECT_TRUE(canvas.isValid(items()));  // capitals in the extension still count as a clip
    canvas.layers.push_back(layerOf("/shoot/A.mov"));
    EXPECT_FALSE(canvas.isValid(items()));  // nine layers

    TimelineCanvas twins;
    // Two layers may show the same clip; it is the shared id that is refused.
    twins.layers = {layerOf("/shoot/A.mov"), layerOf("/shoot/A.mov")};
    EXPECT_TRUE(twins.isValid(items()));
    twins.layers[1].id = twins.layers[0].id;
    EXPECT_FALSE(twins.isValid(items()));

    for (const char* source : {"/shoot/still.jpg", "/elsewhere/C.mov"}) {
        TimelineCanvas canvas2;
        canvas2.layers = {layerOf(source)};
        EXPECT_FALSE(canvas2.isValid(items())) << source;
    }

    TimelineCanvas timing;
    timing.layers = {layerOf("/shoot/A.mov")};
    timing.layers[0].offset = 31'536'000;
    EXPECT_TRUE(timing.isValid(items()));
    timing.layers[0].end = timing.layers[0].start;
    EXPECT_FALSE(timing.isValid(items()));
}

TEST(ClipMotion, RangesOfPoseKeysAndCrop) {
    ClipMotion motion;
    EXPECT_TRUE(motion.isValid());
    motion.pose.scale = 0.02;
    motion.pose.rotation = -1080;
    EXPECT_TRUE(motion.isValid());
    motion.pose.scale = 0.01;
    EXPECT_FALSE(motion.isValid());

    ClipMotion keyed;
    // Times 0 to 999 make 1000 keys, which pass. One more fails although its time still rises, so
    // the count is the limit.
    for (int i = 0; i < 1000; ++i) keyed.keys.push_back({double(i), LayerPose{}});
    EXPECT_TRUE(keyed.isValid());  // first key at time 0 passes
    keyed.keys.push_back({1000.0, LayerPose{}});
    EXPECT_FALSE(keyed.isValid());
    ClipMotion same;
    same.keys = {{1, {}}, {1, {}}};
    EXPECT_FALSE(same.isValid());

    ClipMotion cropped;
    cropped.crop = Framing{8.0 / 9.0, 5, 0, 0.5, 0.5};
    EXPECT_TRUE(cropped.isValid());
    cropped.crop->aspect = 1.5;
    EXPECT_FALSE(cropped.isValid());
    cropped.crop = Framing{1, 1, 2, 0.5, 0.5};
    EXPECT_FALSE(cropped.isValid());  // layers are never straightened
}

TEST(ClipMotion, EqualityAndHashing) {
    ClipMotion a, b;
    a.keys = {{1, {}}};
    b.keys = {{1, {}}};
    b.keys[0].pose.opacity = 0.5;
    EXPECT_NE(a, b);
    // Zero and minus zero compare equal but differ in their bits. Equal poses must hash alike, or
    // a hashed lookup would miss, so the hash cannot simply take the raw bytes.
    LayerPose zero, negativeZero;
    negativeZero.x = -0.0;
    zero.x = 0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hashValue(zero), hashValue(negativeZero));
}

TEST(TimelineCanvasCoding, RoundTripsAndRefusesWhereItMust) {
    TimelineCanvas canvas{1920, 1080, 0x102030, 0.1, {layerOf("/shoot/A.mov")}};
    canvas.layers[0].motion.blend = LayerBlend::screen;
    json encoded = toDom(canvas);
    EXPECT_FALSE(encoded["layers"][0]["motion"].contains("crop"));
    EXPECT_EQ(encoded["layers"][0]["motion"]["blend"], "Screen");
    EXPECT_EQ(encoded["layers"][0]["id"], canvas.layers[0].id.string());
    EXPECT_EQ(encoded["layers"][0]["source"], "file:///shoot/A.mov");
    EXPECT_EQ(fromDom<TimelineCanvas>(encoded), canvas);

    json extra = encoded;
    extra["unknown"] = 1;
    EXPECT_EQ(fromDom<TimelineCanvas>(extra), canvas);

    json noBars = encoded;
    // A missing field is an error, while the unknown one above was ignored.
    noBars.erase("bars");
    EXPECT_THROW(fromDom<TimelineCanvas>(noBars), JsonDecodeError);

    json badBlend = encoded;
    // Names are matched with their capitals: only the first letter differs from the encoded name.
    badBlend["layers"][0]["motion"]["blend"] = "screen";
    EXPECT_THROW(fromDom<TimelineCanvas>(badBlend), JsonDecodeError);

    json fractionalWidth = encoded;
    // A fraction is refused, not cut down to 1920.
    fractionalWidth["width"] = 1920.5;
    EXPECT_THROW(fromDom<TimelineCanvas>(fractionalWidth), JsonDecodeError);

    json motion = toDom(ClipMotion{});
    EXPECT_EQ(fromDom<ClipMotion>(motion), ClipMotion{});
}

}  // namespace
}  // namespace kelmo
