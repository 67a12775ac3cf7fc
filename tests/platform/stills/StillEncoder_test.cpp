#include "platform/stills/StillEncoder.h"

#include "platform/core/Problem.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillFile.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::PixelFormat;

Bitmap ramp16(int width, int height, std::uint16_t alpha) {
    Bitmap bitmap(width, height, PixelFormat::RGBA16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint16_t* p = bitmap.row<std::uint16_t>(y) + 4 * x;
            p[0] = std::uint16_t(x * 997 + y * 31);
            p[1] = std::uint16_t(65535 - x * 513);
            p[2] = std::uint16_t(y * 4099);
            p[3] = alpha;
        }
    return bitmap;
}

struct TiffFacts {
    std::uint16_t samples = 0, bits = 0, format = 0, extra = 0;
    std::vector<float> floats;  // the first row of a float TIFF
};

TiffFacts factsOf(const std::string& path) {
    TiffFacts facts;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return facts;
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &facts.samples);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &facts.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &facts.format);
    std::uint16_t count = 0;
    std::uint16_t* types = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &types) && count == 1) facts.extra = types[0];
    if (facts.format == SAMPLEFORMAT_IEEEFP) {
        std::uint32_t width = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        facts.floats.resize(std::size_t(width) * facts.samples);
        TIFFReadScanline(tiff, facts.floats.data(), 0, 0);
    }
    TIFFClose(tiff);
    return facts;
}

TEST(StillEncoder, SixteenBitTiffsHoldTheSamplesAndTheProfile) {
    test::ScratchFolder folder;
    const std::vector<std::uint8_t> profile = standardProfile(StandardProfile::sRGB);
    const Bitmap opaque = ramp16(37, 5, 65535);
    writeStill(opaque, {.kind = StillFileKind::tiff, .icc = profile}, folder.pathOf("opaque.tif"));
    EXPECT_EQ(factsOf(folder.pathOf("opaque.tif")).samples, 3);  // opaque: RGB

    const StillFile file = StillFile::open(folder.urlOf("opaque.tif"));
    EXPECT_EQ(file.info().icc, profile);
    const StillPixels read = file.decode();
    ASSERT_EQ(read.layout(), PixelLayout::rgba16);
    ASSERT_EQ(read.width, 37);
    ASSERT_EQ(read.height, 5);
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 37 * 4; ++i)
            ASSERT_EQ(read.as<std::uint16_t>()[std::size_t(y) * 37 * 4 + i], opaque.row<std::uint16_t>(y)[i]);

    writeStill(ramp16(8, 2, 30000), {}, folder.pathOf("alpha.tif"));
    const TiffFacts alpha = factsOf(folder.pathOf("alpha.tif"));
    EXPECT_EQ(alpha.samples, 4);
    EXPECT_EQ(alpha.bits, 16);
    EXPECT_EQ(alpha.extra, EXTRASAMPLE_ASSOCALPHA);
}

TEST(StillEncoder, FloatTiffsKeepValuesOutsideTheUnitRange) {
    test::ScratchFolder folder;
    Bitmap bitmap(3, 1, PixelFormat::RGBAf);
    const float values[12] = {-0.25f, 0.5f, 2.75f, 1, 1e-6f, 0, 1, 1, 3.5f, -1, 0.125f, 1};
    std::copy(values, values + 12, bitmap.row<float>(0));
    writeStill(bitmap, {}, folder.pathOf("linear.tif"));
    const TiffFacts facts = factsOf(folder.pathOf("linear.tif"));
    EXPECT_EQ(facts.bits, 32);
    EXPECT_EQ(facts.format, SAMPLEFORMAT_IEEEFP);
    EXPECT_EQ(facts.floats, (std::vector<float>{-0.25f, 0.5f, 2.75f, 1e-6f, 0, 1, 3.5f, -1, 0.125f}));
}

TEST(StillEncoder, RefusedOrFailedWritesLeaveNothingBehind) {
    test::ScratchFolder folder;
    EXPECT_TRUE(makeTiffEncoder()->accepts(PixelFormat::RGBA16));
    EXPECT_FALSE(makeTiffEncoder()->accepts(PixelFormat::RGBA8));

    const std::string target = folder.pathOf("out.tif");
    const auto refusal = [&](const Bitmap& bitmap, const std::string& path) {
        return test::messageOf([&] { writeStill(bitmap, {}, path); });
    };
    EXPECT_EQ(refusal(Bitmap(4, 4, PixelFormat::RGBA8), target), stillWriteMessage(target));
    EXPECT_EQ(refusal(Bitmap(), target), stillWriteMessage(target));
    const std::string nowhere = folder.pathOf("no folder/out.tif");
    EXPECT_EQ(refusal(ramp16(4, 4, 65535), nowhere), "Kelmo couldn\u2019t write " + nowhere +
                                                            ". Choose a writable place for the output.");
    EXPECT_FALSE(std::filesystem::exists(target));

    // A file already there is replaced only by a complete one.
    { std::ofstream(target) << "keep"; }
    ASSERT_EQ(::mkdir((target + ".partial").c_str(), 0700), 0);  // the temporary file cannot be made
    EXPECT_EQ(refusal(ramp16(4, 4, 65535), target), stillWriteMessage(target));
    std::string kept;
    std::ifstream(target) >> kept;
    EXPECT_EQ(kept, "keep");
    std::filesystem::remove(target + ".partial");
    writeStill(ramp16(4, 4, 65535), {}, target);
    EXPECT_EQ(factsOf(target).bits, 16);
    EXPECT_FALSE(std::filesystem::exists(target + ".partial"));
}

}  // namespace
}  // namespace kelmo
