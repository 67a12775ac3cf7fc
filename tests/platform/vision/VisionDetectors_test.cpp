// The detectors on synthetic rasters: the scene rules fire on their cases and not on
// their near-misses; faces and salient objects come back as top-left boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/vision/VisionDetectors.h"

namespace kelmo::vision {
namespace {

// Owns packed RGBA rows of 4 bytes a pixel without padding. A view points into pixels, so the
// raster must outlive it and keep its size meanwhile.
struct Raster {
    int width, height;
    std::vector<std::uint8_t> pixels;
    RasterView view() const { return {pixels.data(), width, height, std::ptrdiff_t(width) * 4}; }
};

// Channels are ints so that a painter may add noise past either end of 0...255; make clamps them
// before storing.
struct C {
    int r, g, b;
};

Raster make(int w, int h, const std::function<C(int, int)>& color) {
    Raster out{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            C c = color(x, y);
            auto* p = &out.pixels[(std::size_t(y) * w + x) * 4];
            p[0] = std::uint8_t(std::clamp(c.r, 0, 255));
            p[1] = std::uint8_t(std::clamp(c.g, 0, 255));
            p[2] = std::uint8_t(std::clamp(c.b, 0, 255));
            p[3] = 255;
        }
    return out;
}

// A missing result reads as an absent label, as does a label with a confidence below 0.55.
bool hasLabel(const Raster& raster, const std::string& id) {
    auto labels = classifyScene(raster.view());
    if (!labels) return false;
    return std::any_of(labels->begin(), labels->end(),
                       [&](const Label& l) { return l.identifier == id && l.confidence >= 0.55; });
}

// Depends on the position alone, so each run draws the same raster. The hash is unsigned, where
// overflow wraps. Amplitude 40 takes it modulo 81, giving 0...80, and shifts that to -40...40.
int noise(int x, int y, int amplitude) {
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return int(h % std::uint32_t(2 * amplitude + 1)) - amplitude;
}

// A landscape: a smooth blue sky over textured green ground.
C landscape(int x, int y, int h, C sky) {
    // The sky brightens by one step every 20 rows: at height 256 it fills rows 0 to 127 and gains
    // 0 to 6 in red and green.
    if (y < h / 2) return {sky.r + y / 20, sky.g + y / 20, sky.b};
    int n = noise(x, y, 40);
    return {60 + n, 110 + n, 40 + n};
}

struct SceneCase {
    const char* what;
    Raster raster;
    bool sky;
    bool night;
};

// The near-misses of the blue sky each drop one of its traits: the ceiling its colour, the wall
// its smoothness, the dark sky its brightness.
TEST(SceneRules, FireOnTheirCasesOnly) {
    const int w = 384, h = 256;
    std::vector<SceneCase> cases;
    cases.push_back({"blue sky", make(w, h, [&](int x, int y) { return landscape(x, y, h, {120, 170, 230}); }), true, false});
    cases.push_back({"bright grey ceiling", make(w, h, [&](int x, int y) { return landscape(x, y, h, {205, 205, 205}); }),
                     false, false});
    cases.push_back({"textured blue wall", make(w, h, [&](int x, int y) {
                         int n = noise(x, y, 50);
                         return C{120 + n, 170 + n, 230 + n / 2};
                     }),
                     false, false});
    cases.push_back({"dark blue sky", make(w, h, [&](int x, int y) { return landscape(x, y, h, {20, 40, 90}); }), false,
                     false});
    auto lights = [&](int x, int y) {
        // Street lights: a few 4 × 4 dots on a very dark ground.
        bool light = (x % 64 < 4) && (y % 64 < 4) && y > h / 3;
        // At 384 × 256 the dots fall in 6 columns and, below row 85, in the 2 bands starting at
        // rows 128 and 192: 12 dots of 16 pixels, or 192 of 98,304 pixels, about 0.2 %.
        return light ? C{255, 240, 200} : C{8 + noise(x, y, 4), 8 + noise(x, y, 4), 12 + noise(x, y, 4)};
    };
    cases.push_back({"night with lights", make(w, h, lights), false, true});
    cases.push_back({"dark frame without lights", make(w, h, [&](int x, int y) {
                         return C{10 + noise(x, y, 5), 10 + noise(x, y, 5), 12};
                     }),
                     false, false});
    cases.push_back({"dark frame with a bright window", make(w, h, [&](int x, int y) {
                         // Strict comparisons make this 99 × 99 = 9801 pixels, some fifty times
                         // the lit area of the street lights, so brightness on a dark ground is
                         // not enough for "night".
                         bool window = x > 100 && x < 200 && y > 60 && y < 160;  // 10 % of the frame
                         return window ? C{250, 250, 250} : C{10, 10, 10};
                     }),
                     false, false});
    cases.push_back({"mid grey", make(w, h, [](int, int) { return C{128, 128, 128}; }), false, false});
    for (const auto& c : cases) {
        EXPECT_EQ(hasLabel(c.raster, "sky"), c.sky) << c.what;
        EXPECT_EQ(hasLabel(c.raster, "night"), c.night) << c.what;
        EXPECT_FALSE(hasLabel(c.raster, "person")) << c.what;
    }
}

TEST(Saliency, OneBrightObjectOnAFlatGround) {
    const int w = 256, h = 192;
    Raster raster = make(w, h, [&](int x, int y) {
        // The object's centre is at (0.25, 0.25) of the frame. With a bottom-left origin it would
        // come back at a height of 0.75 and fail the check on y.
        bool object = x >= 32 && x < 96 && y >= 24 && y < 72;  // top-left quarter
        return object ? C{230, 200, 60} : C{90, 90, 90};
    });
    auto boxes = detectSalientObjects(raster.view());
    ASSERT_TRUE(boxes);
    ASSERT_FALSE(boxes->empty());
    const Box& b = boxes->front();
    // The largest salient box lies around the object, in top-left coordinates.
    EXPECT_LT(b.y + b.height / 2, 0.5);
    EXPECT_LT(b.x + b.width / 2, 0.5);
    EXPECT_GT(b.x + b.width, 32.0 / w);
    // The object spans 0.125 to 0.375 of the width. These two bounds ask only that the box
    // overlaps that span, not that it fits tightly.
    EXPECT_LT(b.x, 96.0 / w);
}

TEST(Faces, NoneOnAFlatFrame) {
    Raster raster = make(200, 150, [](int, int) { return C{128, 128, 128}; });
    auto faces = detectFaces(raster.view());
    ASSERT_TRUE(faces);  // the cascade ran
    EXPECT_TRUE(faces->empty());
}

// No result at all is kept apart from an empty list, which means that a detector ran and found
// nothing, as on the flat frame.
TEST(Detectors, EmptyRasterRunsNothing) {
    RasterView empty;
    EXPECT_FALSE(detectFaces(empty));
    EXPECT_FALSE(detectSalientObjects(empty));
    EXPECT_FALSE(classifyScene(empty));
}

}  // namespace
}  // namespace kelmo::vision
