// Each reader hands out the samples the file holds, at the file's own depth.
#include "platform/core/Problem.h"
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillFile.h"
#include "platform/stills/StillFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kelmo {
namespace {

using namespace kelmo::test;
using namespace kelmo::testing;

// Writes small pictures with known samples to a scratch folder, reads them back through StillFile,
// and compares the result with RGBA worked out by hand or by expectedRgba. Lossless formats must
// match exactly, while lossy CMYK and HEIC pictures get a tolerance. fileSamples and expectedRgba
// form a pair: the first makes what goes into a file, the second what the reader has to hand out.
// The header's facts, such as depth, alpha and profile, are checked beside the pixels.
constexpr int kW = 37, kH = 21;  // odd sizes cross strip and tile edges

// A distinct value for every sample, using the full range of `bits`.
std::uint32_t sampleValue(int x, int y, int c, int bits) {
    // Sample (1, 0, 0) is 7919 + 12345 = 20264, kept as it is at 16 bits and reduced to 40 at 8.
    // The largest sum for this picture is about 2.5 million, well inside an int. Depths other than
    // 16 are treated as 8.
    const std::uint32_t v = static_cast<std::uint32_t>(x * 7919 + y * 104729 + c * 31337 + 12345);
    return bits == 16 ? v % 65536 : v % 256;
}

template <typename T>
std::vector<std::uint8_t> rawBytes(const std::vector<T>& values) {
    // A plain copy of memory, so samples keep the machine's own byte order, and floats keep their
    // exact bits.
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Interleaved file samples with `channels` per pixel.
std::vector<std::uint16_t> fileSamples(int channels, int bits) {
    // Rows, then pixels, then channels, the order expectedRgba walks through. 8-bit values also
    // sit in 16-bit elements, so one vector type serves both depths.
    std::vector<std::uint16_t> s;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < channels; ++c) s.push_back(static_cast<std::uint16_t>(sampleValue(x, y, c, bits)));
    return s;
}

// The RGBA the reader must produce from those samples (grey spread to R, G, B;
// opaque alpha added).
template <typename T>
std::vector<T> expectedRgba(const std::vector<std::uint16_t>& samples, int channels, T opaque) {
    std::vector<T> out;
    // One or two channels mean grey, and an even count means the last one is alpha: {g, a} becomes
    // g, g, g, a, and {r, g, b} becomes r, g, b, opaque. The sample count must be a multiple of
    // channels, or the last pixel would read past the end.
    for (std::size_t i = 0; i < samples.size(); i += channels) {
        const bool grey = channels <= 2;
        for (int c = 0; c < 3; ++c) out.push_back(static_cast<T>(samples[i + (grey ? 0 : c)]));
        const bool alpha = channels == 2 || channels == 4;
        out.push_back(alpha ? static_cast<T>(samples[i + channels - 1]) : opaque);
    }
    return out;
}

StillPixels decodeFile(const std::string& path, StillInfo* info = nullptr) {
    const StillFile file = StillFile::open(Url::fromFilePath(path));
    // Copied before decoding, so the caller has the header's facts even if decode throws.
    if (info) *info = file.info();
    return file.decode();
}

TEST(StillReaders, PngKeepsItsDepth) {
    ScratchFolder folder;
    for (const auto& [depth, channels] : {std::pair{16, 3}, {16, 2}, {16, 4}, {8, 1}, {8, 4}, {8, 3}}) {
        SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(channels) + " channels");
        const auto samples = fileSamples(channels, depth);
        writeBytes(folder.pathOf("p.png"), pngBytes({kW, kH, depth, channels, samples, {}, {}}));
        StillInfo info;
        const StillPixels pixels = decodeFile(folder.pathOf("p.png"), &info);
        EXPECT_EQ(info.bitsPerSample, depth);
        EXPECT_EQ(info.hasAlpha, channels == 2 || channels == 4);
        ASSERT_EQ(pixels.width, kW);
        // The layout is asserted first, so that samplesOf asks for the sample type the picture
        // holds.
        if (depth == 16) {
            ASSERT_EQ(pixels.layout(), PixelLayout::rgba16);
            EXPECT_EQ(samplesOf<std::uint16_t>(pixels), expectedRgba<std::uint16_t>(samples, channels, 65535));
        } else {
            ASSERT_EQ(pixels.layout(), PixelLayout::rgba8);
            EXPECT_EQ(samplesOf<std::uint8_t>(pixels), expectedRgba<std::uint8_t>(samples, channels, 255));
        }
    }
}

struct TiffCase {
    const char* name;
    int bits, channels;
    std::uint16_t photometric;
    bool planar, tiled;
    std::uint16_t compression;
    // The cases with an alpha channel set this; the others hand the default on to TiffSpec.
    std::uint16_t extra = 0xFFFF;
};

TEST(StillReaders, TiffIntegerLayouts) {
    ScratchFolder folder;
    // TIFF tile sides are multiples of 16, so a 37 × 21 picture ends in partly filled tiles whose
    // padding must not reach the pixels. Planar files store each channel apart, and the reader has
    // to interleave them again, since the expected samples are interleaved in all cases.
    // Unassociated alpha must leave the colours untouched.
    for (const TiffCase& c : {TiffCase{"8-bit RGB strips", 8, 3, PHOTOMETRIC_RGB, false, false, COMPRESSION_NONE},
                              TiffCase{"16-bit RGB LZW", 16, 3, PHOTOMETRIC_RGB, false, false, COMPRESSION_LZW},
                              TiffCase{"16-bit RGBA planar", 16, 4, PHOTOMETRIC_RGB, true, false, COMPRESSION_ADOBE_DEFLATE,
                                       EXTRASAMPLE_UNASSALPHA},
                              TiffCase{"16-bit grey tiles", 16, 1, PHOTOMETRIC_MINISBLACK, false, true, COMPRESSION_NONE},
                              TiffCase{"8-bit grey+alpha tiles", 8, 2, PHOTOMETRIC_MINISBLACK, false, true,
                                       COMPRESSION_PACKBITS, EXTRASAMPLE_UNASSALPHA},
                              TiffCase{"16-bit RGB planar tiles", 16, 3, PHOTOMETRIC_RGB, true, true, COMPRESSION_NONE}}) {
        SCOPED_TRACE(c.name);
        const auto samples = fileSamples(c.channels, c.bits);
        TiffSpec spec{.width = kW, .height = kH, .bits = c.bits, .samplesPerPixel = c.channels,
                      .photometric = c.photometric, .extraSample = c.extra, .planar = c.planar, .tiled = c.tiled,
                      .compression = c.compression};
        if (c.bits == 16) {
            spec.bytes = rawBytes(samples);
        } else {
            // These values are already below 256, so the cast loses nothing.
            for (auto v : samples) spec.bytes.push_back(static_cast<std::uint8_t>(v));
        }
        writeTiff(folder.pathOf("t.tif"), spec);
        StillInfo info;
        const StillPixels pixels = decodeFile(folder.pathOf("t.tif"), &info);
        EXPECT_EQ(info.bitsPerSample, c.bits);
        ASSERT_EQ(pixels.width, kW);
        ASSERT_EQ(pixels.height, kH);
        if (c.bits == 16)
            EXPECT_EQ(samplesOf<std::uint16_t>(pixels), expectedRgba<std::uint16_t>(samples, c.channels, 65535));
        else
            EXPECT_EQ(samplesOf<std::uint8_t>(pixels), expectedRgba<std::uint8_t>(samples, c.channels, 255));
    }
}

// Floating-point samples keep values beyond 0...1; half floats widen exactly.
TEST(StillReaders, TiffFloatSamples) {
    ScratchFolder folder;
    // -0.25 and 2.75 would show any clamping to 0...1.
    const std::vector<float> rgb = {-0.25f, 0.5f, 2.75f, 1.0f, 0.0f, 0.125f};
    TiffSpec spec{.width = 2, .height = 1, .bits = 32, .samplesPerPixel = 3, .sampleFormat = SAMPLEFORMAT_IEEEFP};
    spec.bytes = rawBytes(rgb);
    writeTiff(folder.pathOf("f.tif"), spec);
    StillInfo info;
    StillPixels pixels = decodeFile(folder.pathOf("f.tif"), &info);
    EXPECT_EQ(info.bitsPerSample, 32);
    ASSERT_EQ(pixels.layout(), PixelLayout::rgbaFloat);
    EXPECT_EQ(samplesOf<float>(pixels), (std::vector<float>{-0.25f, 0.5f, 2.75f, 1.0f, 1.0f, 0.0f, 0.125f, 1.0f}));

    // 0x3C00 = 1, 0xC000 = -2, 0x3800 = 0.5, 0x7BFF = 65504, 0x0001 = 2^-24, 0x0000 = 0.
    const std::vector<std::uint16_t> halves = {0x3C00, 0xC000, 0x3800, 0x7BFF, 0x0001, 0x0000};
    // The rest of the spec is kept, so the six halves are again two RGB pixels of floating-point
    // samples.
    spec.bits = 16;
    spec.bytes = rawBytes(halves);
    writeTiff(folder.pathOf("h.tif"), spec);
    pixels = decodeFile(folder.pathOf("h.tif"));
    ASSERT_EQ(pixels.layout(), PixelLayout::rgbaFloat);
    // Each half has an exact float equivalent, so plain equality holds. 0x0001 is a subnormal
    // half, which needs its own handling when widened.
    EXPECT_EQ(samplesOf<float>(pixels), (std::vector<float>{1.0f, -2.0f, 0.5f, 1.0f, 65504.0f, 0x1p-24f, 0.0f, 1.0f}));
}

TEST(StillReaders, TiffSpecialKinds) {
    ScratchFolder folder;
    // White is zero: the greys come back inverted.
    TiffSpec white{.width = 3, .height = 1, .bits = 8, .samplesPerPixel = 1, .photometric = PHOTOMETRIC_MINISWHITE};
    // Each grey v must come back as 255 - v, so 100 becomes 155.
    white.bytes = {0, 100, 255};
    writeTiff(folder.pathOf("w.tif"), white);
    EXPECT_EQ(samplesOf<std::uint8_t>(decodeFile(folder.pathOf("w.tif"))),
              (std::vector<std::uint8_t>{255, 255, 255, 255, 155, 155, 155, 255, 0, 0, 0, 255}));

    // Premultiplied alpha comes back straight.
    TiffSpec premultiplied{.width = 2, .height = 1, .bits = 8, .samplesPerPixel = 4,
                           .extraSample = EXTRASAMPLE_ASSOCALPHA};
    // Undoing the multiplication divides by alpha and rounds to nearest: 100 × 255 / 128 = 199.2
    // gives 199, and 50 × 255 / 128 = 99.6 gives 100. The second pixel is opaque and must not
    // change.
    premultiplied.bytes = {100, 50, 0, 128, 10, 20, 30, 255};
    writeTiff(folder.pathOf("a.tif"), premultiplied);
    EXPECT_EQ(samplesOf<std::uint8_t>(decodeFile(folder.pathOf("a.tif"))),
              (std::vector<std::uint8_t>{199, 100, 0, 128, 10, 20, 30, 255}));

    // A palette picture goes through libtiff's own reader.
    TiffSpec palette{.width = 3, .height = 2, .bits = 8, .samplesPerPixel = 1, .photometric = PHOTOMETRIC_PALETTE};
    // A TIFF colour map holds all 256 reds, then the greens, then the blues, as 16-bit values.
    // Multiplying by 257 spreads an 8-bit code over that range: 100 becomes 25700. Index 100 thus
    // stands for red 100, green 155, blue 44.
    palette.colourMap.assign(768, 0);
    for (int i = 0; i < 256; ++i) {
        palette.colourMap[i] = static_cast<std::uint16_t>(i * 257);
        palette.colourMap[256 + i] = static_cast<std::uint16_t>((255 - i) * 257);
        palette.colourMap[512 + i] = static_cast<std::uint16_t>(((i * 3) % 256) * 257);
    }
    palette.bytes = {0, 1, 2, 100, 200, 255};
    writeTiff(folder.pathOf("p.tif"), palette);
    StillInfo info;
    const StillPixels pixels = decodeFile(folder.pathOf("p.tif"), &info);
    EXPECT_EQ(info.bitsPerSample, 8);
    std::vector<std::uint8_t> expected;
    for (int i : {0, 1, 2, 100, 200, 255})
        expected.insert(expected.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                         static_cast<std::uint8_t>((i * 3) % 256), 255});
    EXPECT_EQ(samplesOf<std::uint8_t>(pixels), expected);
}

TEST(StillReaders, WebpWithAlpha) {
    ScratchFolder folder;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c) {
                // Lossless WebP may change the colour under full transparency: alpha stays above 0.
                const std::uint32_t v = sampleValue(x, y, c, 8);
                // Alpha falls in 128...255: a v of 40 gives 168.
                rgba.push_back(static_cast<std::uint8_t>(c == 3 ? 128 + v % 128 : v));
            }
    writeBytes(folder.pathOf("w.webp"), webpLosslessBytes(kW, kH, rgba));
    StillInfo info;
    const StillPixels pixels = decodeFile(folder.pathOf("w.webp"), &info);
    EXPECT_EQ(info.format, StillFileType::webp);
    EXPECT_TRUE(info.hasAlpha);
    EXPECT_EQ(samplesOf<std::uint8_t>(pixels), rgba);

    const auto bytes = readBytes(folder.pathOf("w.webp"));
    // Whether opening or decoding throws is left open, since decodeFile does both.
    writeBytes(folder.pathOf("cut.webp"), {bytes.begin(), bytes.begin() + bytes.size() / 2});
    EXPECT_THROW(decodeFile(folder.pathOf("cut.webp")), Problem);
}

TEST(StillReaders, GreyAndCmykJpegs) {
    ScratchFolder folder;
    // A flat grey at quality 100 survives JPEG coding unchanged, so the comparison can be exact.
    const std::vector<std::uint8_t> grey(16 * 16, 90);
    writeBytes(folder.pathOf("grey.jpg"), jpegBytes(16, 16, grey, 100, JCS_GRAYSCALE));
    const auto fromGrey = samplesOf<std::uint8_t>(decodeFile(folder.pathOf("grey.jpg")));
    ASSERT_EQ(fromGrey.size(), 16u * 16u * 4u);
    for (std::size_t i = 0; i < fromGrey.size(); i += 4)
        EXPECT_EQ(std::vector<std::uint8_t>(fromGrey.begin() + i, fromGrey.begin() + i + 4),
                  (std::vector<std::uint8_t>{90, 90, 90, 255}));

    // Full cyan and half black, written inverted as Adobe's CMYK is.
    std::vector<std::uint8_t> cmyk;
    // Inverted, 0 is full ink and 255 none. Each colour is its ink sample times the black sample
    // over 255: red is 0 × 128 / 255 = 0, green and blue are 255 × 128 / 255 = 128.
    for (int i = 0; i < 16 * 16; ++i) cmyk.insert(cmyk.end(), {0, 255, 255, 128});
    writeBytes(folder.pathOf("cmyk.jpg"), jpegBytes(16, 16, cmyk, 100, JCS_CMYK));
    StillInfo info;
    const auto rgba = samplesOf<std::uint8_t>(decodeFile(folder.pathOf("cmyk.jpg"), &info));
    EXPECT_TRUE(info.icc.empty());
    EXPECT_NEAR(rgba[0], 0, 2);
    EXPECT_NEAR(rgba[1], 128, 2);
    EXPECT_NEAR(rgba[2], 128, 2);
    EXPECT_EQ(rgba[3], 255);
}

// A 10-bit HEIC with alpha comes out at 16 bits; libheif turns it upright itself,
// so its size is the displayed one and its orientation 1.
TEST(StillReaders, DeepHeicWithAlphaAndRotation) {
    ScratchFolder folder;
    constexpr int w = 64, h = 32;
    // Stored: the left half red, the right half blue, alpha at half.
    std::vector<std::uint16_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba.insert(rgba.end(), {static_cast<std::uint16_t>(x < w / 2 ? 60000 : 4000), 8000,
                                     static_cast<std::uint16_t>(x < w / 2 ? 4000 : 60000), 32768});
    // The samples are given on the 16-bit scale although the file keeps 10 bits, and the decoded
    // ones are compared on that same scale.
    writeHeif(folder.pathOf("deep.heic"), w, h, 10, true, 6, rgba);
    StillInfo info;
    const StillPixels pixels = decodeFile(folder.pathOf("deep.heic"), &info);
    EXPECT_EQ(info.bitsPerSample, 16);
    EXPECT_TRUE(info.hasAlpha);
    EXPECT_EQ(info.orientation, 1);
    // Width and height trade places: stored 64 × 32, shown 32 × 64.
    EXPECT_EQ(info.width, h);
    EXPECT_EQ(info.height, w);
    ASSERT_EQ(pixels.layout(), PixelLayout::rgba16);
    ASSERT_EQ(pixels.width, h);
    ASSERT_EQ(pixels.height, w);
    // A quarter turn clockwise puts the stored left half on top.
    const auto& s = pixels.as<std::uint16_t>();
    const auto at = [&](int x, int y, int c) { return int(s[(static_cast<std::size_t>(y) * pixels.width + x) * 4 + c]); };
    // Red fills rows 0 to 31 and blue rows 32 to 63. Rows 8 and 56 lie well away from that border,
    // where lossy coding blends the two, and the tolerance takes up the remaining coding error.
    EXPECT_NEAR(at(h / 2, 8, 0), 60000, 2500);
    EXPECT_NEAR(at(h / 2, 8, 2), 4000, 2500);
    EXPECT_NEAR(at(h / 2, w - 8, 0), 4000, 2500);
    EXPECT_NEAR(at(h / 2, w - 8, 2), 60000, 2500);
    EXPECT_NEAR(at(3, 3, 3), 32768, 700);
}

// The embedded profile travels with the pixels; a file without one has none.
TEST(StillReaders, ProfilesTravelWithThePixels) {
    ScratchFolder folder;
    const std::vector<std::uint8_t> profile = standardProfile(StandardProfile::displayP3);
    ASSERT_FALSE(profile.empty());
    PngSpec png{2, 2, 8, 3, std::vector<std::uint16_t>(12, 9), profile, {}};
    writeBytes(folder.pathOf("icc.png"), pngBytes(png));
    EXPECT_EQ(readStillInfo(Url::fromFilePath(folder.pathOf("icc.png"))).icc, profile);
    EXPECT_EQ(decodeStill(Url::fromFilePath(folder.pathOf("icc.png"))).icc, profile);

    TiffSpec tiff{.width = 2, .height = 2, .bits = 16, .samplesPerPixel = 3, .icc = profile};
    // 2 × 2 pixels of three 16-bit samples take 24 bytes.
    tiff.bytes.assign(24, 3);
    writeTiff(folder.pathOf("icc.tif"), tiff);
    EXPECT_EQ(decodeStill(Url::fromFilePath(folder.pathOf("icc.tif"))).icc, profile);

    // The same picture without its profile, so nothing else can explain the difference.
    png.icc.clear();
    writeBytes(folder.pathOf("plain.png"), pngBytes(png));
    EXPECT_TRUE(decodeStill(Url::fromFilePath(folder.pathOf("plain.png"))).icc.empty());
}

}  // namespace
}  // namespace kelmo
