// The LUT preview renderers on a picture made by the test: what tiles and large
// previews show, which cubes they read and when they stop.
#include "luts/LUTPreviews.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/cameras/CameraConversion.h"
#include "engine/develop/Develop.h"
#include "engine/sources/Sizing.h"
#include "platform/pixel/RenderContext.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// A 600 × 400 picture of smooth colour ramps, its values encoded in `space`.
pixel::Image rampPicture(const pixel::ColorSpace& space) {
    constexpr int w = 600, h = 400;
    auto pixels = std::make_shared<std::vector<float>>(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float* p = &(*pixels)[(std::size_t(y) * w + x) * 3];
            p[0] = float(x) / (w - 1);
            p[1] = float(y) / (h - 1);
            p[2] = 0.5f + 0.4f * std::sin(float(x + y) / 60);
        }
    return pixel::Image::fromBuffer(pixels, pixels->data(), w, h, std::ptrdiff_t(w) * 12, pixel::PixelFormat::RGBf,
                                    space);
}

// A 2-point cube as .cube text: the identity, or one that swaps red and blue.
std::string cubeText(bool swapped) {
    std::string text = "LUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                text += std::to_string(swapped ? b : r) + " " + std::to_string(g) + " " + std::to_string(swapped ? r : b) + "\n";
    return text;
}

pixel::Bitmap shown(const pixel::Image& image) {
    return pixel::RenderContext::shared().render(image, image.extent(), pixel::PixelFormat::RGBA8,
                                                 pixel::ColorSpace::sRGB());
}

// The largest difference between two 8-bit pictures of one size, in code values.
int largestDifference(const pixel::Bitmap& a, const pixel::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            worst = std::max(worst, std::abs(int(a.row<std::uint8_t>(y)[x]) - int(b.row<std::uint8_t>(y)[x])));
    return worst;
}

struct Previews {
    test::ScratchFolder scratch;
    Url swap = scratch.write("Swap.cube", cubeText(true));
    Url identity = scratch.write("Identity.cube", cubeText(false));
    std::shared_ptr<std::atomic<int>> loads = std::make_shared<std::atomic<int>>(0);
    GradeSnapshot shot;

    Previews(const pixel::ColorSpace& space = pixel::ColorSpace::sRGB()) {
        shot.frame.url = Url::fromFilePath("/set/IMG_1.jpg");
        shot.image = rampPicture(space);
    }
    CubeLoader counting() const {
        return [loads = loads](const Url& url) {
            ++*loads;
            return Cube::load(url);
        };
    }
    std::unique_ptr<LUTPreviews> make(const CancellationToken& cancel = CancellationToken()) {
        return std::make_unique<LUTPreviews>(shot, cancel, counting());
    }
};

TEST(LUTPreviews, ALookTileIsTheLookOnThe320PixelBase) {
    Previews p;
    p.shot.frame.grade.exposure = 0.7;
    p.shot.frame.grade.look = "Honey";
    p.shot.frame.grade.mix = 0.5;
    const auto previews = p.make();
    EXPECT_EQ(previews->thumbnailBase().extent().width, 320);
    EXPECT_EQ(previews->thumbnailBase().extent().height, 213);
    EXPECT_EQ(previews->neutral().width(), 320);
    EXPECT_GT(largestDifference(previews->neutral(), previews->before()), 3) << "the shot's own look at half";

    const LUTOption swap{"Swap", p.swap};
    const pixel::Bitmap tile = previews->lane(swap).tile(swap, false, *previews, CancellationToken());
    Grade looked = p.shot.frame.grade;
    looked.look = "Swap";
    looked.mix = 1;
    const pixel::Bitmap expected =
        shown(Engine::applyLook(previews->thumbnailBase(), looked, {{"Swap", Cube::load(p.swap)}}));
    EXPECT_EQ(largestDifference(tile, expected), 0);
    EXPECT_GT(largestDifference(tile, previews->neutral()), 50) << "red and blue swapped";

    // A built-in look that is no cube has none, and its tile is the look by name.
    const LUTOption mono{"Mono", std::nullopt};
    EXPECT_FALSE(previews->lane(mono).cube(mono, *previews, CancellationToken()));
    looked.look = "Mono";
    EXPECT_EQ(largestDifference(previews->lane(mono).tile(mono, false, *previews, CancellationToken()),
                                shown(Engine::applyLook(previews->thumbnailBase(), looked, {}))),
              0);
}

TEST(LUTPreviews, ACameraTileIsDevelopedAt360PixelsWithOneConversion) {
    // A log shot under a built-in conversion: the LUT as camera input replaces it.
    Previews p(pixel::ColorSpace::rec709());
    p.shot.frame.grade.camera = "Panasonic V-Log \u2192 SDR";
    p.shot.frame.grade.exposure = 0.3;
    p.shot.library.emplace("Panasonic V-Log \u2192 SDR", builtInCameraCubes().at("Panasonic V-Log \u2192 SDR"));
    const auto previews = p.make();
    const LUTOption identity{"Identity", p.identity};
    const pixel::Bitmap tile = previews->lane(identity).tile(identity, true, *previews, CancellationToken());
    EXPECT_EQ(tile.width(), 360);
    EXPECT_EQ(tile.height(), 240);

    // Through an identity cube the picture is the shot without any conversion: one
    // conversion (the LUT's), not the built-in one as well.
    Grade plain = p.shot.frame.grade;
    plain.camera.reset();
    const pixel::Image small = Engine::fitLongEdge(previews->original(), 360);
    const pixel::Bitmap unconverted = shown(Engine::develop(small, plain, {}, {}, p.shot.image.colorSpace(), 0));
    EXPECT_LE(largestDifference(tile, unconverted), 2);
    const pixel::Bitmap converted =
        shown(Engine::develop(small, p.shot.frame.grade, p.shot.library, {}, p.shot.image.colorSpace(), 0));
    EXPECT_GT(largestDifference(tile, converted), 40);

    // The large preview is the same road at the source's resolution.
    const auto large = previews->detail(identity, true, 1, CancellationToken());
    EXPECT_EQ(large.image.width(), 600);
    ASSERT_TRUE(large.cube);
    EXPECT_EQ(large.cube->dimension, 2);
}

TEST(LUTPreviews, OneCubeLoadServesEveryRoleAndStrength) {
    Previews p;
    const auto previews = p.make();
    const LUTOption swap{"Swap", p.swap};
    LUTLane& lane = previews->lane(swap);
    const pixel::Bitmap asLook = lane.tile(swap, false, *previews, CancellationToken());
    const pixel::Bitmap asInput = lane.tile(swap, true, *previews, CancellationToken());
    EXPECT_NE(asLook.width(), asInput.width()) << "two tiles: 320 and 360 pixels";
    lane.tile(swap, false, *previews, CancellationToken());
    previews->detail(swap, false, 0.3, CancellationToken());
    const auto strong = previews->detail(swap, false, 0.8, CancellationToken());
    previews->detail(swap, true, 1, CancellationToken());
    EXPECT_EQ(*p.loads, 1);
    EXPECT_EQ(strong.image.width(), 600);

    // Another option on the large preview loads its own, once.
    const LUTOption identity{"Identity", p.identity};
    previews->detail(identity, false, 1, CancellationToken());
    previews->detail(identity, false, 0.5, CancellationToken());
    EXPECT_EQ(*p.loads, 2);
    // Lanes are stable per option and within range.
    EXPECT_EQ(LUTPreviews::laneIndex(swap), LUTPreviews::laneIndex(LUTOption{"Swap", p.swap}));
    EXPECT_LT(LUTPreviews::laneIndex(identity), 3u);
}

TEST(LUTPreviews, ALibraryCubeIsUsedOnlyWhenItCameFromTheOptionsFile) {
    Previews p;
    const Url gone = Url::fromFilePath(p.scratch.path() + "/Teal.cube");  // never written
    const Cube swap = Cube::load(p.swap);
    p.shot.library = {{"Teal", swap}};
    p.shot.luts = {{"Teal", gone}};
    p.shot.origins = {{"Teal", gone}};
    {
        const auto previews = p.make();
        const LUTOption teal{"Teal", gone};
        EXPECT_NO_THROW(previews->lane(teal).tile(teal, false, *previews, CancellationToken()));
        const LUTOption byName{"Teal", std::nullopt};
        EXPECT_TRUE(previews->lane(byName).cube(byName, *previews, CancellationToken()));
        EXPECT_EQ(*p.loads, 0) << "no disk read";
    }
    // The cube under that name came from another file, left by another project.
    p.shot.origins = {{"Teal", p.identity}};
    const auto previews = p.make();
    const LUTOption teal{"Teal", gone};
    EXPECT_EQ(test::failureText([&] { previews->lane(teal).tile(teal, false, *previews, CancellationToken()); }),
              "Choose a local .cube file smaller than 48 MB.");
    EXPECT_EQ(*p.loads, 1);
}

TEST(LUTPreviews, RefusalsAndVanishedFiles) {
    Previews p;
    p.shot.frame.grade.camera = "Swap";
    p.shot.luts = {{"Swap", p.swap}};
    p.shot.library = {{"Swap", Cube::load(p.swap)}};
    p.shot.origins = {{"Swap", p.swap}};
    const auto previews = p.make();
    const LUTOption identity{"Identity", p.identity};
    EXPECT_EQ(test::failureText([&] { previews->detail(identity, false, 1.2, CancellationToken()); }),
              "Choose a strength between 0 and 100%.");
    const LUTOption swap{"Swap", p.swap};
    EXPECT_EQ(test::failureText([&] { previews->lane(swap).tile(swap, false, *previews, CancellationToken()); }),
              "Already applied as the camera input.");

    // Read once, then gone: the cached cube still serves, another file of the same
    // folder fails with the reader's sentence, and failures are not cached.
    previews->lane(identity).tile(identity, false, *previews, CancellationToken());
    fs::remove(p.identity.path());
    EXPECT_NO_THROW(previews->lane(identity).tile(identity, true, *previews, CancellationToken()));
    EXPECT_NO_THROW(previews->detail(identity, false, 0.4, CancellationToken()));
    const Url other = p.scratch.write("Other.cube", cubeText(true));
    fs::remove(other.path());
    const LUTOption vanished{"Other", other};
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(test::failureText([&] { previews->lane(vanished).tile(vanished, false, *previews, CancellationToken()); }),
                  "Choose a local .cube file smaller than 48 MB.");
    EXPECT_EQ(*p.loads, 3);
}

TEST(LUTPreviews, ACancelledRequestRendersNothing) {
    Previews p;
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_THROW(p.make(cancelled), Cancelled);

    const auto previews = p.make();
    const LUTOption swap{"Swap", p.swap};
    EXPECT_THROW(previews->lane(swap).tile(swap, false, *previews, cancelled), Cancelled);
    EXPECT_THROW(previews->lane(swap).cube(swap, *previews, cancelled), Cancelled);
    EXPECT_THROW(previews->detail(swap, false, 1, cancelled), Cancelled);
    EXPECT_THROW(previews->render(swap, std::nullopt, false, true, 1, cancelled), Cancelled);
    EXPECT_EQ(*p.loads, 0);

    // A cancelled large preview leaves the last one's cube in place.
    const LUTOption identity{"Identity", p.identity};
    previews->detail(identity, false, 1, CancellationToken());
    EXPECT_THROW(previews->detail(swap, false, 1, cancelled), Cancelled);
    previews->detail(identity, false, 0.2, CancellationToken());
    EXPECT_EQ(*p.loads, 1);
}

TEST(LUTPreviews, TemporalDenoiseNeedsNeighbours) {
    Previews p;
    p.shot.frame.grade.temporalAmount = 60;
    EXPECT_TRUE(p.make()->original().isSameRecipe(p.shot.image)) << "a photo: the source unchanged";
    p.shot.frames = {rampPicture(pixel::ColorSpace::sRGB()), rampPicture(pixel::ColorSpace::sRGB())};
    const auto filtered = p.make();
    EXPECT_FALSE(filtered->original().isSameRecipe(p.shot.image));
    EXPECT_EQ(filtered->original().extent().width, 600);
    // Neighbours of another size give nothing to filter with: the source again.
    p.shot.frames = {rampPicture(pixel::ColorSpace::sRGB()).cropped({0, 0, 10, 10})};
    EXPECT_TRUE(p.make()->original().isSameRecipe(p.shot.image));
}

}  // namespace
}  // namespace kelmo
