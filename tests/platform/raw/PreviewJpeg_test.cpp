/*
 * Checks the Exif orientation reader on hand-built blocks and the preview decoder on a small
 * two-colour JPEG, then feeds both of them input that is cut short or damaged. A block that cannot
 * be read gives orientation 1, while a picture that cannot be decoded gives no result.
 */
#include "platform/raw/PreviewJpeg.h"

#include "support/PictureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmo {
namespace {

// Builds the six-byte Exif prefix, an eight-byte TIFF header and a table of two 12-byte entries.
// The orientation comes second, so a reader has to step over a whole entry to reach it.
std::vector<std::uint8_t> exifWithOrientation(bool little, int orientation) {
    std::vector<std::uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (little) b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        else b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    };
    auto u32 = [&](std::uint32_t v) {
        if (little) { u16(v & 0xFFFF); u16(v >> 16); }
        else { u16(v >> 16); u16(v & 0xFFFF); }
    };
    b.insert(b.end(), little ? std::initializer_list<std::uint8_t>{'I', 'I'} : std::initializer_list<std::uint8_t>{'M', 'M'});
    u16(42);
    u32(8);
    u16(2);
    u16(0x0100); u16(4); u32(1); u32(640);            // image width, first
    // A 16-bit value sits in the first half of the four-byte value field in either byte order, so
    // the zero padding follows it.
    u16(0x0112); u16(3); u32(1); u16(static_cast<unsigned>(orientation)); u16(0);
    u32(0);
    return b;
}

TEST(PreviewJpeg, ReadsExifOrientationInBothByteOrders) {
    EXPECT_EQ(previewExifOrientation(exifWithOrientation(true, 6).data(), exifWithOrientation(true, 6).size()), 6);
    const auto big = exifWithOrientation(false, 8);
    EXPECT_EQ(previewExifOrientation(big.data(), big.size()), 8);
    const auto bad = exifWithOrientation(true, 12);
    EXPECT_EQ(previewExifOrientation(bad.data(), bad.size()), 1);
    // Cut short inside the entry table, or not Exif at all: upright.
    const auto whole = exifWithOrientation(true, 6);
    // 32 bytes: the block ends after the tag and type of the second entry, before its count and
    // value.
    EXPECT_EQ(previewExifOrientation(whole.data(), 6 + 8 + 2 + 12 + 4), 1);
    const std::string junk = "Exif\0\0XX*\0\xff\xff\xff\x7f";
    EXPECT_EQ(previewExifOrientation(reinterpret_cast<const std::uint8_t*>(junk.data()), junk.size()), 1);
}

TEST(PreviewJpeg, DecodesScaledAndRefusesGarbage) {
    // 64 x 40: left half red, right half blue.
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) rgb.insert(rgb.end(), {std::uint8_t(x < 32 ? 220 : 20), 30, std::uint8_t(x < 32 ? 20 : 220)});
    const auto jpeg = test::jpegBytes(64, 40, rgb, 95);

    for (int size : {64, 32, 20, 7}) {
        const auto picture = decodePreviewJpeg(jpeg.data(), jpeg.size(), size);
        ASSERT_TRUE(picture) << size;
        EXPECT_EQ(picture->width, size) << size;
        // The height follows the width's scale and is rounded: 20 across gives 12.5, so 13 rows,
        // and 7 across gives 4.375, so 4.
        EXPECT_EQ(picture->height, std::max(1, static_cast<int>(std::lround(40.0 * size / 64)))) << size;
        EXPECT_GT(picture->pixel(0, 0)[0], 180) << size;
        EXPECT_GT(picture->pixel(picture->width - 1, 0)[2], 180) << size;
        EXPECT_EQ(picture->pixel(0, 0)[3], 255);
    }
    EXPECT_EQ(decodePreviewJpeg(jpeg.data(), jpeg.size(), 500)->width, 64);  // never enlarged
    EXPECT_FALSE(decodePreviewJpeg(jpeg.data(), jpeg.size(), 0));

    const std::vector<std::uint8_t> garbage(300, 0x5A);
    EXPECT_FALSE(decodePreviewJpeg(garbage.data(), garbage.size(), 32));
    EXPECT_FALSE(decodePreviewJpeg(jpeg.data(), 40, 32));  // cut inside the header
    EXPECT_FALSE(decodePreviewJpeg(nullptr, 0, 32));
}

}  // namespace
}  // namespace kelmo
