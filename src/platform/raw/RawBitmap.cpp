/*
 * Turns and shrinks bitmaps of four 8-bit samples a pixel. Both operations walk the output and
 * look up the source pixels each position needs, leaving the input untouched. Turning is driven by
 * three flip bits: 4 swaps the axes, 2 mirrors the rows and 1 mirrors the columns. Shrinking is an
 * area average split into a horizontal and a vertical pass, which share one way of computing
 * weights.
 */
#include "platform/raw/RawBitmap.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelmo {

int flipForExifOrientation(int orientation) {
    // Exif 1...8 -> LibRaw's flip bits (the same table LibRaw uses when it reads the tag).
    static constexpr int table[9] = {0, 0, 1, 3, 2, 4, 6, 7, 5};
    // Orientation 6 gives 6, a swap with mirrored rows; anything outside 1...8 is treated as
    // upright.
    return orientation >= 1 && orientation <= 8 ? table[orientation] : 0;
}

RawBitmap8 orientedByFlip(const RawBitmap8& picture, int flip) {
    flip &= 7;
    if (flip == 0) return picture;
    const int srcW = picture.width, srcH = picture.height;
    RawBitmap8 out;
    out.width = (flip & 4) ? srcH : srcW;
    out.height = (flip & 4) ? srcW : srcH;
    out.samples.resize(out.pixelCount() * 4);
    for (int row = 0; row < out.height; ++row) {
        for (int col = 0; col < out.width; ++col) {
            int r = row, c = col;
            // The swap must come first: it turns output coordinates into source ones, and the
            // mirrors below use the source's height and width. With flip 6 and a source 3 wide and
            // 2 high, output row 0, column 0 reads source row 1, column 0, so the lower left
            // corner moves to the upper left, a clockwise quarter turn.
            if (flip & 4) std::swap(r, c);
            if (flip & 2) r = srcH - 1 - r;
            if (flip & 1) c = srcW - 1 - c;
            const std::uint8_t* s = picture.pixel(c, r);
            std::uint8_t* d = out.samples.data() + (static_cast<std::size_t>(row) * out.width + col) * 4;
            std::copy(s, s + 4, d);
        }
    }
    return out;
}

namespace {

// One source position's share in an output position; the weights for one output add up to 1, apart
// from float rounding.
struct Tap {
    int index;
    float weight;
};

// For each output position, the source positions it covers and their share of it.
std::vector<std::vector<Tap>> areaTaps(int in, int out) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(out));
    // Going from 5 to 2 the scale is 2.5: output 0 takes sources 0, 1 and 2 with weights 0.4, 0.4
    // and 0.2, and output 1 takes 2, 3 and 4 with 0.2, 0.4 and 0.4.
    const double scale = static_cast<double>(in) / out;
    for (int i = 0; i < out; ++i) {
        const double lo = i * scale, hi = (i + 1) * scale;
        const int first = static_cast<int>(std::floor(lo));
        // The limit stops rounding in hi from naming a source position past the end.
        const int last = std::min(in - 1, static_cast<int>(std::ceil(hi)) - 1);
        for (int j = first; j <= last; ++j) {
            const double cover = std::min(hi, j + 1.0) - std::max(lo, static_cast<double>(j));
            if (cover > 0) taps[static_cast<std::size_t>(i)].push_back({j, static_cast<float>(cover / scale)});
        }
    }
    return taps;
}

}  // namespace

RawBitmap8 fittedWithin(const RawBitmap8& picture, int maxPixelSize) {
    const int longSide = std::max(picture.width, picture.height);
    // Never enlarges. A limit of zero or less means no limit here, and an empty picture leaves
    // before its size is divided by.
    if (maxPixelSize <= 0 || longSide <= maxPixelSize || picture.width <= 0 || picture.height <= 0) return picture;
    const double ratio = static_cast<double>(maxPixelSize) / longSide;
    const int outW = std::max(1, static_cast<int>(std::lround(picture.width * ratio)));
    const int outH = std::max(1, static_cast<int>(std::lround(picture.height * ratio)));

    const auto across = areaTaps(picture.width, outW);
    const auto down = areaTaps(picture.height, outH);

    // Across first into floats, then down into bytes.
    std::vector<float> mid(static_cast<std::size_t>(outW) * picture.height * 4);
    // This pass narrows every source row but keeps the full height, since the second pass needs
    // all rows that an output row covers.
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < outW; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : across[static_cast<std::size_t>(x)]) {
                const std::uint8_t* s = picture.pixel(t.index, y);
                for (int k = 0; k < 4; ++k) acc[k] += s[k] * t.weight;
            }
            float* d = mid.data() + (static_cast<std::size_t>(y) * outW + x) * 4;
            std::copy(acc, acc + 4, d);
        }
    }
    RawBitmap8 out;
    out.width = outW;
    out.height = outH;
    out.samples.resize(out.pixelCount() * 4);
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (const Tap& t : down[static_cast<std::size_t>(y)]) {
                const float* s = mid.data() + (static_cast<std::size_t>(t.index) * outW + x) * 4;
                for (int k = 0; k < 4; ++k) acc[k] += s[k] * t.weight;
            }
            std::uint8_t* d = out.samples.data() + (static_cast<std::size_t>(y) * outW + x) * 4;
            // Values are rounded once, here, as the first pass kept its fractions. The clamp holds
            // the result to a byte's range before the cast.
            for (int k = 0; k < 4; ++k)
                d[k] = static_cast<std::uint8_t>(std::clamp(std::lround(acc[k]), 0L, 255L));
        }
    }
    return out;
}

}  // namespace kelmo
