#include "engine/meter/SpotWhiteBalance.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/cubes/Cube.h"
#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "support/Pictures.h"

namespace kelmo {
namespace {

std::string refusal(const pixel::Image& image, const Grade& grade, const Engine::CubeLibrary& cubes, double x,
                    double y) {
    try {
        spotWhiteBalance(image, grade, cubes, x, y);
    } catch (const Problem& problem) {
        return problem.what();
    }
    return {};
}

pixel::Image flat(double r, double g, double b) {
    return pixel::Image::constant({r, g, b, 1}).cropped({0, 0, 40, 30});
}

TEST(SpotWhiteBalance, ThroughACropAndStraightenTheFramesCentreIsTheCropsCentre) {
    // Orange everywhere except a grey patch around (280, 90), counted from the top left.
    const pixel::Image source = test::picture(400, 300, [](int x, int y) {
        const bool patch = std::abs(x - 280) <= 20 && std::abs(y - 90) <= 20;
        return patch ? test::Rgba{0.3f, 0.3f, 0.3f, 1} : test::Rgba{0.5f, 0.2f, 0.05f, 1};
    });
    Grade grade;
    grade.warmth = 40;
    grade.tint = -12;
    Framing crop;
    crop.aspect = 1;
    crop.zoom = 4;
    crop.angle = 2.5;
    crop.centerX = 0.7;
    crop.centerY = 0.3;
    grade.crop = crop;
    const Grade sampled = spotWhiteBalance(source, grade, {}, 0.5, 0.5);
    EXPECT_NEAR(sampled.warmth, 0, 1e-3);
    EXPECT_NEAR(sampled.tint, 0, 1e-3);
    EXPECT_EQ(sampled.crop, grade.crop);
    // Without the crop the same point is the source's orange centre.
    Grade uncropped = grade;
    uncropped.crop.reset();
    EXPECT_EQ(refusal(source, uncropped, {}, 0.5, 0.5), "That spot is too colorful. Try a neutral gray.");
}

// A camera cube that takes a tenth off blue and adds a little green.
Cube tintingCube() {
    constexpr int n = 5;
    Cube cube;
    cube.dimension = n;
    auto lattice = std::make_shared<CubeLattice>();
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                lattice->insert(lattice->end(), {float(r) / (n - 1), std::min(1.0f, 1.05f * float(g) / (n - 1)),
                                                 0.9f * float(b) / (n - 1), 1});
    cube.data = lattice;
    return cube;
}

TEST(SpotWhiteBalance, TheCameraInputRunsBeforeTheSpotIsMeasured) {
    const Engine::CubeLibrary cubes{{"Tinting", tintingCube()}};
    const pixel::Image grey = flat(0.3, 0.3, 0.3);
    Grade grade;
    grade.camera = "Tinting";
    const Grade through = spotWhiteBalance(grey, grade, cubes, 0.5, 0.5);
    const Grade converted =
        spotWhiteBalance(cubes.at("Tinting").apply(grey, std::nullopt, std::nullopt), Grade{}, {}, 0.5, 0.5);
    EXPECT_NEAR(through.warmth, converted.warmth, 1e-9);
    EXPECT_NEAR(through.tint, converted.tint, 1e-9);
    EXPECT_LT(through.warmth, -1);  // the cube's blue loss is what was measured
    EXPECT_EQ(through.camera, grade.camera);
    // A cube the table lacks leaves the picture as it is.
    Grade missing;
    missing.camera = "Elsewhere";
    EXPECT_NEAR(spotWhiteBalance(grey, missing, cubes, 0.5, 0.5).warmth, 0, 1e-4);
}

TEST(SpotWhiteBalance, BlueAtThreePointOneTimesRedPassesAndJustAboveIsTooColourful) {
    const Grade passes = spotWhiteBalance(flat(0.1, 0.1, 0.310), Grade{}, {}, 0.5, 0.5);
    EXPECT_NEAR(passes.warmth, 100 * std::log2(3.10) / 1.86, 0.01);
    // The tint measured is −104.8, under the limit of 105 and held to −100.
    EXPECT_EQ(passes.tint, -100);
    EXPECT_EQ(refusal(flat(0.1, 0.1, 0.311), Grade{}, {}, 0.5, 0.5), "That spot is too colorful. Try a neutral gray.");
}

}  // namespace
}  // namespace kelmo
