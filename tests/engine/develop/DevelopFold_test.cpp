#include "engine/develop/DevelopFold.h"

#include "engine/cameras/CameraConversion.h"
#include "engine/cameras/CameraCurves.h"
#include "engine/cameras/CameraGamut.h"
#include "platform/stills/StillFile.h"
#include "engine/develop/Develop.h"
#include "engine/develop/Looks.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/RenderContext.h"

#include <gtest/gtest.h>

#include "support/GradeFixtures.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::Image;
using pixel::PixelFormat;

const char* const kVLog = "Panasonic V-Log \u2192 SDR";

// Code values as a camera records them: a picture tagged Rec.709, so that the
// conversion, which reads Rec.709 codes for such a picture, sees exactly these
// values. Rows of the picture, top first:
// - grey ramps and ramps of each channel over the whole code range and a little
//   beyond, each over several levels of the other two;
// - fully saturated colours around the hue circle at every brightness;
// - pseudo-random codes (noise), some outside 0..1 and a few not numbers;
// - alpha below 1 in the last rows.
Image codePicture(int w = 260, int h = 200) {
    Bitmap bitmap(w, h, PixelFormat::RGBAf);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> code(-0.05f, 1.05f);
    for (int y = 0; y < h; ++y) {
        float* row = bitmap.row<float>(y);
        const int band = y * 5 / h;
        const float level = float(y % 10) / 9.0f;
        for (int x = 0; x < w; ++x) {
            const float u = -0.03f + 1.06f * float(x) / float(w - 1);
            float r = 0, g = 0, b = 0, a = 1;
            switch (band) {
                case 0: {  // ramps
                    const int which = (y / 10) % 4;
                    r = g = b = which == 0 ? u : level;
                    (which == 1 ? r : which == 2 ? g : b) = u;
                    break;
                }
                case 1: {  // saturated hues at the row's brightness
                    const float hue = 6.0f * float(x) / float(w), v = 0.15f + 0.85f * level;
                    const float f = hue - std::floor(hue);
                    const float rgb[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
                    const auto& c = rgb[int(hue) % 6];
                    r = v * c[0], g = v * c[1], b = v * c[2];
                    break;
                }
                case 4:  // noise under partial alpha
                    a = 0.25f + 0.75f * level;
                    [[fallthrough]];
                default:  // noise
                    r = code(random), g = code(random), b = code(random);
                    if ((x * 31 + y * 17) % 997 == 0) r = std::numeric_limits<float>::quiet_NaN();
            }
            row[4 * x] = r * a, row[4 * x + 1] = g * a, row[4 * x + 2] = b * a, row[4 * x + 3] = a;
        }
    }
    return Image::fromBitmap(bitmap, pixel::ColorSpace::rec709());
}

// What a camera records in `profile`: scene light in the camera's own primaries
// (never below 0 but for the noise around black), encoded with its curve, and tagged
// Rec.709 so that the conversion reads these codes. Rows, top first:
// - grey ramps from 8 stops under to 6 stops over middle grey, left to right;
// - hues at the full saturation of the camera's primaries (one channel 0) across the
//   same range of stops;
// - the same with a few per cent of grain, and near black with noise of either sign;
// - alpha below 1 in the last rows.
Image cameraPicture(CameraProfile profile, int w = 260, int h = 200) {
    Bitmap bitmap(w, h, PixelFormat::RGBAf);
    std::mt19937 random(11);
    std::normal_distribution<double> grain(0.0, 0.03);
    for (int y = 0; y < h; ++y) {
        float* row = bitmap.row<float>(y);
        const int band = y * 5 / h;
        for (int x = 0; x < w; ++x) {
            const double stops = -8 + 14.0 * x / (w - 1);
            const double light = 0.18 * std::exp2(stops);
            double rgb[3] = {light, light, light}, a = 1;
            if (band >= 1) {
                const double hue = 6.0 * std::fmod(y * 0.37, 1.0);
                const double f = hue - std::floor(hue);
                const double wheel[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
                for (int c = 0; c < 3; ++c) rgb[c] = light * wheel[int(hue) % 6][c];
            }
            if (band >= 2)
                for (double& v : rgb) v = v * (1 + grain(random)) + 0.002 * grain(random);
            if (band == 4) a = 0.3 + 0.7 * (y % 7) / 6.0;
            for (int c = 0; c < 3; ++c) row[4 * x + c] = float(encode(profile, rgb[c]) * a);
            row[4 * x + 3] = float(a);
        }
    }
    return Image::fromBitmap(bitmap, pixel::ColorSpace::rec709());
}

// A photograph as a camera would have recorded it in `profile`: its sRGB pixels
// decoded to light, `gain` times as bright, taken into the camera's primaries and
// encoded with its curve; `across` × `down` copies. Tagged Rec.709 as above.
Image photoPicture(CameraProfile profile, double gain, int across = 1, int down = 1) {
    static const StillPixels still =
        decodeStill(Url::fromFilePath(KELMO_TEST_DATA "/photos/exif-samples_landscape_1.jpg"));
    const auto& bytes = std::get<SampleBuffer<std::uint8_t>>(still.samples);
    const int w = still.width, h = still.height;
    Bitmap bitmap(w * across, h * down, PixelFormat::RGBAf);
    const auto& toCamera = gamutMatrix(profile).inverse;
    const pixel::TransferCurve& srgb = pixel::ColorSpace::sRGB().transfer();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = &bytes[(std::size_t(y) * w + x) * 4];
            CameraGamut::Vector light;
            for (int c = 0; c < 3; ++c) light[c] = srgb.decode(p[c] / 255.0) * gain;
            light = CameraGamut::apply(toCamera, light);
            const float code[4] = {float(encode(profile, light[0])), float(encode(profile, light[1])),
                                   float(encode(profile, light[2])), 1};
            for (int ty = 0; ty < down; ++ty)
                for (int tx = 0; tx < across; ++tx)
                    std::memcpy(bitmap.row<float>(ty * h + y) + 4 * (tx * w + x), code, sizeof code);
        }
    return Image::fromBitmap(bitmap, pixel::ColorSpace::rec709());
}

// Display values: sRGB-encoded, limited to 0..1 as a screen shows them (the alpha
// plane too).
std::vector<float> display(const Image& image) {
    const Bitmap bitmap = pixel::RenderContext::shared().render(image, image.extent(), PixelFormat::RGBAf,
                                                                pixel::ColorSpace::sRGB());
    const std::size_t rowValues = 4 * std::size_t(bitmap.width());
    std::vector<float> values(rowValues * bitmap.height());
    for (int y = 0; y < bitmap.height(); ++y) {
        const float* row = bitmap.row<float>(y);
        float* out = values.data() + rowValues * y;
        for (std::size_t i = 0; i < rowValues; ++i) out[i] = std::isnan(row[i]) ? -1.0f : std::clamp(row[i], 0.0f, 1.0f);
    }
    return values;
}

double maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size()) return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, double(std::fabs(a[i] - b[i])));
    return worst;
}

// A smooth 33-point lattice, as an imported LUT holds: a soft S-curve with a
// little colour crossover.
Cube smoothCube(int n = 33, float twist = 0.08f) {
    Cube cube;
    cube.dimension = n;
    auto lattice = std::make_shared<CubeLattice>();
    auto curve = [](float x) { return x + 0.25f * x * (1 - x) * (2 * x - 1) + 0.02f; };
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const float x = float(r) / float(n - 1), y = float(g) / float(n - 1), z = float(b) / float(n - 1);
                lattice->insert(lattice->end(), {curve(x * (1 - twist) + twist * y), curve(y), curve(z * (1 - twist) + twist * x), 1});
            }
    cube.data = lattice;
    return cube;
}

const Engine::CubeLibrary& library() {
    static const Engine::CubeLibrary table = [] {
        Engine::CubeLibrary t(builtInCameraCubes().begin(), builtInCameraCubes().end());
        t.emplace("Winter", Cube::loadWinter(Url::fromFilePath(KELMO_RESOURCES "/Winter.rgba")));
        t.emplace("Imported", smoothCube());
        t.emplace("Camera LUT", smoothCube(33, 0.0f));
        return t;
    }();
    return table;
}

Image develop(const Image& image, const Grade& grade, Engine::Folding folding,
              const Engine::CubeLibrary& cubes = library()) {
    return Engine::develop(image, grade, cubes, {}, std::nullopt, 0, folding);
}

Grade fullGrade(const std::string& camera, const std::string& look, double mix) {
    return test::fullClipGrade(camera, look, mix);
}

std::size_t stores() { return Engine::FoldCache::shared().stores(); }

// ---------------------------------------------------------------- accuracy

struct Errors {
    double max = 0;
    double share = 0;  // of values more than 2/1000 apart
};
Errors compare(const std::vector<float>& a, const std::vector<float>& b) {
    Errors e;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = std::fabs(a[i] - b[i]);
        e.max = std::max(e.max, d);
        n += d > 0.002;
    }
    e.share = double(n) / double(a.size());
    return e;
}

TEST(DevelopFold, FoldedGradesMatchTheStepByStepRecipe) {
    struct Case {
        const char* name;
        CameraProfile profile;  // what the photograph is recorded in
        bool smooth;            // no clipping look after the sliders
        std::function<Grade()> grade;
    };
    const std::vector<Case> cases = {
        {"V-Log, every slider, Winter at 0.7", CameraProfile::vLog, false, [] { return fullGrade(kVLog, "Winter", 0.7); }},
        {"V-Log, every slider, no look", CameraProfile::vLog, true, [] { return fullGrade(kVLog, "Clean", 1); }},
        {"S-Log3 pushed hard, Winter at full strength", CameraProfile::sLog3, false,
         [] {
             Grade g = fullGrade("Kelmo camera / sLog3 / rec709", "Winter", 1);
             g.logExposure = 1;
             g.exposure = -0.7, g.warmth = -40, g.tint = 30, g.highlights = -80, g.shadows = 60;
             g.contrastAmount = 60, g.color = 40;
             return g;
         }},
        {"Apple Log (sRGB codes), Chrome", CameraProfile::appleLog, false,
         [] { return fullGrade("Kelmo camera / appleLog / rec709", "Chrome", 0.8); }},
        {"LogC3, Mono at half strength", CameraProfile::logC3, false,
         [] { return fullGrade("Kelmo camera / logC3 / rec709", "Mono", 0.5); }},
        {"V-Log to LogC3, an imported look in Rec.709", CameraProfile::vLog, true,
         [] { return fullGrade("Kelmo camera / vLog / logC3", "Imported", 0.9); }},
        {"V-Log to LogC3, Winter in sRGB", CameraProfile::vLog, false,
         [] { return fullGrade("Kelmo camera / vLog / logC3", "Winter", 0.6); }},
        {"an imported camera LUT, Honey", CameraProfile::vLog, true, [] { return fullGrade("Camera LUT", "Honey", 1); }},
        {"a conversion as the look (not folded itself)", CameraProfile::vLog, false,
         [] { return fullGrade(kVLog, "Kelmo camera / fLog / rec709", 0.4); }},
        {"C-Log3, no look, strong negative contrast", CameraProfile::canonLog3, false, [] {
             Grade g = fullGrade("Kelmo camera / canonLog3 / rec709", "Clean", 1);
             g.contrastAmount = -80;
             g.exposure = 1.2;
             return g;
         }},
    };
    // The tolerance, on display values (sRGB, 0..1), as the largest difference and
    // the share of values more than 2/1000 apart. The fold evaluates the very same
    // steps at every point of the conversion's own lattice and only interpolates
    // their result instead of interpolating the conversion's, so it strays where
    // those steps bend sharply within one cell: where a look clips values the sliders
    // pushed past its range, near black under strong contrast and the tone curve, and
    // in colours far outside Rec.709 where the conversion itself changes fastest
    // (the conversion's own lattice strays from the exact conversion by as much). On
    // a photograph the 129-point fold keeps 98 % of values within 2/1000 and smooth
    // grades wholly within it; the extremes (every code, the camera's pure primaries)
    // only bound gross faults.
    struct Picture {
        const char* name;
        std::function<Image(CameraProfile)> make;
        Engine::Folding folding;
        int dimension;
        double max, share, smoothMax;
    };
    const std::vector<Picture> pictures = {
        {"photograph, 129 points", [](CameraProfile p) { return photoPicture(p, 2, 4, 4); }, Engine::Folding::automatic,
         Engine::kFoldFine, 0.06, 0.02, 0.002},
        {"photograph, 65 points", [](CameraProfile p) { return photoPicture(p, 2); }, Engine::Folding::always,
         Engine::kFoldCoarse, 0.08, 0.08,
         0.006},
        {"every code", [](CameraProfile) { return codePicture(); }, Engine::Folding::always, Engine::kFoldCoarse, 0.5, 0.3, 0.5},
        {"the camera's pure primaries", [](CameraProfile p) { return cameraPicture(p); }, Engine::Folding::always,
         Engine::kFoldCoarse, 0.5,
         0.3, 0.5},
    };
    for (const Picture& p : pictures)
        for (const Case& c : cases) {
            const Grade grade = c.grade();
            const Image picture = p.make(c.profile);
            Engine::FoldCache::shared().clear();  // the lattice does not depend on the picture
            const std::size_t before = stores();
            const Image folded = develop(picture, grade, p.folding);
            EXPECT_EQ(stores(), before + 1) << p.name << ", " << c.name << ": not folded";
            EXPECT_EQ(Engine::FoldCache::shared().totalCost(), Engine::FoldCache::cost(p.dimension)) << p.name;
            const Errors e = compare(display(folded), display(develop(picture, grade, Engine::Folding::never)));
            EXPECT_LE(e.max, c.smooth ? p.smoothMax : p.max) << p.name << ", " << c.name;
            EXPECT_LE(e.share, p.share) << p.name << ", " << c.name;
        }
}

TEST(DevelopFold, LinearStepsFoldExactly) {
    // Exposure and white balance are gains, which commute with interpolation: the
    // fold only reorders float arithmetic.
    Grade grade;
    grade.camera = "Kelmo camera / sLog3 / rec709";
    grade.logExposure = 0.5;
    grade.exposure = 0.6;
    grade.warmth = 30;
    grade.tint = -20;
    const Image picture = codePicture(96, 80);
    const auto linear = [](const Image& image) {
        const Bitmap b = pixel::RenderContext::shared().render(image, image.extent(), PixelFormat::RGBAf,
                                                               pixel::ColorSpace::extendedLinearSRGB());
        return std::vector<float>(b.row<float>(0), b.row<float>(0) + 4 * b.width() * b.height());
    };
    const auto folded = linear(develop(picture, grade, Engine::Folding::always));
    const auto unfolded = linear(develop(picture, grade, Engine::Folding::never));
    ASSERT_EQ(folded.size(), unfolded.size());
    for (std::size_t i = 0; i < folded.size(); ++i) {
        if (std::isnan(unfolded[i])) continue;
        ASSERT_NEAR(folded[i], unfolded[i], 2e-6 * std::max(1.0f, std::fabs(unfolded[i]))) << i;
    }
}

// ---------------------------------------------------------------- what is folded

TEST(DevelopFold, NeighbourhoodStepsEndTheFoldedRun) {
    const Image picture = photoPicture(CameraProfile::vLog, 2);
    Grade withNoise = fullGrade(kVLog, "Winter", 0.7);
    withNoise.reduction = 30;
    Grade withMask = fullGrade(kVLog, "Winter", 0.7);
    LocalMask mask;
    mask.exposure = 0.5;
    withMask.masks = std::vector<LocalMask>{mask};
    Grade withCrop = fullGrade(kVLog, "Mono", 0.7);
    withCrop.crop = Framing{1.3, 1.4, 4, 0.5, 0.5};
    // Before the crop the same steps fold as before the mask; another saturation gives
    // the crop a lattice of its own to bake.
    withCrop.color = 14;
    // Before noise reduction only the balance gains fold, which is exact; before a
    // mask or a crop the sliders, within the smooth bound of the accuracy test above.
    const std::vector<std::pair<Grade, double>> cases = {{withNoise, 1e-4}, {withMask, 0.006}, {withCrop, 0.006}};
    for (const auto& [grade, tolerance] : cases) {
        const std::size_t before = stores();
        const Image folded = develop(picture, grade, Engine::Folding::always);
        EXPECT_EQ(stores(), before + 1);
        const Image unfolded = develop(picture, grade, Engine::Folding::never);
        EXPECT_EQ(folded.extent(), unfolded.extent());
        EXPECT_LE(maxDifference(display(folded), display(unfolded)), tolerance);
    }

    // Behind a mask the look is not folded: its strength changes nothing baked.
    develop(picture, withMask, Engine::Folding::always);
    withMask.mix = 0.3;
    const std::size_t before = stores();
    develop(picture, withMask, Engine::Folding::always);
    EXPECT_EQ(stores(), before);
    // Nor is anything after noise reduction but exposure and balance.
    withNoise.contrastAmount = -40;
    withNoise.look = "Honey";
    develop(picture, withNoise, Engine::Folding::always);
    EXPECT_EQ(stores(), before);
    withNoise.exposure = 1;
    develop(picture, withNoise, Engine::Folding::always);
    EXPECT_EQ(stores(), before + 1);
}

TEST(DevelopFold, GradesWithNothingToFoldAreLeftAlone) {
    const Image picture = codePicture(64, 48);
    Grade still = fullGrade(kVLog, "Winter", 0.7);
    still.camera.reset();  // a still: unbounded linear light, nothing clamps it
    Grade conversionOnly;
    conversionOnly.camera = kVLog;
    conversionOnly.logExposure = 1;
    Grade missing = fullGrade("A LUT whose file went missing", "Winter", 0.7);
    Grade missingLook = conversionOnly;
    missingLook.look = "Not in the table";
    Grade noStrength = conversionOnly;
    noStrength.look = "Winter";
    noStrength.mix = 0;
    // A lattice cube that is incomplete does not clamp (it leaves the picture alone).
    Engine::CubeLibrary broken = library();
    Cube partial = smoothCube();
    partial.dimension = 17;
    broken.insert_or_assign("Camera LUT", partial);
    const Grade brokenCamera = fullGrade("Camera LUT", "Mono", 1);

    const std::size_t before = stores();
    for (const Grade& grade : {still, conversionOnly, missing, missingLook, noStrength}) {
        const Image folded = develop(picture, grade, Engine::Folding::always);
        EXPECT_EQ(maxDifference(display(folded), display(develop(picture, grade, Engine::Folding::never))), 0);
    }
    develop(picture, brokenCamera, Engine::Folding::always, broken);
    EXPECT_EQ(stores(), before);
}

TEST(DevelopFold, AutomaticFoldingWaitsForPicturesWorthTheBake) {
    // Each size gets the finest lattice whose bake costs less than developing it.
    EXPECT_EQ(Engine::foldDimension(399'999), 0);
    EXPECT_EQ(Engine::foldDimension(399'999, true), Engine::kFoldCoarse);
    EXPECT_EQ(Engine::foldDimension(400'000), Engine::kFoldCoarse);
    EXPECT_EQ(Engine::foldDimension(3'999'999), Engine::kFoldCoarse);
    EXPECT_EQ(Engine::foldDimension(4'000'000), Engine::kFoldFine);

    Grade grade = fullGrade(kVLog, "Winter", 0.7);
    grade.warmth = 13.5;  // a grade no other test bakes
    auto bakedFor = [&](const Image& picture, Engine::Folding folding) {
        Engine::FoldCache::shared().clear();
        develop(picture, grade, folding);
        return Engine::FoldCache::shared().totalCost();
    };
    const Image grey = Image::constant({0.4, 0.4, 0.4, 1});
    EXPECT_EQ(bakedFor(grey.cropped({0, 0, 600, 600}), Engine::Folding::automatic), 0u);
    EXPECT_EQ(bakedFor(grey.cropped({0, 0, 800, 600}), Engine::Folding::automatic),
              Engine::FoldCache::cost(Engine::kFoldCoarse));
    EXPECT_EQ(bakedFor(grey.cropped({0, 0, 2400, 1800}), Engine::Folding::automatic),
              Engine::FoldCache::cost(Engine::kFoldFine));
    EXPECT_EQ(bakedFor(grey.cropped({0, 0, 2400, 1800}), Engine::Folding::never), 0u);
    EXPECT_EQ(bakedFor(grey, Engine::Folding::automatic), 0u) << "an infinite picture";
    EXPECT_EQ(bakedFor(grey.cropped({0, 0, 60, 40}), Engine::Folding::always),
              Engine::FoldCache::cost(Engine::kFoldCoarse));
}

TEST(DevelopFold, GradesBakeAtOnceOnThePoolThreads) {
    // Renders run on the shared pool and so do bakes: a bake started from a pool task
    // must not wait for workers that are all busy baking too.
    const Image picture = photoPicture(CameraProfile::vLog, 1);
    std::vector<Grade> grades;
    for (int i = 0; i < 12; ++i) grades.push_back(fullGrade(kVLog, i % 2 ? "Winter" : "Mono", 0.5 + 0.01 * i));
    std::vector<std::vector<float>> together(grades.size());
    std::mutex lock;
    std::condition_variable done;
    std::size_t finished = 0;
    for (std::size_t i = 0; i < grades.size(); ++i)
        ThreadPool::shared().submit([&, i] {
            auto values = display(develop(picture, grades[i], Engine::Folding::always));
            std::lock_guard guard(lock);
            together[i] = std::move(values);
            ++finished;
            done.notify_one();
        });
    std::unique_lock wait(lock);
    ASSERT_TRUE(done.wait_for(wait, std::chrono::seconds(60), [&] { return finished == grades.size(); }));
    wait.unlock();
    for (std::size_t i = 0; i < grades.size(); ++i)
        EXPECT_EQ(maxDifference(together[i], display(develop(picture, grades[i], Engine::Folding::always))), 0) << i;
}

// ---------------------------------------------------------------- the cache

TEST(DevelopFold, TheCacheKeysOnEverythingTheLatticeReads) {
    const Image picture = codePicture(40, 30);
    Engine::CubeLibrary cubes = library();
    Grade grade = fullGrade("Kelmo camera / nLog / rec709", "Imported", 0.7);
    const auto bakesFor = [&](const Grade& g, const Engine::CubeLibrary& table = library(),
                              const Image& image = Image()) {
        const std::size_t before = stores();
        develop(image.isEmpty() ? picture : image, g, Engine::Folding::always, table);
        return stores() - before;
    };
    bakesFor(grade);
    EXPECT_EQ(bakesFor(grade), 0u) << "the same grade again";
    Grade other = grade;
    other.mix = 0.71;
    EXPECT_EQ(bakesFor(other), 1u) << "the look's strength";
    other = grade;
    other.logExposure = 0.25;
    EXPECT_EQ(bakesFor(other), 1u) << "the conversion's exposure offset";
    other = grade;
    other.retainedDetail = 20;  // read only by noise reduction, which is off
    other.cameraBypassed = true;
    EXPECT_EQ(bakesFor(other), 0u) << "fields no folded step reads";
    // The same values in a cube loaded anew are a new cube.
    cubes.insert_or_assign("Imported", smoothCube());
    EXPECT_EQ(bakesFor(grade, cubes), 1u) << "another look cube under the name";
    EXPECT_EQ(bakesFor(grade, cubes), 0u);
    // A picture carrying another colour space may read a conversion used as a look
    // differently.
    EXPECT_EQ(bakesFor(grade, library(), picture.withColorSpace(pixel::ColorSpace::sRGB())), 1u);
    // A lattice conversion ignores the exposure offset.
    Grade lut = fullGrade("Camera LUT", "Mist", 1);
    bakesFor(lut);
    lut.logExposure = 2;
    EXPECT_EQ(bakesFor(lut), 0u);
}

TEST(DevelopFold, GradesWhoseFoldedStepsAgreeShareOneLattice) {
    // The cache keys on the folded steps alone: grades that differ only in what comes
    // after the folded run bake once.
    const Image picture = codePicture(40, 30);
    Grade masked = fullGrade(kVLog, "Winter", 0.7);
    masked.warmth = 17.25;  // a grade no other test bakes
    masked.masks = std::vector<LocalMask>{LocalMask{}};
    Grade cropped = masked;
    cropped.masks.reset();
    cropped.crop = Framing{1.2, 1.1, 2, 0.5, 0.5};
    cropped.look = "Mono";
    Grade denoised = cropped;
    denoised.reduction = 25;  // before the tone curve: only the balance folds
    std::size_t before = stores();
    develop(picture, masked, Engine::Folding::always);
    develop(picture, cropped, Engine::Folding::always);
    EXPECT_EQ(stores(), before + 1);
    develop(picture, denoised, Engine::Folding::always);
    EXPECT_EQ(stores(), before + 2) << "fewer steps folded";
}

TEST(DevelopFold, TheCacheKeepsTheMostRecentWithinItsSize) {
    const std::size_t coarse = Engine::FoldCache::cost(Engine::kFoldCoarse);
    EXPECT_EQ(coarse, 4'394'000u);
    EXPECT_EQ(Engine::FoldCache::cost(Engine::kFoldFine), 34'347'024u);
    Engine::FoldCache cache(3 * coarse);
    const Cube& conversion = builtInCameraCubes().at(kVLog);
    auto recipe = [&](double exposure, int dimension = Engine::kFoldCoarse) {
        Engine::FoldRecipe r;
        r.conversion = &conversion;
        r.steps = {Engine::steps::ExposureAndBalance{exposure}};
        r.dimension = dimension;
        return r;
    };
    const auto lattice = std::make_shared<const Engine::FoldedLattice>();
    for (int i = 0; i < 4; ++i) cache.store(recipe(i), lattice);
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_EQ(cache.totalCost(), 3 * coarse);
    EXPECT_EQ(cache.find(recipe(0)), nullptr) << "the oldest left";
    EXPECT_EQ(cache.find(recipe(1)), lattice);
    cache.store(recipe(9), lattice);  // 1 was just used: 2 leaves
    EXPECT_EQ(cache.find(recipe(2)), nullptr);
    EXPECT_EQ(cache.find(recipe(1)), lattice);
    cache.store(recipe(1), lattice);  // a store under a present recipe replaces it
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_EQ(cache.find(recipe(1, Engine::kFoldFine)), nullptr) << "the size is part of the recipe";
    // A lattice larger than the whole limit is kept alone, until the next store.
    cache.store(recipe(1, Engine::kFoldFine), lattice);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.find(recipe(1, Engine::kFoldFine)), lattice);
    cache.store(recipe(5), lattice);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.totalCost(), coarse);
}

}  // namespace
}  // namespace kelmo
