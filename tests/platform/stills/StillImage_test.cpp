// A still file as a picture of the pixel engine: fitted now into half floats, or
// read only when first drawn.
#include "platform/stills/StillFile.h"

#include "platform/core/Problem.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillFixtures.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace kelmo {
namespace {

using namespace kelmo::test;

// Compares the ways a still file becomes a picture: fitted at once by image, read at draw time by
// deferredImage, and delivered through stream. Pictures are rendered through the shared render
// context and held against the decoded samples or against one another. Broken pixels split the
// routes: image throws, a deferred picture draws as transparent, and a stream still draws but
// reports the damage from finish. Tests that need altered files write them to a scratch folder, so
// the photos themselves stay as they are.
const std::string kPhotos = std::string(KELMO_TEST_DATA) + "/photos/";

pixel::Bitmap renderSRGB8(const pixel::Image& image) {
    return pixel::RenderContext::shared().render(image, image.extent(), pixel::PixelFormat::RGBA8,
                                                 pixel::ColorSpace::sRGB());
}

// The largest difference between the colour codes of a render and a decoded picture.
int largestDifference(const pixel::Bitmap& drawn, const StillPixels& decoded) {
    EXPECT_EQ(drawn.width(), decoded.width);
    EXPECT_EQ(drawn.height(), decoded.height);
    // Two 8-bit codes differ by at most 255, so 256 fails every bound used here, and the loop
    // never indexes a picture of another size.
    if (drawn.width() != decoded.width || drawn.height() != decoded.height) return 256;
    const auto& samples = decoded.as<std::uint8_t>();
    int largest = 0;
    // x counts samples, not pixels, so alpha is compared too. With a width of 1800, row 2 starts
    // at sample 2 × 1800 × 4 = 14400.
    for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width * 4; ++x)
            largest = std::max(largest, std::abs(int(drawn.row<std::uint8_t>(y)[x]) -
                                                 int(samples[std::size_t(y) * decoded.width * 4 + x])));
    return largest;
}

TEST(StillImage, PicturesAtALongEdgeAreUprightFittedAndInTheWorkingSpace) {
    // Stored 1200 × 1800, shown turned a quarter: 1800 × 1200.
    const StillFile file = StillFile::open(Url::fromFilePath(kPhotos + "recurser_Landscape_6.jpg"));
    struct Case {
        double longEdge, width, height;
    };
    // The scale is the long edge over 1800, and each side drops its fraction: 260 gives a height
    // of 173.3, so 173, and 1000 gives 666.7, so 666. 1000.5 gives exactly 667, so the fraction of
    // the asked edge has to count before the sides are cut to whole pixels. 5000 does not enlarge,
    // and zero or less asks for full size.
    for (const Case& c : {Case{260, 260, 173}, Case{1000.5, 1000, 667}, Case{1000, 1000, 666}, Case{1800, 1800, 1200},
                          Case{5000, 1800, 1200}, Case{0, 1800, 1200}, Case{-1, 1800, 1200}}) {
        const pixel::Image image = file.image(c.longEdge);
        EXPECT_EQ(image.extent(), (pixel::Rect{0, 0, c.width, c.height})) << c.longEdge;
        EXPECT_EQ(image.colorSpace(), pixel::ColorSpace::extendedLinearSRGB()) << c.longEdge;
    }
    // The full-size picture is the decoded one, upright.
    EXPECT_LE(largestDifference(renderSRGB8(file.image(0)), file.decode(0)), 1);
}

TEST(StillImage, TheDeferredPictureReadsTheFileWhenFirstDrawn) {
    ScratchFolder folder;
    const auto jpeg = readBytes(kPhotos + "recurser_Landscape_6.jpg");
    const std::string path = folder.pathOf("photo.jpg");
    writeBytes(path, jpeg);
    const StillFile file = StillFile::open(Url::fromFilePath(path));
    const pixel::Image deferred = file.deferredImage();
    EXPECT_EQ(deferred.extent(), (pixel::Rect{0, 0, 1800, 1200}));
    EXPECT_EQ(deferred.colorSpace(), pixel::ColorSpace::sRGB());  // plain sRGB code values
    // This is also the first draw of this picture and must come before the file is overwritten:
    // the last check relies on it having read the intact photo.
    EXPECT_EQ(largestDifference(renderSRGB8(deferred), file.decode(0)), 0);

    // Rewritten in place before its first draw: what is drawn is what the file
    // holds then, a broken picture, drawn as transparent.
    const pixel::Image unread = file.deferredImage();
    {
        // Opening for both reading and writing keeps the file's length and its first 700 bytes.
        // The junk covers size - 800 bytes from there, so the last 100 survive as well. The stream
        // closes at the end of the block, which flushes the junk before the draw.
        std::fstream rewrite(path, std::ios::in | std::ios::out | std::ios::binary);
        rewrite.seekp(700);
        const std::string junk(jpeg.size() - 800, '\x5a');
        rewrite.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    const pixel::Bitmap drawn = renderSRGB8(unread);
    int largest = 0;
    // Every 97th row is sampled, the last being 1164. All four channels are read, so a largest
    // value of 0 means zero alpha too.
    for (int y = 0; y < drawn.height(); y += 97)
        for (int x = 0; x < drawn.width() * 4; ++x) largest = std::max<int>(largest, drawn.row<std::uint8_t>(y)[x]);
    EXPECT_EQ(largest, 0);
    // The picture drawn before keeps what it read.
    EXPECT_EQ(largestDifference(renderSRGB8(deferred), StillFile::open(Url::fromFilePath(kPhotos +
                                                                                          "recurser_Landscape_6.jpg"))
                                                           .decode(0)),
              0);
}

TEST(StillImage, ColourManagedPicturesComeInTheWorkingSpace) {
    ScratchFolder folder;
    const int w = 64, h = 48;
    // With a Display P3 profile the codes are not plain sRGB, so the deferred picture must come
    // out in linear values, where the unconverted photo above keeps its codes.
    writeBytes(folder.pathOf("p3.jpg"), jpegBytes({.width = w,
                                                   .height = h,
                                                   .samples = photoLikeRgb(w, h, 5),
                                                   .icc = standardProfile(StandardProfile::displayP3),
                                                   .quality = 95}));
    const StillFile file = StillFile::open(Url::fromFilePath(folder.pathOf("p3.jpg")));
    const pixel::Image deferred = file.deferredImage();
    EXPECT_EQ(deferred.colorSpace(), pixel::ColorSpace::extendedLinearSRGB());
    const pixel::Bitmap a = renderLinear(deferred), b = renderLinear(file.image(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 4 * w; ++x) ASSERT_EQ(a.row<float>(y)[x], b.row<float>(y)[x]) << x / 4 << "," << y;
}

TEST(StillImage, BrokenPixelsAndCancellation) {
    ScratchFolder folder;
    const auto jpeg = readBytes(kPhotos + "recurser_Landscape_1.jpg");
    // The first half still holds the header, so open succeeds and the damage shows only when
    // pixels are read.
    writeBytes(folder.pathOf("half.jpg"), {jpeg.begin(), jpeg.begin() + jpeg.size() / 2});
    const StillFile half = StillFile::open(Url::fromFilePath(folder.pathOf("half.jpg")));
    try {
        half.image(260);
        ADD_FAILURE() << "a broken picture was fitted";
    } catch (const Problem& problem) {
        EXPECT_EQ(std::string(problem.what()), stillOpenMessage("half.jpg"));
    }
    const pixel::Bitmap drawn = renderSRGB8(half.deferredImage());
    EXPECT_EQ(drawn.row<std::uint8_t>(drawn.height() / 2)[4 * (drawn.width() / 2) + 3], 0);

    CancellationToken cancel;
    // Cancelled before the call, so the expected throw does not depend on timing.
    cancel.cancel();
    const StillFile whole = StillFile::open(Url::fromFilePath(kPhotos + "recurser_Landscape_1.jpg"));
    EXPECT_THROW(whole.image(1800, cancel), Cancelled);
}

TEST(StillImage, AStreamedPictureIsTheDeferredOneAndTellsOfBrokenPixels) {
    // Arriving row by row (upright, sRGB), and whole once decoded (turned, profiled).
    ScratchFolder folder;
    writeBytes(folder.pathOf("p3.jpg"), jpegBytes({.width = 64,
                                                   .height = 48,
                                                   .samples = photoLikeRgb(64, 48, 5),
                                                   .icc = standardProfile(StandardProfile::displayP3),
                                                   .quality = 95}));
    for (const std::string& path : {kPhotos + "recurser_Landscape_1.jpg", kPhotos + "recurser_Landscape_6.jpg",
                                   folder.pathOf("p3.jpg")}) {
        SCOPED_TRACE(path);
        const StillFile file = StillFile::open(Url::fromFilePath(path));
        const StillStream stream = file.stream();
        const pixel::Image deferred = file.deferredImage();
        EXPECT_EQ(stream.image.extent(), deferred.extent());
        EXPECT_EQ(stream.image.colorSpace(), deferred.colorSpace());
        const pixel::Bitmap a = renderLinear(stream.image), b = renderLinear(deferred);
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < 4 * a.width(); ++x) ASSERT_EQ(a.row<float>(y)[x], b.row<float>(y)[x]) << x / 4 << "," << y;
        stream.finish();  // whole: nothing to say
    }

    const auto jpeg = readBytes(kPhotos + "recurser_Landscape_1.jpg");
    writeBytes(folder.pathOf("half.jpg"), {jpeg.begin(), jpeg.begin() + jpeg.size() / 2});
    const StillStream broken = StillFile::open(Url::fromFilePath(folder.pathOf("half.jpg"))).stream();
    // An image's y axis runs upwards, so y from 1100 to 1200 is the top strip of the picture,
    // while row 50 of the bitmap is the middle of that strip.
    const pixel::Bitmap top = pixel::RenderContext::shared().render(
        broken.image, {0, 1100, 1800, 100}, pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
    EXPECT_EQ(top.row<std::uint8_t>(50)[3], 255);  // the top arrived before the data ran out
    renderSRGB8(broken.image);  // the rest draws too, whatever it holds
    try {
        broken.finish();
        ADD_FAILURE() << "a broken picture finished";
    } catch (const Problem& problem) {
        EXPECT_EQ(std::string(problem.what()), stillOpenMessage("half.jpg"));
    }
}

}  // namespace
}  // namespace kelmo
