/*
 * Checks the JPEG, TIFF and WebP still encoders by encoding synthetic bitmaps into file
 * descriptors and examining what comes out. Whole pictures go through encodeStill, mostly by way
 * of writeFile; the strip tests take an encoder, start a sink with the picture's size and format,
 * write rows in order and then call finish. Results are read back with the project's own readers,
 * and for TIFF and JPEG also with libtiff and libjpeg directly, which shows details the decoded
 * pixels hide. Failure cases use refused input, missing rows or a device that is always full.
 */
#include "platform/stills/StillEncoder.h"

#include "platform/files/FileDescriptor.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillFile.h"
#include "support/BoxWriter.h"
#include "support/StillMetadata.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace kelmo {
namespace {

using pixel::Bitmap;
using pixel::PixelFormat;

// Opaque 16-bit picture whose colours change with position, so that swapped channels, shifted rows
// or samples cut to 8 bits would show up in an exact comparison.
Bitmap ramp16(int width, int height) {
    Bitmap bitmap(width, height, PixelFormat::RGBA16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint16_t* p = bitmap.row<std::uint16_t>(y) + 4 * x;
            // The casts wrap modulo 65536 on larger pictures, which is harmless because the tests
            // need only repeatable values. In the third channel row 15 gives 61485, while row 16
            // gives 65584 and is stored as 48.
            p[0] = std::uint16_t(x * 997 + y * 31);
            p[1] = std::uint16_t(65535 - x * 513);
            p[2] = std::uint16_t(y * 4099);
            p[3] = 65535;
        }
    return bitmap;
}

// Smooth opaque 8-bit picture: red rises from left to right and green from top to bottom. Gentle
// slopes suit the lossy formats, whose results are compared by mean error and not sample by
// sample.
Bitmap gradient8(int width, int height) {
    Bitmap bitmap(width, height, PixelFormat::RGBA8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.row<std::uint8_t>(y) + 4 * x;
            // The divisor is held at 1 or more, so a picture one pixel wide does not divide by
            // zero. With width 40 the last column gives 39 * 255 / 39 = 255.
            p[0] = std::uint8_t(x * 255 / std::max(width - 1, 1));
            p[1] = std::uint8_t(y * 255 / std::max(height - 1, 1));
            p[2] = std::uint8_t((x + y) % 256);
            p[3] = 255;
        }
    return bitmap;
}

// Writes through a new file, as the still writer does.
bool writeFile(const Bitmap& bitmap, const StillEncoding& encoding, const std::string& path) {
    // O_EXCL makes the open fail when the path already exists, so a test must use a new name or
    // remove the old file first. A failed open is reported as false, without calling the encoder.
    const FileDescriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    return fd && encodeStill(bitmap, encoding, fd.get());
}

TEST(StillEncoder, BothFormatsCarryExactlyTheDatesOrientationAndProfile) {
    test::ScratchFolder folder;
    const std::vector<std::uint8_t> profile = standardProfile(StandardProfile::sRGB);
    const StillEncoding jpeg{StillFileType::jpeg, profile, test::cameraDates()};
    const StillEncoding tiff{StillFileType::tiff, profile, test::cameraDates()};
    ASSERT_TRUE(writeFile(gradient8(40, 30), jpeg, folder.pathOf("out.jpg")));
    ASSERT_TRUE(writeFile(ramp16(40, 30), tiff, folder.pathOf("out.tif")));

    // Comparing whole sets catches both a missing key and one that should not have been written.
    const std::set<std::string> expected = test::exportedMetadataKeys();
    for (const char* name : {"out.jpg", "out.tif"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(test::metadataKeys(folder.pathOf(name)), expected);
        const StillInfo info = readStillInfo(folder.urlOf(name));
        EXPECT_EQ(info.dates, test::cameraDates());
        EXPECT_EQ(info.orientation, 1);
        EXPECT_EQ(info.icc, profile);
        EXPECT_EQ(info.width, 40);
        EXPECT_EQ(info.height, 30);
        // The source bitmaps have four channels, yet the files must not report an alpha channel.
        EXPECT_FALSE(info.hasAlpha);
    }
    // The depth follows the source bitmap: gradient8 is RGBA8 and ramp16 is RGBA16.
    EXPECT_EQ(readStillInfo(folder.urlOf("out.jpg")).bitsPerSample, 8);
    EXPECT_EQ(readStillInfo(folder.urlOf("out.tif")).bitsPerSample, 16);
    // The picture's directory, written again with the dates' place, is still the only page.
    TIFF* file = TIFFOpen(folder.pathOf("out.tif").c_str(), "r");
    ASSERT_TRUE(file);
    EXPECT_EQ(TIFFNumberOfDirectories(file), 1);
    TIFFClose(file);

    // Without dates only the orientation is said.
    ASSERT_TRUE(writeFile(gradient8(8, 8), {StillFileType::jpeg}, folder.pathOf("bare.jpg")));
    // Naming just the type leaves the profile and the dates at their defaults.
    ASSERT_TRUE(writeFile(ramp16(8, 8), {StillFileType::tiff}, folder.pathOf("bare.tif")));
    for (const char* name : {"bare.jpg", "bare.tif"}) {
        EXPECT_EQ(test::metadataKeys(folder.pathOf(name)), std::set<std::string>{"Exif.Image.Orientation"}) << name;
        EXPECT_EQ(readStillInfo(folder.urlOf(name)).dates, StillDates{}) << name;
    }
}

// TIFF output is expected to be lossless, so the samples are compared for equality. The file must
// hold three samples per pixel although both the bitmap and the decoded picture have four.
TEST(StillEncoder, SixteenBitTiffsHoldTheSamplesAsRgb) {
    test::ScratchFolder folder;
    const Bitmap picture = ramp16(37, 5);
    ASSERT_TRUE(writeFile(picture, {StillFileType::tiff}, folder.pathOf("ramp.tif")));
    const StillPixels read = StillFile::open(folder.urlOf("ramp.tif")).decode();
    ASSERT_EQ(read.layout(), PixelLayout::rgba16);
    ASSERT_EQ(read.width, 37);
    ASSERT_EQ(read.height, 5);
    // The decoded samples are packed, 37 * 4 = 148 to a row, while the bitmap is addressed through
    // row() because its rows may be longer than their pixels. The fourth samples match too: ramp16
    // sets them to 65535 and the decoder has to supply the same value for a file without alpha.
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 37 * 4; ++i)
            ASSERT_EQ(read.as<std::uint16_t>()[std::size_t(y) * 37 * 4 + i], picture.row<std::uint16_t>(y)[i]);
    TIFF* file = TIFFOpen(folder.pathOf("ramp.tif").c_str(), "r");
    ASSERT_TRUE(file);
    std::uint16_t samples = 0, extra = 0;
    std::uint16_t* types = nullptr;
    TIFFGetField(file, TIFFTAG_SAMPLESPERPIXEL, &samples);
    EXPECT_EQ(samples, 3);
    // TIFFGetField returns 0 for a tag that is not set, so this proves that no extra channel is
    // declared.
    EXPECT_FALSE(TIFFGetField(file, TIFFTAG_EXTRASAMPLES, &extra, &types));
    TIFFClose(file);
}

// Linear float pictures may hold values below 0 and above 1. Clamping, or a detour through
// integers, would change -0.25, 2.75 or 1e-6 and fail the exact comparison.
TEST(StillEncoder, FloatTiffsKeepValuesOutsideTheUnitRange) {
    test::ScratchFolder folder;
    Bitmap bitmap(3, 1, PixelFormat::RGBAf);
    // Three RGBA pixels, four values each; the fourth, eighth and twelfth are alpha.
    const float values[12] = {-0.25f, 0.5f, 2.75f, 1, 1e-6f, 0, 1, 1, 3.5f, -1, 0.125f, 1};
    std::copy(values, values + 12, bitmap.row<float>(0));
    ASSERT_TRUE(writeFile(bitmap, {StillFileType::tiff}, folder.pathOf("linear.tif")));
    TIFF* file = TIFFOpen(folder.pathOf("linear.tif").c_str(), "r");
    ASSERT_TRUE(file);
    std::uint16_t bits = 0, format = 0;
    TIFFGetField(file, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(file, TIFFTAG_SAMPLEFORMAT, &format);
    // One scanline is three pixels of three floats. The expected row further down is therefore the
    // list above without its alpha values.
    std::vector<float> row(9);
    TIFFReadScanline(file, row.data(), 0, 0);
    TIFFClose(file);
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(format, SAMPLEFORMAT_IEEEFP);
    EXPECT_EQ(row, (std::vector<float>{-0.25f, 0.5f, 2.75f, 1e-6f, 0, 1, 3.5f, -1, 0.125f}));
}

TEST(StillEncoder, JpegsKeepFullChromaAtQuality95) {
    test::ScratchFolder folder;
    const Bitmap picture = gradient8(64, 48);
    ASSERT_TRUE(writeFile(picture, {StillFileType::jpeg}, folder.pathOf("g.jpg")));

    std::FILE* in = std::fopen(folder.pathOf("g.jpg").c_str(), "rb");
    ASSERT_TRUE(in);
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg needs its error manager in place before the decompressor is created, since creating
    // it can already report an error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, in);
    // Reading the header is enough to fill in the sampling factors and quantisation tables; no
    // pixels are decoded through this handle.
    jpeg_read_header(&info, TRUE);
    // Factors of 1 in both directions for all three components mean that chroma is stored at full
    // resolution.
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(info.comp_info[c].h_samp_factor, 1);
        EXPECT_EQ(info.comp_info[c].v_samp_factor, 1);
    }
    // Quality 95 scales the standard luminance table's first entry (16) to 2.
    ASSERT_TRUE(info.quant_tbl_ptrs[0]);
    // libjpeg turns quality 95 into a scale of 200 - 2 * 95 = 10 percent, and (16 * 10 + 50) / 100
    // gives 2 in integer arithmetic.
    EXPECT_EQ(info.quant_tbl_ptrs[0]->quantval[0], 2);
    jpeg_destroy_decompress(&info);
    std::fclose(in);

    const StillPixels read = decodeStill(folder.urlOf("g.jpg"));
    ASSERT_EQ(read.layout(), PixelLayout::rgba8);
    double squared = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(read.as<std::uint8_t>()[(std::size_t(y) * 64 + x) * 4 + c]) -
                                 picture.row<std::uint8_t>(y)[4 * x + c];
                squared += d * d;
            }
    // The sum covers the colour samples only, hence 64 * 48 * 3. A ratio of 40 dB means a mean
    // squared error of about 6.5, or roughly 2.5 levels per sample. Identical pictures would give
    // infinity, which passes as well.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (64 * 48 * 3)));
    EXPECT_GT(psnr, 40);
}

// Feeding a picture in pieces must not alter the output by a single byte. This also means that
// nothing varying from run to run may enter the file.
TEST(StillEncoder, StripsMakeTheSameFileAsOneWrite) {
    test::ScratchFolder folder;
    const std::vector<std::uint8_t> profile = standardProfile(StandardProfile::sRGB);
    const std::pair<StillFileType, Bitmap> cases[] = {{StillFileType::jpeg, gradient8(50, 37)},
                                                      {StillFileType::tiff, ramp16(50, 37)},
                                                      {StillFileType::webp, gradient8(50, 37)}};
    for (const auto& [type, picture] : cases) {
        const StillEncoding encoding{type, profile, test::cameraDates()};
        ASSERT_TRUE(writeFile(picture, encoding, folder.pathOf("whole")));
        {
            const FileDescriptor fd(::open(folder.pathOf("strips").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
            auto sink = makeStillEncoder(type)->start(fd.get(), {50, 37, picture.format()}, encoding);
            ASSERT_TRUE(sink);
            // Strips of 8 rows leave a short last one: 37 rows arrive as 8, 8, 8, 8 and 5. The
            // pointer moves by rowBytes, the same stride that is passed to write.
            for (int y = 0; y < 37; y += 8)
                ASSERT_TRUE(sink->write(picture.data() + picture.rowBytes() * y, picture.rowBytes(), std::min(8, 37 - y)));
            ASSERT_TRUE(sink->finish());
        }
        const auto bytes = [&](const char* name) {
            std::ifstream in(folder.pathOf(name), std::ios::binary);
            return std::vector<char>(std::istreambuf_iterator<char>(in), {});
        };
        EXPECT_EQ(bytes("whole"), bytes("strips"));
        // Both names are used again for the next format, and O_EXCL would refuse files that still
        // exist.
        std::remove(folder.pathOf("whole").c_str());
        std::remove(folder.pathOf("strips").c_str());
    }
}

TEST(StillEncoder, WebpIsCloseToItsPixelsAndTheSameEveryTime) {
    test::ScratchFolder folder;
    const Bitmap picture = gradient8(64, 48);
    StillEncoding encoding{StillFileType::webp};
    encoding.quality = 95;
    ASSERT_TRUE(writeFile(picture, encoding, folder.pathOf("a.webp")));
    ASSERT_TRUE(writeFile(picture, encoding, folder.pathOf("b.webp")));
    const auto bytes = [&](const char* name) {
        std::ifstream in(folder.pathOf(name), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes("a.webp"), bytes("b.webp"));

    const StillPixels read = decodeStill(folder.urlOf("a.webp"));
    ASSERT_EQ(read.width, 64);
    ASSERT_EQ(read.height, 48);
    ASSERT_EQ(read.layout(), PixelLayout::rgba8);
    double squared = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = double(read.as<std::uint8_t>()[(std::size_t(y) * 64 + x) * 4 + c]) -
                                 picture.row<std::uint8_t>(y)[4 * x + c];
                squared += d * d;
            }
    // Same measure as for JPEG with a looser bound: 30 dB allows a mean squared error of about 65,
    // or roughly 8 levels per sample.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (64 * 48 * 3)));
    EXPECT_GT(psnr, 30);

    // Only 8-bit rows; the whole picture before it is coded; a full disk fails.
    EXPECT_TRUE(makeWebpEncoder()->accepts(PixelFormat::RGBA8));
    EXPECT_FALSE(makeWebpEncoder()->accepts(PixelFormat::RGBA16));
    const FileDescriptor fd(::open(folder.pathOf("short.webp").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
    EXPECT_FALSE(makeWebpEncoder()->start(fd.get(), {0, 4, PixelFormat::RGBA8}, encoding));
    // WebP stores at most 16383 pixels per side, so a width of 20000 must be refused at the start,
    // before any row is taken. The zero width above is refused at the same point.
    EXPECT_FALSE(makeWebpEncoder()->start(fd.get(), {20000, 4, PixelFormat::RGBA8}, encoding));
    auto sink = makeWebpEncoder()->start(fd.get(), {4, 4, PixelFormat::RGBA8}, encoding);
    ASSERT_TRUE(sink);
    const Bitmap rows = gradient8(4, 4);
    // Three of four rows are accepted as a valid strip; the shortage can only be known at finish,
    // which then has to fail.
    EXPECT_TRUE(sink->write(rows.data(), rows.rowBytes(), 3));
    EXPECT_FALSE(sink->finish());
    const FileDescriptor full(::open("/dev/full", O_RDWR | O_CLOEXEC));
    // Without this check a failed open could make the encode below fail for the wrong reason.
    ASSERT_TRUE(full);
    EXPECT_FALSE(encodeStill(gradient8(600, 400), encoding, full.get()));
}

TEST(StillEncoder, RefusalsAndFullDisksFail) {
    // The two encoders take opposite depths, so a caller must pick a bitmap format that suits the
    // file type.
    EXPECT_TRUE(makeTiffEncoder()->accepts(PixelFormat::RGBA16));
    EXPECT_FALSE(makeTiffEncoder()->accepts(PixelFormat::RGBA8));
    EXPECT_TRUE(makeJpegEncoder()->accepts(PixelFormat::RGBA8));
    EXPECT_FALSE(makeJpegEncoder()->accepts(PixelFormat::RGBA16));
    // Types without an encoder give a null result, which callers have to test before calling
    // start.
    EXPECT_FALSE(makeStillEncoder(StillFileType::png));
    EXPECT_FALSE(makeStillEncoder(StillFileType::heif));

    test::ScratchFolder folder;
    const FileDescriptor fd(::open(folder.pathOf("x").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644));
    // In turn: a depth that TIFF does not take, a bitmap without pixels, a type without an
    // encoder, and a 0 in the field after the dates.
    EXPECT_FALSE(encodeStill(Bitmap(4, 4, PixelFormat::RGBA8), {StillFileType::tiff}, fd.get()));
    EXPECT_FALSE(encodeStill(Bitmap(), {StillFileType::jpeg}, fd.get()));
    EXPECT_FALSE(encodeStill(gradient8(4, 4), {StillFileType::png}, fd.get()));
    EXPECT_FALSE(encodeStill(gradient8(4, 4), {StillFileType::jpeg, {}, {}, 0}, fd.get()));
    // Fewer rows than the picture has never make a file; more are refused.
    auto sink = makeJpegEncoder()->start(fd.get(), {4, 4, PixelFormat::RGBA8}, {StillFileType::jpeg});
    ASSERT_TRUE(sink);
    const Bitmap rows = gradient8(4, 4);
    EXPECT_TRUE(sink->write(rows.data(), rows.rowBytes(), 3));
    // Three rows are in, so two more would make five where four were announced. The strip is
    // refused, and the picture still lacks its last row when finish is called.
    EXPECT_FALSE(sink->write(rows.data(), rows.rowBytes(), 2));
    EXPECT_FALSE(sink->finish());

    // Writes into a device that is always full fail: the disk-full path of a real write.
    const FileDescriptor full(::open("/dev/full", O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(full);
    EXPECT_FALSE(encodeStill(gradient8(600, 400), {StillFileType::jpeg}, full.get()));
    EXPECT_FALSE(encodeStill(ramp16(600, 400), {StillFileType::tiff}, full.get()));
    // Here the pixels come to just 2 * 2 * 3 * 2 = 24 bytes, so the failure has to be noticed even
    // when very little is written.
    EXPECT_FALSE(encodeStill(ramp16(2, 2), {StillFileType::tiff, {}, test::cameraDates()}, full.get()));
}

}  // namespace
}  // namespace kelmo
