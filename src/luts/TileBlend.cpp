#include "luts/TileBlend.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelmo {
namespace {

constexpr int kEncodeSteps = 4096;

double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double toEncoded(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }

// Code value to linear light, and linear light (in 4,096 steps) back to code values.
struct Tables {
    std::array<float, 256> linear{};
    std::array<std::uint8_t, kEncodeSteps + 1> encoded{};
    Tables() {
        for (int i = 0; i < 256; ++i) linear[std::size_t(i)] = float(toLinear(i / 255.0));
        for (int i = 0; i <= kEncodeSteps; ++i)
            encoded[std::size_t(i)] = std::uint8_t(std::lround(toEncoded(double(i) / kEncodeSteps) * 255));
    }
};

const Tables& tables() {
    static const Tables shared;
    return shared;
}

bool sameShape(const pixel::Bitmap& a, const pixel::Bitmap& b) {
    return a.width() == b.width() && a.height() == b.height() && a.format() == pixel::PixelFormat::RGBA8 &&
           b.format() == pixel::PixelFormat::RGBA8;
}

}  // namespace

void blendTileOverNeutral(const pixel::Bitmap& neutral, const pixel::Bitmap& tile, double strength, pixel::Bitmap& out) {
    if (!sameShape(out, tile)) out = pixel::Bitmap(tile.width(), tile.height(), pixel::PixelFormat::RGBA8);
    const bool mix = sameShape(neutral, tile) && strength < 1;
    const std::size_t rowLength = std::size_t(tile.width()) * 4;
    if (!mix || strength <= 0) {
        const pixel::Bitmap& source = mix ? neutral : tile;
        for (int y = 0; y < tile.height(); ++y) std::memcpy(out.row<std::uint8_t>(y), source.row<std::uint8_t>(y), rowLength);
        return;
    }
    const Tables& t = tables();
    const float s = float(strength), keep = 1 - s;
    for (int y = 0; y < tile.height(); ++y) {
        const std::uint8_t* a = neutral.row<std::uint8_t>(y);
        const std::uint8_t* b = tile.row<std::uint8_t>(y);
        std::uint8_t* o = out.row<std::uint8_t>(y);
        for (std::size_t x = 0; x < rowLength; x += 4) {
            for (std::size_t c = 0; c < 3; ++c) {
                const float linear = t.linear[a[x + c]] * keep + t.linear[b[x + c]] * s;
                o[x + c] = t.encoded[std::size_t(linear * kEncodeSteps + 0.5f)];
            }
            o[x + 3] = std::uint8_t(float(a[x + 3]) * keep + float(b[x + 3]) * s + 0.5f);
        }
    }
}

pixel::Bitmap blendTileOverNeutral(const pixel::Bitmap& neutral, const pixel::Bitmap& tile, double strength) {
    pixel::Bitmap out;
    blendTileOverNeutral(neutral, tile, strength, out);
    return out;
}

}  // namespace kelmo
