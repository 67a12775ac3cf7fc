/*
 * Fades one 8-bit RGBA picture over another in linear light through lookup tables. A shared table
 * converts between code values and linear light; from it, each thread builds a 256 by 256 table of
 * finished mixes for the strength it last used. The blend settles the plain-copy cases first, then
 * reads colour from the mix table and computes alpha directly. The returning overload runs the
 * same path into a new bitmap.
 */
#include "luts/TileBlend.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelmo {
namespace {

constexpr int kEncodeSteps = 4096;

double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double toEncoded(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// Code value to linear light, and linear light (in 4,096 steps) back to code values.
struct Tables {
    std::array<float, 256> linear{};
    std::array<std::uint8_t, kEncodeSteps + 1> encoded{};
    // Index 4096 stands for linear 1.0, hence the one extra entry in the encoded table.
    Tables() {
        for (int i = 0; i < 256; ++i) linear[std::size_t(i)] = float(toLinear(i / 255.0));
        for (int i = 0; i <= kEncodeSteps; ++i)
            encoded[std::size_t(i)] = std::uint8_t(std::lround(toEncoded(double(i) / kEncodeSteps) * 255));
    }
};

// Built once on first use and only read afterwards, so threads can share it.
const Tables& tables() {
    static const Tables shared;
    return shared;
}

bool sameShape(const pixel::Bitmap& a, const pixel::Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() && a.format() == pixel::PixelFormat::RGBA8 &&
           b.format() == pixel::PixelFormat::RGBA8;
}

// Every mix of two code values at one strength, made once per strength: a grid of
// tiles repainted at a new strength looks each channel up instead of mixing it.
struct MixTable {
    // No mix uses -1, as the blend asks only for strengths above 0, so the first call fills the
    // table.
    float strength = -1;
    std::vector<std::uint8_t> codes = std::vector<std::uint8_t>(256 * 256);

    // The pointer stays valid, but its contents change when the same thread asks for another
    // strength.
    const std::uint8_t* at(float s) {
        if (s != strength) {
            const Tables& t = tables();
            const float keep = 1 - s;
            for (int a = 0; a < 256; ++a) {
                // Rows are the neutral's code and columns the tile's, as the blend indexes them.
                // At strength 0.5, codes 0 and 255 give linear 0.5, step 2048 and code 188, where
                // averaging the codes would give about 128.
                const float kept = t.linear[std::size_t(a)] * keep;
                std::uint8_t* row = codes.data() + a * 256;
                for (int b = 0; b < 256; ++b)
                    row[b] = t.encoded[std::size_t((kept + t.linear[std::size_t(b)] * s) * kEncodeSteps + 0.5f)];
            }
            strength = s;
        }
        return codes.data();
    }
};

}  // namespace

void blendTileOverNeutral(const pixel::Bitmap& neutral, const pixel::Bitmap& tile, double strength, pixel::Bitmap& out) {
    // A bitmap that already fits is overwritten in place, which spares an allocation on each
    // repaint.
    if (!sameShape(out, tile)) out = pixel::Bitmap(tile.width(), tile.height(), pixel::PixelFormat::RGBA8);
    const bool mix = sameShape(neutral, tile) && strength < 1;
    const std::size_t rowLength = std::size_t(tile.width()) * 4;
    if (!mix || strength <= 0) {
        // With `mix` true, only a strength of 0 or less gets here, so the neutral is copied;
        // otherwise the tile is.
        const pixel::Bitmap& source = mix ? neutral : tile;
        for (int y = 0; y < tile.height(); ++y) std::memcpy(out.row<std::uint8_t>(y), source.row<std::uint8_t>(y), rowLength);
        return;
    }
    // One table per thread needs no lock; alternating strengths on a thread rebuild it each time.
    thread_local MixTable table;
    const float s = float(strength), keep = 1 - s;
    const std::uint8_t* codes = table.at(s);
    for (int y = 0; y < tile.height(); ++y) {
        const std::uint8_t* a = neutral.row<std::uint8_t>(y);
        const std::uint8_t* b = tile.row<std::uint8_t>(y);
        std::uint8_t* o = out.row<std::uint8_t>(y);
        for (std::size_t x = 0; x < rowLength; x += 4) {
            o[x] = codes[a[x] * 256 + b[x]];
            o[x + 1] = codes[a[x + 1] * 256 + b[x + 1]];
            o[x + 2] = codes[a[x + 2] * 256 + b[x + 2]];
            // Alpha is mixed without the sRGB curve: 100 and 200 at 0.25 give 125. Two opaque
            // pixels stay exactly 255, whatever the float rounding.
            o[x + 3] = a[x + 3] == 255 && b[x + 3] == 255 ? 255
                                                          : std::uint8_t(float(a[x + 3]) * keep + float(b[x + 3]) * s + 0.5f);
        }
    }
}

pixel::Bitmap blendTileOverNeutral(const pixel::Bitmap& neutral, const pixel::Bitmap& tile, double strength) {
    pixel::Bitmap out;
    blendTileOverNeutral(neutral, tile, strength, out);
    return out;
}

}  // namespace kelmo
