#include "platform/raw/RawBitmap.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

// A 3 x 2 picture whose red sample names the pixel: 10 * row + column.
RawBitmap8 labelled() {
    RawBitmap8 b;
    b.width = 3;
    b.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) b.samples.insert(b.samples.end(), {std::uint8_t(10 * y + x), 0, 0, 255});
    return b;
}

std::vector<int> labels(const RawBitmap8& b) {
    std::vector<int> out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) out.push_back(b.pixel(x, y)[0]);
    return out;
}

TEST(RawBitmap, FlipTurnsAndMirrors) {
    // Source rows: [0 1 2] [10 11 12].
    struct Case { int flip, width, height; std::vector<int> labels; };
    const Case cases[] = {
        {0, 3, 2, {0, 1, 2, 10, 11, 12}},
        {3, 3, 2, {12, 11, 10, 2, 1, 0}},      // half a turn
        {6, 2, 3, {10, 0, 11, 1, 12, 2}},      // a quarter turn clockwise
        {5, 2, 3, {2, 12, 1, 11, 0, 10}},      // a quarter turn anticlockwise
        {1, 3, 2, {2, 1, 0, 12, 11, 10}},      // mirrored left to right
        {2, 3, 2, {10, 11, 12, 0, 1, 2}},      // mirrored top to bottom
        {4, 2, 3, {0, 10, 1, 11, 2, 12}},      // transposed
    };
    for (const Case& c : cases) {
        const RawBitmap8 out = orientedByFlip(labelled(), c.flip);
        EXPECT_EQ(out.width, c.width) << c.flip;
        EXPECT_EQ(out.height, c.height) << c.flip;
        EXPECT_EQ(labels(out), c.labels) << c.flip;
    }
}

TEST(RawBitmap, ExifOrientationMapsToFlip) {
    // Exif 6 and 8 are the quarter turns, 3 the half turn; unknown values stay upright.
    EXPECT_EQ(flipForExifOrientation(1), 0);
    EXPECT_EQ(flipForExifOrientation(3), 3);
    EXPECT_EQ(flipForExifOrientation(6), 6);
    EXPECT_EQ(flipForExifOrientation(8), 5);
    EXPECT_EQ(flipForExifOrientation(2), 1);
    EXPECT_EQ(flipForExifOrientation(0), 0);
    EXPECT_EQ(flipForExifOrientation(9), 0);
    // Exif 6 shown upright: the left column becomes the top row, read bottom to top.
    EXPECT_EQ(labels(orientedByFlip(labelled(), flipForExifOrientation(6))), (std::vector<int>{10, 0, 11, 1, 12, 2}));
}

TEST(RawBitmap, FitShrinksByAreaAndNeverEnlarges) {
    // 4 x 2: left half 0, right half 200; halved it averages each 2 x 2 block.
    RawBitmap8 b;
    b.width = 4;
    b.height = 2;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t v = x < 2 ? 0 : 200;
            b.samples.insert(b.samples.end(), {v, v, std::uint8_t(x * 20), 255});
        }
    const RawBitmap8 half = fittedWithin(b, 2);
    ASSERT_EQ(half.width, 2);
    ASSERT_EQ(half.height, 1);
    EXPECT_EQ(half.pixel(0, 0)[0], 0);
    EXPECT_EQ(half.pixel(1, 0)[0], 200);
    EXPECT_EQ(half.pixel(0, 0)[2], 10);  // (0 + 20) / 2
    EXPECT_EQ(half.pixel(1, 0)[2], 50);  // (40 + 60) / 2
    EXPECT_EQ(half.pixel(1, 0)[3], 255);

    // A size that is not a whole divisor: 4 -> 3 across, 2 -> 2 (rounded) down.
    const RawBitmap8 three = fittedWithin(b, 3);
    EXPECT_EQ(three.width, 3);
    EXPECT_EQ(three.height, 2);
    EXPECT_EQ(three.pixel(1, 0)[0], 100);  // the middle column straddles both halves

    EXPECT_EQ(fittedWithin(b, 4), b);
    EXPECT_EQ(fittedWithin(b, 100), b);
    EXPECT_EQ(fittedWithin(b, 0), b);

    // A long thin picture keeps at least one pixel across.
    RawBitmap8 thin;
    thin.width = 100;
    thin.height = 1;
    thin.samples.assign(400, 9);
    const RawBitmap8 small = fittedWithin(thin, 10);
    EXPECT_EQ(small.width, 10);
    EXPECT_EQ(small.height, 1);
}

}  // namespace
}  // namespace kelmo
