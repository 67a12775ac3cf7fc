/*
 * Checks the colour-grading chain behind Engine::develop by rendering small made-up pictures to
 * linear floats and comparing the pixels. The helpers build the input pictures, the lookup cubes
 * and a flat copy of each render, and maxDifference reduces two renders to one number for the
 * tests to judge. Early tests show which grades leave the picture alone, the middle ones set one
 * step against a formula or a direct call to that step, and the last runs a full grade against the
 * same steps applied by hand. Many comparisons come in pairs: a small difference from the expected
 * picture and a large one from the input or from a wrong order.
 */
#include "engine/develop/Develop.h"

#include "engine/develop/TemporalFilter.h"
#include "engine/cameras/CameraConversion.h"
#include "engine/develop/DevelopSteps.h"
#include "engine/develop/Looks.h"
#include "engine/develop/FramingApply.h"
#include "engine/develop/MaskApply.h"
#include "engine/develop/NoiseReduction.h"
#include "platform/pixel/ColorOps.h"

#include <gtest/gtest.h>

#include "support/Pictures.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::Image;
namespace ops = pixel::ops;

using Pixel = std::array<float, 4>;

using test::picture;

Image uniform(float r, float g, float b, int w = 8, int h = 6) { return test::flatPicture(w, h, {r, g, b}); }

// A picture with smooth colour ramps, values above 1 and a little pseudo-random
// grain, so every step has something to change.
Image testPicture(int w = 48, int h = 36, unsigned seed = 1) {
    // Unsigned arithmetic wraps, so the hash gives the same grain on every run. The grain lies
    // between -0.02 and just under 0.02 and is shared by the three colour channels. The seed
    // changes the grain and nothing else, so pictures with different seeds act as noisy frames of
    // one still scene. Red ends near 1.29 at the right edge of the default size, which puts values
    // above white into the input.
    return picture(w, h, [=](int x, int y) {
        unsigned n = (unsigned(x) * 73856093u) ^ (unsigned(y) * 19349663u) ^ (seed * 83492791u);
        n = (n ^ (n >> 13)) * 1274126177u;
        const float grain = float(n % 1000) / 1000.0f * 0.04f - 0.02f;
        return Pixel{0.02f + 1.3f * float(x) / float(w) + grain, 0.05f + 0.8f * float(y) / float(h) + grain,
                     0.3f + 0.25f * std::sin(0.3f * float(x + y)) + grain, 1};
    });
}

struct Rendered {
    int width = 0;
    int height = 0;
    std::vector<float> values;  // RGBA, top row first
    Pixel at(int x, int y) const {
        // The cast to size_t comes before the multiplication, so the index is not worked out in
        // int. In a picture 8 wide, pixel (3, 2) starts at (2 * 8 + 3) * 4 = 76. Nothing checks
        // the range, so callers must stay inside width and height.
        const float* p = &values[(std::size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

Rendered render(const Image& image) {
    const Bitmap bitmap = test::renderLinear(image);
    Rendered out{bitmap.width(), bitmap.height(), {}};
    for (int y = 0; y < bitmap.height(); ++y) {
        // Rows are fetched one at a time, so the copy assumes nothing about how one bitmap row
        // follows another. The result owns its values and stays valid after the bitmap is gone.
        const float* row = bitmap.row<float>(y);
        out.values.insert(out.values.end(), row, row + 4 * bitmap.width());
    }
    return out;
}

// The largest difference between two renders of the same size.
double maxDifference(const Rendered& a, const Rendered& b) {
    // The fatal ASSERT macros need a void function, so a size mismatch is recorded here and the
    // code goes on. The test on the value count below then keeps the loop inside both vectors.
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.values.size() != b.values.size()) return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        const double d = std::fabs(double(a.values[i]) - double(b.values[i]));
        // Written as a negated comparison because every comparison with NaN is false: d > worst
        // would skip a NaN pixel. Here NaN enters the branch and becomes infinity, which no upper
        // limit in the tests accepts.
        if (!(d <= worst)) worst = std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
    }
    return worst;
}

void expectPixelNear(const Pixel& actual, const std::array<double, 4>& expected, double tolerance) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

// An empty table. Built-in looks such as "Honey" are still found without it, while a camera name
// has nothing to match and its step is skipped.
const Engine::CubeLibrary kNoCubes;

// Passes no source colour space. Tests that need to name one call Engine::develop directly.
Image develop(const Image& image, const Grade& grade, const std::vector<Image>& neighbours = {},
              double time = 0, const Engine::CubeLibrary& cubes = kNoCubes) {
    return Engine::develop(image, grade, cubes, neighbours, std::nullopt, time);
}

// A 2-point cube that gives every colour back (an imported LUT: no transform).
Cube identityCube() {
    Cube cube;
    cube.dimension = 2;
    auto lattice = std::make_shared<CubeLattice>();
    // Red is the innermost loop, so it varies fastest in the lattice. Each of the 8 points holds
    // its own coordinates as its colour, so interpolating between them returns the input for
    // values from 0 to 1.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) lattice->insert(lattice->end(), {float(r), float(g), float(b), 1});
    cube.data = lattice;
    return cube;
}

// A 9-point lattice that cubes each channel: far from straight, so it gives another
// result before a resampling step than after it.
Cube curvedCube() {
    Cube cube;
    cube.dimension = 9;
    auto lattice = std::make_shared<CubeLattice>();
    // Dividing by 8.0 keeps the fraction, where an integer division would give 0 for every i below
    // 8. The middle point, i = 4, stands for 0.5 and stores 0.125.
    const auto curve = [](int i) { return float(std::pow(i / 8.0, 3)); };
    for (int b = 0; b < 9; ++b)
        for (int g = 0; g < 9; ++g)
            for (int r = 0; r < 9; ++r) lattice->insert(lattice->end(), {curve(r), curve(g), curve(b), 1});
    cube.data = lattice;
    return cube;
}

// ---------------------------------------------------------------- neutral grades

TEST(Develop, NeutralGradesReturnTheInputRecipe) {
    const Image input = testPicture();
    struct Case {
        const char* name;
        std::function<void(Grade&)> set;
    };
    // Each entry sets something that must count as no change. Several pair a switched-off step
    // with a setting that depends on it, such as retained detail without reduction or a log
    // exposure for an unknown camera, so the dependent value alone must not start the step.
    const std::vector<Case> cases = {
        {"new grade", [](Grade&) {}},
        {"Clean at half strength", [](Grade& g) { g.mix = 0.5; }},
        {"negative zero values", [](Grade& g) { g.exposure = g.warmth = g.tint = g.shadows = g.highlights = g.color = -0.0; }},
        {"stored contrast 0", [](Grade& g) { g.contrastAmount = 0; }},
        {"reduction 0 with detail", [](Grade& g) { g.reduction = 0; g.retainedDetail = 20; }},
        {"negative reduction", [](Grade& g) { g.reduction = -12; }},
        {"detail without reduction", [](Grade& g) { g.retainedDetail = 90; }},
        {"temporal without neighbours", [](Grade& g) { g.temporalAmount = 40; }},
        {"temporal 0", [](Grade& g) { g.temporalAmount = 0; }},
        {"camera missing from the table", [](Grade& g) { g.camera = "Lost LUT"; g.logExposure = 1; }},
        {"bypass flag alone", [](Grade& g) { g.cameraBypassed = true; }},
        {"empty mask list", [](Grade& g) { g.masks = std::vector<LocalMask>{}; }},
        {"neutral mask", [](Grade& g) { g.masks = std::vector<LocalMask>{LocalMask{}}; }},
        {"identity crop", [](Grade& g) { g.crop = Framing{}; }},
        {"look missing from the table", [](Grade& g) { g.look = "Nowhere"; g.mix = 0.5; }},
        {"look at strength 0", [](Grade& g) { g.look = "Honey"; g.mix = 0; }},
        {"look at negative strength", [](Grade& g) { g.look = "Mono"; g.mix = -0.3; }},
    };
    for (const Case& c : cases) {
        // A fresh grade for each case keeps one setting from leaking into the next. The check
        // compares recipes and not rendered pixels, so it is stricter than asking for an equal
        // picture.
        Grade grade;
        c.set(grade);
        EXPECT_TRUE(develop(input, grade).isSameRecipe(input)) << c.name;
    }
}

TEST(Develop, TemporalNeighboursOfAnotherSizeLeaveTheFrameUnfiltered) {
    const Image input = testPicture();
    Grade grade;
    grade.temporalAmount = 40;
    // Only the width differs, 40 against 48, so a check of the height alone would not catch it.
    const std::vector<Image> mismatched = {testPicture(40, 36, 2)};
    EXPECT_TRUE(develop(input, grade, mismatched).isSameRecipe(input));

    // The rest of the chain still runs.
    grade.exposure = 1;
    EXPECT_LT(maxDifference(render(develop(input, grade, mismatched)),
                            render(input.applying(ops::colorMatrix({2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0})))),
              1e-6);
}

// ---------------------------------------------------------------- each step

TEST(Develop, ExposureAndWhiteBalanceGains) {
    struct Case {
        double exposure, warmth, tint;
        double red, green, blue;
    };
    // A gain is 2 to the power of the exposure plus the balance terms. Warmth 100 adds 0.86 to red
    // and takes 1 from blue, giving 1.815 and 0.5. Tint 100 adds 0.25 to red and blue and takes
    // 0.47 from green. The last row mixes all three: warmth -50 gives red -0.43 and blue +0.5,
    // tint 30 adds 0.075 to both and takes 0.141 from green, and exposure -1 halves everything.
    const Case cases[] = {
        {0, 100, 0, 1.8150383, 1, 0.5},
        {0, 0, 100, 1.1892071, 0.7219646, 1.1892071},
        {1, 0, 0, 2, 2, 2},
        {-1, -50, 30, 0.5 * std::exp2(-0.43 + 0.075), 0.5 * std::exp2(-0.141), 0.5 * std::exp2(0.075 + 0.5)},
    };
    for (const Case& c : cases) {
        const Engine::BalanceGains g = Engine::balanceGains(c.exposure, c.warmth, c.tint);
        EXPECT_NEAR(g.red, c.red, 1e-6);
        EXPECT_NEAR(g.green, c.green, 1e-6);
        EXPECT_NEAR(g.blue, c.blue, 1e-6);

        // Through the chain: one diagonal matrix, alpha untouched, nothing clamped.
        Grade grade;
        grade.exposure = c.exposure;
        grade.warmth = c.warmth;
        grade.tint = c.tint;
        const Rendered out = render(develop(uniform(0.2f, 0.9f, 1.5f), grade));
        expectPixelNear(out.at(3, 2), {0.2 * c.red, 0.9 * c.green, 1.5 * c.blue, 1}, 2e-6);
    }
}

TEST(Develop, ContrastPivotsOnMiddleGrey) {
    // The power is 2^(amount / 170) and the scale is 0.18^(1 - power). At 170 a value v becomes v
    // * v / 0.18, so 0.18 maps to itself, 1 rises to 5.5556 and 0.09 falls to 0.045.
    const Engine::ContrastCurve curve = Engine::contrastCurve(170);
    EXPECT_DOUBLE_EQ(curve.power, 2);
    EXPECT_NEAR(curve.scale, 1 / 0.18, 1e-12);

    Grade grade;
    grade.contrastAmount = 170;
    const Image ramp = picture(3, 1, [](int x, int) {
        const float v[] = {0.18f, 1.0f, 0.09f};
        return Pixel{v[x], v[x], v[x], 1};
    });
    Rendered out = render(develop(ramp, grade));
    EXPECT_NEAR(out.at(0, 0)[0], 0.18, 1e-6);
    EXPECT_NEAR(out.at(1, 0)[1], 5.5555556, 1e-5);
    EXPECT_NEAR(out.at(2, 0)[2], 0.045, 1e-6);  // half the ratio becomes a quarter

    // The power is now 0.5 and the scale is the square root of 0.18, so white comes down to about
    // 0.424 while 0.18 stays put.
    grade.contrastAmount = -170;  // the square root of the ratio
    out = render(develop(ramp, grade));
    EXPECT_NEAR(out.at(0, 0)[0], 0.18, 1e-6);
    EXPECT_NEAR(out.at(1, 0)[0], 0.18 * std::sqrt(1 / 0.18), 1e-5);
}

TEST(Develop, SaturationMixesWithLuminance) {
    const Image input = uniform(0.6f, 0.3f, 0.1f);
    // The luminance is 0.34934 with the Rec.709 weights. At +100 blue becomes 0.2 - 0.34934 =
    // -0.14934, so the expected result also requires that negative values are not clamped to zero.
    const double y = 0.2126 * 0.6 + 0.7152 * 0.3 + 0.0722 * 0.1;
    Grade grade;
    grade.color = -100;  // grey
    expectPixelNear(render(develop(input, grade)).at(0, 0), {y, y, y, 1}, 1e-6);
    grade.color = 100;  // twice the distance from grey
    expectPixelNear(render(develop(input, grade)).at(0, 0), {2 * 0.6 - y, 2 * 0.3 - y, 2 * 0.1 - y, 1}, 1e-6);
}

TEST(Develop, HighlightsAndShadowsShapeTheToneCurve) {
    // The five columns are black, a dark tone, a mid tone, white and a colour above white. Tests
    // below pick them by x, so the order matters.
    const Image input = picture(5, 1, [](int x, int) {
        const float v[][3] = {{0, 0, 0}, {0.02f, 0.03f, 0.015f}, {0.5f, 0.4f, 0.3f}, {1, 1, 1}, {2, 3, 4}};
        return Pixel{v[x][0], v[x][1], v[x][2], 1};
    });
    const Rendered before = render(input);

    // Highlights −100 with shadows 0 still runs: the upper tones come down.
    Grade grade;
    grade.highlights = -100;
    Image developed = develop(input, grade);
    EXPECT_FALSE(developed.isSameRecipe(input));
    Rendered out = render(developed);
    EXPECT_LT(out.at(2, 0)[1], before.at(2, 0)[1] * 0.95);
    // Black, white and values above white stay; the hue of a changed pixel is kept.
    expectPixelNear(out.at(0, 0), {0, 0, 0, 1}, 1e-6);
    expectPixelNear(out.at(3, 0), {1, 1, 1, 1}, 1e-5);
    expectPixelNear(out.at(4, 0), {2, 3, 4, 1}, 1e-5);
    // All channels must be scaled by the same factor. The ratio of red to blue, 0.5 / 0.3, would
    // shift if the curve ran on each channel separately.
    EXPECT_NEAR(out.at(2, 0)[0] / out.at(2, 0)[2], 0.5 / 0.3, 1e-4);

    // Shadows +100 lift the dark tones far more than the light ones.
    grade = Grade();
    grade.shadows = 100;
    out = render(develop(input, grade));
    // Each lift is the ratio of output to input, so a dark and a mid tone can be compared although
    // their levels differ.
    const double darkLift = out.at(1, 0)[1] / before.at(1, 0)[1];
    const double midLift = out.at(2, 0)[1] / before.at(2, 0)[1];
    EXPECT_GT(darkLift, 1.3);
    EXPECT_GT(darkLift, midLift);
    expectPixelNear(out.at(3, 0), {1, 1, 1, 1}, 1e-5);

    // The chain's amounts are highlights / 100 + 1 and shadows / 100.
    grade.highlights = -30;
    grade.shadows = 45;
    // Highlights -30 becomes 0.7 and shadows 45 becomes 0.45. The neutral amounts therefore
    // differ: 1 for highlights and 0 for shadows.
    EXPECT_LT(maxDifference(render(develop(input, grade)),
                            render(input.applying(ops::highlightShadowAdjust(0.7, 0.45)))),
              1e-6);
}

TEST(Develop, SpatialNoiseReductionSmoothsWithRetainedDetailDefaultingTo50) {
    const Image input = testPicture();
    Grade grade;
    grade.reduction = 70;
    const Rendered out = render(develop(input, grade));
    // Retained detail is still unset here, so the expected picture gets 50 explicitly.
    EXPECT_LT(maxDifference(out, render(spatialDenoise(input, 70, 50))), 1e-6);
    // Guards the comparison above, which would also pass if both sides returned the input
    // unchanged.
    EXPECT_GT(maxDifference(out, render(input)), 1e-3);

    grade.retainedDetail = 10;
    EXPECT_LT(maxDifference(render(develop(input, grade)), render(spatialDenoise(input, 70, 10))), 1e-6);
}

TEST(Develop, TemporalNoiseReductionUsesTheNeighbours) {
    const Image frame = testPicture(48, 36, 1);
    // Same size and same ramps as the frame with other grain, which is what the filter needs to
    // run and have noise to reduce.
    const std::vector<Image> neighbours = {testPicture(48, 36, 2), testPicture(48, 36, 3)};
    Grade grade;
    grade.temporalAmount = 60;
    const Rendered out = render(develop(frame, grade, neighbours));
    const auto expected = TemporalStream::filter(frame, neighbours, 60);
    // The filter returns an optional, so the test must stop here before the value is read below.
    ASSERT_TRUE(expected.has_value());
    EXPECT_LT(maxDifference(out, render(*expected)), 1e-6);
    EXPECT_GT(maxDifference(out, render(frame)), 1e-3);
}

TEST(Develop, MasksRunAtTheFrameTime) {
    // With 41 pixels a side, the centre of pixel 20 lies at 20.5 / 41 = 0.5 exactly, the middle of
    // the picture.
    const Image input = uniform(0.2f, 0.2f, 0.2f, 41, 41);
    LocalMask mask;
    mask.radius = 0.2;
    mask.feather = 0.1;
    mask.exposure = 1;
    Grade grade;
    grade.masks = std::vector<LocalMask>{mask};
    Rendered out = render(develop(input, grade));
    EXPECT_NEAR(out.at(20, 20)[0], 0.4, 1e-4);  // one stop up inside the circle
    EXPECT_NEAR(out.at(1, 1)[0], 0.2, 1e-6);    // untouched outside

    // A tracked mask before its track starts weighs nothing at that time, though it
    // is still applied; inside its range it moves with the track.
    MaskTrack track;
    // Both samples hold the same position, so the mask sits at 0.25 for any time from 2 to 4,
    // however positions between samples are found. Pixel 10 has its centre at 10.5 / 41 = 0.256,
    // just beside it.
    track.samples = {{2, 0.25, 0.25, 1}, {4, 0.25, 0.25, 1}};
    track.start = 2;
    track.end = 4;
    grade.masks->front().track = track;
    // Time 1 is before the track starts. Both the middle and the tracked position are checked, so
    // the mask may neither fall back to its untracked place nor jump ahead to the first sample.
    out = render(develop(input, grade, {}, 1.0));
    EXPECT_NEAR(out.at(20, 20)[0], 0.2, 1e-6);
    EXPECT_NEAR(out.at(10, 10)[0], 0.2, 1e-6);
    out = render(develop(input, grade, {}, 3.0));
    EXPECT_NEAR(out.at(10, 10)[0], 0.4, 1e-4);
    EXPECT_NEAR(out.at(30, 30)[0], 0.2, 1e-6);
    EXPECT_LT(maxDifference(out, render(applyMasks(input, *grade.masks, 3.0))), 1e-6);
}

TEST(Develop, TheLookComesLast) {
    const Image input = testPicture();
    Grade grade;
    grade.look = "Honey";
    Rendered out = render(develop(input, grade));
    EXPECT_LT(maxDifference(out, render(Engine::applyLook(input, grade, kNoCubes))), 1e-6);
    EXPECT_GT(maxDifference(out, render(input)), 1e-2);

    // A curved cube look from the table, at half strength, after a straightened crop.
    // The crop resamples a fine checkerboard, so the look run before it gives
    // another picture.
    const Image checks = picture(48, 36, [](int x, int y) {
        // Neighbouring pixels alternate between two far apart levels, so resampling blends them.
        // For red 0.1 and 0.8, blending first and then cubing gives about 0.09, while cubing first
        // and then blending gives about 0.26. On a flat area the two orders would agree.
        const float level = (x + y) % 2 ? 0.8f : 0.1f;
        return Pixel{level, 0.5f * level + 0.2f, 0.9f - level, 1};
    });
    const Engine::CubeLibrary cubes = {{"Curve", curvedCube()}};
    grade.look = "Curve";
    grade.mix = 0.5;
    grade.crop = Framing{1, 1.2, 7, 0.5, 0.5};
    out = render(Engine::develop(checks, grade, cubes, {}, std::nullopt, 0));
    // The crop has to come before the look to match here. The next line then shows that the
    // reverse order misses by more than 0.01, so this match means something.
    EXPECT_LT(maxDifference(out, render(Engine::applyLook(applyFraming(checks, *grade.crop), grade, cubes))), 1e-6);
    EXPECT_GT(maxDifference(out, render(applyFraming(Engine::applyLook(checks, grade, cubes), *grade.crop))), 1e-2);
}

TEST(Develop, CropChangesTheExtent) {
    const Image input = testPicture(60, 40);
    Grade grade;
    // The largest square in 60 by 40 is 40 by 40, and the zoom halves it to 20 by 20.
    grade.crop = Framing{1, 2, 0, 0.5, 0.5};  // square, zoomed in twice
    const Image developed = develop(input, grade);
    const Image expected = applyFraming(input, *grade.crop);
    EXPECT_EQ(developed.extent(), expected.extent());
    EXPECT_LT(developed.extent().width, 60);
    EXPECT_EQ(developed.extent().width, developed.extent().height);
    EXPECT_LT(maxDifference(render(developed), render(expected)), 1e-6);
}

TEST(Develop, CameraConversionReadsTheSourceColourSpace) {
    // An identity lattice read back as Rec.709: a Rec.709 source (the fallback for a
    // picture without a space of its own) comes back unchanged, an sRGB one does not.
    const Engine::CubeLibrary cubes = {{"Plain", identityCube()}};
    const Image input = picture(16, 8, [](int x, int y) {  // inside the lattice's 0..1
        return Pixel{0.05f * float(x) + 0.1f, 0.08f * float(y) + 0.05f, 0.5f, 1};
    });
    Grade grade;
    grade.camera = "Plain";
    grade.logExposure = 2;  // no effect on a cube from a file
    const Rendered plain = render(input);
    // No colour space is passed and the picture has none, so the Rec.709 fallback applies. The
    // limit is looser than in most tests because the values go through the lattice and back.
    EXPECT_LT(maxDifference(render(Engine::develop(input, grade, cubes, {}, std::nullopt, 0)), plain), 1e-4);
    // The pixels are the same as before, and only the space named for the source differs. The
    // identity cube adds no change itself, so the difference comes from how the source is read.
    const Rendered fromSRGB = render(Engine::develop(input, grade, cubes, {}, pixel::ColorSpace::sRGB(), 0));
    EXPECT_GT(maxDifference(fromSRGB, plain), 1e-2);
    // The picture's own space stands in when none is given.
    const Image tagged = input.withColorSpace(pixel::ColorSpace::sRGB());
    EXPECT_LT(maxDifference(render(Engine::develop(tagged, grade, cubes, {}, std::nullopt, 0)), fromSRGB), 1e-6);
}

TEST(Develop, BuiltInConversionBakesTheLogExposure) {
    const Engine::CubeLibrary& cubes = builtInCameraCubes();
    const Image input = uniform(0.06f, 0.065f, 0.062f);  // dark V-Log code values once encoded
    Grade grade;
    grade.camera = "Panasonic V-Log → SDR";
    const Rendered converted = render(Engine::develop(input, grade, cubes, {}, std::nullopt, 0));
    // An unset log exposure must act as 0, which is what the direct call passes.
    EXPECT_LT(maxDifference(converted, render(cubes.at(*grade.camera).apply(input, 0.0, std::nullopt))), 1e-6);
    // A camera name missing from the table leaves the picture as it was, so this also proves that
    // the conversion was found and ran.
    EXPECT_GT(maxDifference(converted, render(input)), 1e-2);
    // The cube built from a lattice in the test above ignores this value, while a built-in
    // conversion responds to it.
    grade.logExposure = 2;
    const Rendered brighter = render(Engine::develop(input, grade, cubes, {}, std::nullopt, 0));
    EXPECT_GT(brighter.at(0, 0)[1], converted.at(0, 0)[1] * 1.2);
    // The bypass flag is not consulted: the conversion still runs.
    grade.cameraBypassed = true;
    EXPECT_LT(maxDifference(render(Engine::develop(input, grade, cubes, {}, std::nullopt, 0)), brighter), 1e-6);
}

// ---------------------------------------------------------------- the order

// Every field set, against the same steps applied one by one from their parts.
TEST(Develop, FullGradeRunsTheStepsInOrder) {
    const Image frame = testPicture(64, 48, 1);
    const std::vector<Image> neighbours = {testPicture(64, 48, 4), testPicture(64, 48, 5)};

    // The same table goes to develop and to the steps done by hand, so both use the same
    // conversion.
    const Engine::CubeLibrary& cubes = builtInCameraCubes();
    Grade grade;
    grade.temporalAmount = 50;
    grade.camera = "Kelmo camera / sLog3 / rec709";
    grade.logExposure = 0.5;
    grade.exposure = 0.4;
    grade.warmth = 20;
    grade.tint = -10;
    grade.reduction = 35;
    grade.retainedDetail = 70;
    grade.highlights = -40;
    grade.shadows = 30;
    grade.contrastAmount = 25;
    grade.color = 20;
    LocalMask mask;
    mask.centerX = 0.4;
    mask.exposure = 0.5;
    mask.warmth = 10;
    mask.saturation = -20;
    grade.masks = std::vector<LocalMask>{mask};
    grade.crop = Framing{1.25, 1.2, 3, 0.5, 0.5};
    grade.look = "Mist";
    grade.mix = 0.6;

    const Rendered developed = render(develop(frame, grade, neighbours, 0.5, cubes));

    // Works out the gains and the contrast from their formulas and not through
    // Engine::balanceGains or Engine::contrastCurve, so a mistake in either shows up as a
    // difference. The flag swaps one pair of steps and leaves the rest alone.
    auto byHand = [&](bool swapContrastAndSaturation) {
        // Read without a check, which relies on the neighbours having the size of the frame.
        Image x = *TemporalStream::filter(frame, neighbours, 50);
        x = cubes.at("Kelmo camera / sLog3 / rec709").apply(x, 0.5, std::nullopt);
        // Warmth 20, tint -10 and exposure 0.4 in the units of the formulas. The exponents add up
        // to 0.547, 0.447 and 0.175, so the gains are about 1.461 for red, 1.363 for green and
        // 1.129 for blue.
        const double w = 0.2, t = -0.1, e = std::exp2(0.4);
        x = x.applying(ops::colorMatrix({std::exp2(0.86 * w + 0.25 * t) * e, 0, 0, 0},
                                        {0, std::exp2(-0.47 * t) * e, 0, 0}, {0, 0, std::exp2(0.25 * t - w) * e, 0}));
        x = spatialDenoise(x, 35, 70);
        // Highlights -40 gives 0.6 and shadows 30 gives 0.3.
        x = x.applying(ops::highlightShadowAdjust(0.6, 0.3));
        // The power is about 1.107 and the scale about 1.202, which together send 0.18 back to
        // 0.18.
        const double p = std::exp2(25.0 / 170), m = std::pow(0.18, 1 - p);
        // The power runs before the scale. The other way round the scale would be raised to the
        // power as well, and 0.18 would no longer stay in place.
        const std::vector<pixel::PixelOpPtr> contrast = {ops::gammaAdjust(p),
                                                         ops::colorMatrix({m, 0, 0, 0}, {0, m, 0, 0}, {0, 0, m, 0})};
        if (swapContrastAndSaturation) {
            // Contrast bends each channel by itself and saturation mixes the channels, so swapping
            // them gives other colours. Saturation 20 becomes the factor 1.2.
            x = x.applying(ops::colorControls(1.2)).applying(contrast);
        } else {
            x = x.applying(contrast).applying(ops::colorControls(1.2));
        }
        // Masks run before the crop, so their centres refer to the uncropped picture. The time
        // matches the 0.5 given to develop.
        x = applyMasks(x, *grade.masks, 0.5);
        x = applyFraming(x, *grade.crop);
        return Engine::applyLook(x, grade, cubes);
    };
    // Wider than the 1e-6 used for single steps, which leaves room for rounding to build up over
    // the whole chain.
    EXPECT_LT(maxDifference(developed, render(byHand(false))), 2e-5);
    // The comparison can tell the order apart.
    EXPECT_GT(maxDifference(developed, render(byHand(true))), 1e-3);
}

}  // namespace
}  // namespace kelmo
