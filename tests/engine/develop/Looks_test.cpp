/*
 * Renders one-row pictures through applyLook and compares the pixels with values worked out here,
 * or with the cube and conversion calls the look should amount to. The Grade supplies look name,
 * strength and camera title, while the CubeLibrary supplies the cubes that names refer to. Where a
 * look must change nothing, the image recipes are compared and no pixels are rendered. The last
 * test runs the same calls on two threads sharing one library.
 */
#include "engine/develop/Looks.h"

#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/CubeApply.h"
#include "platform/pixel/Bitmap.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <array>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace kelmo::Engine {
namespace {

using pixel::ColorSpace;
using pixel::Image;
using Pixels = std::vector<std::array<float, 3>>;

using test::rowPicture;

// The tests all render through the same raster context, so an expected and an actual picture can
// be compared with tolerance 0.
Pixels rendered(const Image& image, int width) { return test::renderedRow(rasterContext(), image, width); }

float toLinear(double encoded) { return float(ColorSpace::sRGB().transfer().decode(encoded)); }
float toSRGB(double linear) { return float(ColorSpace::sRGB().transfer().encode(linear)); }

// The order matters: the camera conversion test reads pixel 3 by index. The fifth pixel lies
// outside 0..1 on two channels, so the looks also meet values above white and below black. The
// fixed seed repeats the 40 random pixels on every run.
Pixels samplePixels() {
    Pixels pixels = {{0, 0, 0}, {1, 1, 1}, {0.18f, 0.18f, 0.18f}, {0.8f, 0.3f, 0.05f}, {1.6f, -0.1f, 0.4f}};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (int i = 0; i < 40; ++i) pixels.push_back({value(random), value(random), value(random)});
    return pixels;
}

// A tolerance of 0 demands equal values. The ASSERT macros return only from this helper, so a
// mismatch ends this comparison but the calling test goes on to its next check.
void expectNear(const Pixels& got, const Pixels& want, float tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[i][c], want[i][c], tolerance) << "pixel " << i << " channel " << c;
}

Grade gradeWith(std::string look, double mix, std::optional<std::string> camera = std::nullopt) {
    Grade grade;
    grade.look = std::move(look);
    grade.mix = mix;
    grade.camera = std::move(camera);
    return grade;
}

// A small look cube: each channel pushed through its own curve and mixed a little.
Cube lookCube() {
    // Nine nodes per axis put the spacing at 1/8, which is why the indices below are divided by 8
    // to span 0..1. Changing n means changing those divisors too.
    constexpr int n = 9;
    Cube cube;
    cube.dimension = n;
    auto lattice = std::make_shared<CubeLattice>();
    // Red varies fastest and blue slowest, so node (r, g, b) is number r + 9g + 81b of 729.
    // Swapping the loops would exchange the roles of the channels.
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const float x = r / 8.0f, y = g / 8.0f, z = b / 8.0f;
                // Red and blue each take in a share of the other, so the cube can't be replaced by
                // three separate curves. At (1, 0, 0) it gives (0.9, 0, 0.3).
                lattice->insert(lattice->end(), {std::sqrt(x) * 0.9f + 0.1f * z, y * y, 0.5f * z + 0.3f * x, 1.0f});
            }
    cube.data = lattice;
    return cube;
}

TEST(Looks, NothingIsAddedForCleanNoStrengthOrAnUnknownName) {
    const Image picture = rowPicture(samplePixels());
    CubeLibrary cubes{{"Mine", lookCube()}};
    // Clean returns the picture's own recipe at every strength, including those that would make
    // another look visible.
    for (double mix : {1.0, 0.5, 0.0, -0.3}) EXPECT_TRUE(applyLook(picture, gradeWith("Clean", mix), cubes).isSameRecipe(picture)) << mix;
    for (const char* look : {"Honey", "Chrome", "Mist", "Mono", "Winter", "Mine"})
        for (double mix : {0.0, -0.3}) EXPECT_TRUE(applyLook(picture, gradeWith(look, mix), cubes).isSameRecipe(picture));
    // A name that is neither built in nor in the table, at any strength; names are
    // case-sensitive, and an empty table holds nothing.
    for (const char* look : {"Missing LUT", "honey", "mine"})
        EXPECT_TRUE(applyLook(picture, gradeWith(look, 0.5), cubes).isSameRecipe(picture)) << look;
    // The cube look depends wholly on the table passed in: full strength with an empty table still
    // leaves the picture alone.
    EXPECT_TRUE(applyLook(picture, gradeWith("Mine", 1), {}).isSameRecipe(picture));
    EXPECT_TRUE(isBuiltInLook("Mono"));
    EXPECT_FALSE(isBuiltInLook("mono"));
    // Winter counts as a table look, so it needs an entry in the library just as an imported cube
    // does.
    EXPECT_FALSE(isBuiltInLook("Winter"));
}

TEST(Looks, HoneyAndMistAreTheirMatricesThenSaturation) {
    const Image picture = rowPicture({{0.5f, 0.5f, 0.5f}, {0.2f, 0.6f, 0.9f}});
    // Luma is taken after the gains, not from the input. For grey 0.5 through Honey it is 0.51675,
    // so red ends at 0.51675 + 0.94 × (0.573 − 0.51675) ≈ 0.5696. Taking luma first would give 0.5
    // as the pivot and other results.
    auto expected = [](std::array<double, 3> c, std::array<double, 3> gain, double bias, double saturation) {
        for (int i = 0; i < 3; ++i) c[i] = c[i] * gain[i] + bias;
        const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
        return std::array<float, 3>{float(y + saturation * (c[0] - y)), float(y + saturation * (c[1] - y)),
                                    float(y + saturation * (c[2] - y))};
    };
    // Grey 0.5 becomes (0.573, 0.5105, 0.413) through Honey's matrix.
    expectNear(rendered(applyLook(picture, gradeWith("Honey", 1), {}), 2),
               {expected({0.5, 0.5, 0.5}, {1.14, 1.015, 0.82}, 0.003, 0.94),
                expected({0.2, 0.6, 0.9}, {1.14, 1.015, 0.82}, 0.003, 0.94)},
               1e-6f);
    expectNear(rendered(applyLook(picture, gradeWith("Mist", 1), {}), 2),
               {expected({0.5, 0.5, 0.5}, {0.92, 0.94, 1.02}, 0.016, 0.74),
                expected({0.2, 0.6, 0.9}, {0.92, 0.94, 1.02}, 0.016, 0.74)},
               1e-6f);
}

// The photo effects are our own definitions; these values fix them (sRGB-encoded in
// and out).
TEST(Looks, ChromeAndMonoGoldenValues) {
    const std::vector<std::array<double, 3>> encoded = {
        {0.2, 0.5, 0.8}, {0.9, 0.3, 0.1}, {0.5, 0.5, 0.5}, {1.0, 1.0, 1.0}, {0.05, 0.1, 0.02}};
    const std::vector<std::array<double, 3>> chrome = {{0.109909, 0.512109, 0.908978},
                                                       {1.000000, 0.244616, 0.015622},
                                                       {0.5, 0.5, 0.5},
                                                       {1, 1, 1},
                                                       {0.030635, 0.081948, 0.002886}};
    const std::vector<double> mono = {0.426122, 0.445489, 0.5, 1.0, 0.040401};
    Pixels linear;
    // The golden table is in encoded values but pictures hold linear ones, so inputs are decoded
    // here and results encoded again before comparing.
    for (const auto& e : encoded) linear.push_back({toLinear(e[0]), toLinear(e[1]), toLinear(e[2])});
    // Beyond white and below black count as white and black.
    linear.push_back({1.8f, -0.2f, -3.0f});
    const int width = int(linear.size());

    // The limited pixel was appended after the table's five, so the loop over the table skips it
    // and back() reaches it.
    const Pixels c = rendered(applyLook(rowPicture(linear), gradeWith("Chrome", 1), {}), width);
    const Pixels m = rendered(applyLook(rowPicture(linear), gradeWith("Mono", 1), {}), width);
    for (std::size_t i = 0; i < encoded.size(); ++i)
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_NEAR(toSRGB(c[i][ch]), chrome[i][ch], 2e-5) << i << " " << ch;
            EXPECT_NEAR(toSRGB(m[i][ch]), mono[i], 2e-5) << i << " " << ch;
        }
    // (1, 0, 0) after limiting: chrome keeps full red, mono is 0.30 grey through its curve.
    EXPECT_NEAR(toSRGB(c.back()[0]), 1.0, 2e-5);
    EXPECT_NEAR(toSRGB(c.back()[1]), 0.0, 2e-5);
    // The curve adds 0.6·g·(1 − g)·(2g − 1), which leaves 0, 0.5 and 1 in place, darkens below the
    // middle and brightens above it. Here 0.30 becomes 0.30 − 0.0504 = 0.2496.
    const double grey = 0.30 + 0.6 * 0.30 * 0.70 * (2 * 0.30 - 1);
    EXPECT_NEAR(toSRGB(m.back()[2]), grey, 2e-5);
}

TEST(Looks, StrengthBlendsLinearlyFromThePictureToTheLook) {
    const Pixels pixels = samplePixels();
    const int width = int(pixels.size());
    const Image picture = rowPicture(pixels);
    CubeLibrary cubes{{"Mine", lookCube()}};
    // The reference is the cube's own filter without applyLook, so the checks at full strength
    // show that no blending residue is left.
    const Pixels full = rendered(cubes.at("Mine").filter(picture), width);
    expectNear(rendered(applyLook(picture, gradeWith("Mine", 1), cubes), width), full, 0);
    // Strength above 1 acts as 1; without that limit the blend would extrapolate past the look.
    expectNear(rendered(applyLook(picture, gradeWith("Mine", 4), cubes), width), full, 0);
    Pixels half;
    for (int i = 0; i < width; ++i)
        half.push_back({0.5f * (pixels[i][0] + full[i][0]), 0.5f * (pixels[i][1] + full[i][1]),
                        0.5f * (pixels[i][2] + full[i][2])});
    // The blend is linear in the working values, also for the pixel outside 0..1: an input red of
    // 1.6 counts with half of 1.6, not half of 1.
    expectNear(rendered(applyLook(picture, gradeWith("Mine", 0.5), cubes), width), half, 1e-6f);

    // Mono half way: between the picture and its black-and-white rendering, same extent.
    const Image mono = applyLook(picture, gradeWith("Mono", 0.5), {});
    EXPECT_EQ(mono.extent(), picture.extent());
    const Pixels bw = rendered(photoEffectNoir(picture), width);
    const Pixels mixed = rendered(mono, width);
    for (int i = 0; i < width; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(mixed[i][c], 0.5f * (pixels[i][c] + bw[i][c]), 1e-6f);
}

TEST(Looks, TheCameraConversionDecidesHowACubeLookSeesItsValues) {
    const Pixels pixels = samplePixels();
    const int width = int(pixels.size());
    const Image picture = rowPicture(pixels);
    const Cube mine = lookCube();
    // Both names hold the same cube, so any difference between the Mine and Winter results can
    // only come from how the name is treated.
    CubeLibrary cubes{{"Mine", mine}, {"Winter", mine}};
    const Pixels viaFilter = rendered(mine.filter(picture), width);
    const Pixels viaRec709 = rendered(mine.apply(picture, std::nullopt, rec709ColorSpace()), width);
    // Without this gap the comparisons below would pass whichever of the two ways applyLook took.
    // Pixel 3 is the saturated (0.8, 0.3, 0.05).
    ASSERT_GT(std::fabs(viaFilter[3][0] - viaRec709[3][0]), 1e-3f);  // the two roads differ

    const std::string toRec709 = conversionTitle(CameraProfile::sLog3);
    const std::string toLog = CameraTransform{CameraProfile::sLog3, CameraProfile::vLog}.title();
    expectNear(rendered(applyLook(picture, gradeWith("Mine", 1), cubes), width), viaFilter, 0);
    expectNear(rendered(applyLook(picture, gradeWith("Mine", 1, toRec709), cubes), width), viaFilter, 0);
    // A camera title that isn't a known conversion is treated like no camera at all.
    expectNear(rendered(applyLook(picture, gradeWith("Mine", 1, "An imported camera LUT"), cubes), width), viaFilter, 0);
    // Only a conversion with a log output switches the look to Rec.709 values; the input profile
    // is the same sLog3 as in the title that keeps the filter.
    expectNear(rendered(applyLook(picture, gradeWith("Mine", 1, toLog), cubes), width), viaRec709, 0);
    // Winter always runs through its own filter.
    expectNear(rendered(applyLook(picture, gradeWith("Winter", 1, toLog), cubes), width), viaFilter, 0);

    // A built-in conversion used as a look: its own conversion at offset 0, or in
    // Rec.709 after a log output.
    const std::string vLogTitle = conversionTitle(CameraProfile::vLog);
    // at() throws if the built-in table lacks this title, which fails the test instead of passing
    // on an empty look.
    CubeLibrary builtIn{{vLogTitle, builtInCameraCubes().at(vLogTitle)}};
    const CameraTransform vLog{CameraProfile::vLog, std::nullopt};
    // The expected picture comes from CameraTransform, not from the cube's filter: a title of a
    // built-in conversion is recognised even though it is looked up as a table entry.
    expectNear(rendered(applyLook(picture, gradeWith(vLogTitle, 1), builtIn), width),
               rendered(CameraTransform::apply(picture, std::nullopt, vLog, 0), width), 0);
    expectNear(rendered(applyLook(picture, gradeWith(vLogTitle, 1, toLog), builtIn), width),
               rendered(CameraTransform::apply(picture, rec709ColorSpace(), vLog, 0), width), 0);
}

TEST(Looks, TheWinterLookFromTheResources) {
    CubeLibrary cubes{{"Winter", Cube::loadWinter(Url::fromFilePath(KELMO_RESOURCES "/Winter.rgba"))}};
    const Image picture = rowPicture({{0, 0, 0}, {0.18f, 0.18f, 0.18f}});
    // Only relations are checked, so the resource's exact numbers may change as long as black
    // gains some red and still more blue.
    const Pixels out = rendered(applyLook(picture, gradeWith("Winter", 1), cubes), 2);
    // Lifted, cool blacks.
    EXPECT_GT(out[0][2], out[0][0]);
    EXPECT_GT(out[0][0], 0.0f);
}

TEST(Looks, TwoThreadsApplyingOneImportedLookBothGetTheirOwnPictures) {
    CubeLibrary cubes{{"Mine", lookCube()}};
    const Pixels a = samplePixels();
    Pixels b = a;
    // The braces build a whole new pixel before it is assigned, so no channel is read after being
    // overwritten. Rotating the channels makes the two pictures differ, and a result that reached
    // the wrong thread would show.
    for (auto& p : b) p = {p[2], p[0], p[1]};
    const int width = int(a.size());
    const Pixels wantA = rendered(cubes.at("Mine").filter(rowPicture(a)), width);
    const Pixels wantB = rendered(cubes.at("Mine").filter(rowPicture(b)), width);
    Pixels gotA, gotB;
    // The threads share the library and the render context, but each writes only its own result.
    // Each round replaces the previous one, so the comparison sees the twentieth.
    std::thread first([&] {
        for (int i = 0; i < 20; ++i) gotA = rendered(applyLook(rowPicture(a), gradeWith("Mine", 1), cubes), width);
    });
    std::thread second([&] {
        for (int i = 0; i < 20; ++i) gotB = rendered(applyLook(rowPicture(b), gradeWith("Mine", 1), cubes), width);
    });
    // Both joins must come before the comparisons, which read the vectors the threads write.
    first.join();
    second.join();
    expectNear(gotA, wantA, 0);
    expectNear(gotB, wantB, 0);
}

}  // namespace
}  // namespace kelmo::Engine
