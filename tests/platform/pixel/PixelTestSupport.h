#pragma once
// Small helpers shared by the pixel engine's tests: synthetic pictures and renders
// into plain float vectors (premultiplied RGBA, top row first).
#include <atomic>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/pixel/Image.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo::pixel::testing {

// Counts the pixels it passes through, changing nothing.
class CountingOp final : public PixelOp {
public:
    void apply(const PixelSpan& px) const override { count += px.count; }
    mutable std::atomic<std::size_t> count{0};
};

inline Image imageOf(const std::vector<float>& rgba, int width, int height) {
    Bitmap b(width, height, PixelFormat::RGBAf);
    for (int y = 0; y < height; ++y)
        std::copy(rgba.begin() + 4 * std::ptrdiff_t(y) * width, rgba.begin() + 4 * std::ptrdiff_t(y + 1) * width,
                  b.row<float>(y));
    return Image::fromBitmap(b, std::nullopt);
}

// Random colours in −0.5..2.5 (outside the unit range on purpose); alpha random in
// 0.2..1 when `varyAlpha`, else 1. Stored premultiplied.
inline std::vector<float> noise(int width, int height, bool varyAlpha, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> colour(-0.5f, 2.5f), alpha(0.2f, 1.0f);
    std::vector<float> v(4 * std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < v.size(); i += 4) {
        const float a = varyAlpha ? alpha(random) : 1.0f;
        v[i] = colour(random) * a;
        v[i + 1] = colour(random) * a;
        v[i + 2] = colour(random) * a;
        v[i + 3] = a;
    }
    return v;
}

inline std::vector<float> render(const Image& image, const Rect& r,
                                 const ColorSpace& space = ColorSpace::extendedLinearSRGB()) {
    Bitmap out = RenderContext::shared().render(image, r, PixelFormat::RGBAf, space);
    std::vector<float> v;
    for (int y = 0; y < out.height(); ++y) v.insert(v.end(), out.row<float>(y), out.row<float>(y) + 4 * out.width());
    return v;
}

// The same rectangle rendered as separate pieces of odd sizes, assembled: any
// dependence of a pixel on where work is split shows up as a difference.
inline std::vector<float> renderInPieces(const Image& image, const Rect& r, int pieceWidth, int pieceHeight) {
    const int w = int(r.width), h = int(r.height);
    std::vector<float> all(4 * std::size_t(w) * std::size_t(h));
    for (int py = 0; py < h; py += pieceHeight)
        for (int px = 0; px < w; px += pieceWidth) {
            const int pw = std::min(pieceWidth, w - px), ph = std::min(pieceHeight, h - py);
            // Rows count from the top in the output, from the bottom in picture space.
            const Rect piece{r.x + px, r.y + (h - py - ph), double(pw), double(ph)};
            const std::vector<float> part = render(image, piece);
            for (int y = 0; y < ph; ++y)
                std::copy(part.begin() + 4 * y * pw, part.begin() + 4 * (y + 1) * pw,
                          all.begin() + 4 * (std::ptrdiff_t(py + y) * w + px));
        }
    return all;
}

// The pixel at (x, y) of a render of `r` (x, y in picture space).
inline const float* at(const std::vector<float>& v, const Rect& r, int x, int y) {
    const int w = int(r.width);
    const int row = int(r.y + r.height) - 1 - y;
    return v.data() + 4 * (std::ptrdiff_t(row) * w + (x - int(r.x)));
}

}  // namespace kelmo::pixel::testing
