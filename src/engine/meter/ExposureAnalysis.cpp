/*
 * Measures how a picture's brightness is distributed and marks its nearly black and nearly white
 * pixels with coloured stripes. Both public routes shrink the picture to the same long edge and
 * end in measureBitmap, which counts and paints in one pass. The bitmap it reads is overwritten
 * pixel by pixel and becomes the overlay, so each pixel must be counted before it is changed.
 */
#include "engine/meter/ExposureAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/dispatch/ThreadPool.h"

#include "engine/sources/Sizing.h"
#include "platform/pixel/AreaShrink.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo {

ExposureAnalysis ExposureAnalysis::measure(const pixel::Image& image) {
    pixel::Image fitted = Engine::fitLongEdge(image, kLongEdge);
    pixel::Rect extent = fitted.extent();
    // Less than one whole pixel on either side leaves nothing to render, so the result stays at
    // its defaults.
    if (extent.isEmpty() || extent.isInfinite() || std::floor(extent.width) < 1 || std::floor(extent.height) < 1)
        return {};
    // Rendering to 8-bit sRGB puts the black and white limits below on encoded values, not linear
    // light.
    pixel::Bitmap bitmap = pixel::RenderContext::shared().render(fitted, extent, pixel::PixelFormat::RGBA8,
                                                                 pixel::ColorSpace::sRGB());
    return measureBitmap(std::move(bitmap));
}

ExposureAnalysis ExposureAnalysis::measurePreview(const pixel::Bitmap& preview) {
    if (preview.empty() || preview.format() != pixel::PixelFormat::RGBA8) return {};
    const pixel::Size size = Engine::fitLongEdgeSize(preview.width(), preview.height(), kLongEdge);
    if (std::floor(size.width) < 1 || std::floor(size.height) < 1) return {};
    // The measure writes its stripes into the bitmap, so it gets a copy of its own.
    return measureBitmap(pixel::areaShrunk(preview, int(size.width), int(size.height)));
}

ExposureAnalysis ExposureAnalysis::measureBitmap(pixel::Bitmap bitmap) {
    ExposureAnalysis result;
    if (bitmap.empty() || bitmap.format() != pixel::PixelFormat::RGBA8) return result;

    // Stripe colour, then alpha 0.8 of the pixel's and the colour premultiplied by it.
    auto stripe = [](std::uint8_t* p, std::uint32_t alpha, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        // Integer form of alpha × 0.8: 255 gives 204.
        std::uint32_t a = (alpha * 52432u) >> 16;
        // Multiplying by 32897 and shifting by 23 divides by 255: 204 × 195 gives 156. The largest
        // product, 204 × 255 × 32897, still fits in 32 bits.
        p[0] = static_cast<std::uint8_t>((a * r * 32897u) >> 23);
        p[1] = static_cast<std::uint8_t>((a * g * 32897u) >> 23);
        p[2] = static_cast<std::uint8_t>((a * b * 32897u) >> 23);
        p[3] = static_cast<std::uint8_t>(a);
    };

    // Bands of rows on the pool, each with counts of its own, added up afterwards.
    struct Counts {
        std::array<std::uint64_t, kBins> bins{};
        std::uint64_t counted = 0, black = 0, white = 0;
    };
    constexpr int kBandRows = 100;
    // Rounds up so the last, shorter band is included: 250 rows make 3 bands, the last with 50
    // rows.
    const int bands = (bitmap.height() + kBandRows - 1) / kBandRows;
    std::vector<Counts> partial(static_cast<std::size_t>(bands));
    // Bands share no rows and no counts, so they need no lock.
    ThreadPool::shared().parallelFor(partial.size(), [&](std::size_t band) {
        Counts& c = partial[band];
        const int y0 = static_cast<int>(band) * kBandRows, y1 = std::min(bitmap.height(), y0 + kBandRows);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = bitmap.row<std::uint8_t>(y);
            for (int x = 0; x < bitmap.width(); ++x) {
                std::uint8_t* p = row + 4 * x;
                std::uint32_t alpha = p[3];
                // Fully transparent pixels stay out of the counts and the percentages.
                if (alpha == 0) continue;
                ++c.counted;
                // The weights add up to 256, so shifting right by 8 gives a luma of 0..255. Other
                // alphas divide the premultiplication out: three channels of 64 at alpha 128 give
                // 127. The minimum catches colour values larger than their alpha.
                std::uint32_t s = 54u * p[0] + 183u * p[1] + 19u * p[2];
                std::uint32_t luma =
                    alpha == 255 ? s >> 8 : std::min<std::uint32_t>(255, (s * 255u) / (alpha * 256u));
                // Maps luma 0..255 to bins 0..95 (128 lands in 48), so kBins must be at least 96.
                ++c.bins[(luma * 96u) >> 8];
                if (luma >= 6 && luma <= 249) {
                    p[0] = p[1] = p[2] = p[3] = 0;
                } else if (luma <= 5) {
                    ++c.black;
                    // Stripes are four pixels wide along a diagonal. Black uses x − y and white x
                    // + y, so the two kinds lean opposite ways.
                    bool first = (((x - y) >> 2) & 1) == 0;
                    first ? stripe(p, alpha, 52, 195, 255) : stripe(p, alpha, 8, 44, 129);
                } else {
                    ++c.white;
                    bool first = (((x + y) >> 2) & 1) == 0;
                    first ? stripe(p, alpha, 255, 60, 70) : stripe(p, alpha, 90, 0, 25);
                }
            }
        }
    });
    std::array<std::uint64_t, kBins> counts{};
    std::uint64_t counted = 0, black = 0, white = 0;
    for (const Counts& c : partial) {
        for (int k = 0; k < kBins; ++k) counts[k] += c.bins[k];
        counted += c.counted;
        black += c.black;
        white += c.white;
    }
    // At least 1, so a fully transparent picture gives 0 percent instead of dividing by zero.
    double total = static_cast<double>(std::max<std::uint64_t>(counted, 1));
    result.nearWhite = static_cast<double>(white) * 100 / total;
    result.nearBlack = static_cast<double>(black) * 100 / total;
    double most = static_cast<double>(std::max<std::uint64_t>(*std::max_element(counts.begin(), counts.end()), 1));
    // The fullest bin becomes 1, and the square root lifts small ones: a bin with a hundredth of
    // its count shows as 0.1.
    for (int k = 0; k < kBins; ++k) result.histogram[k] = std::sqrt(static_cast<double>(counts[k]) / most);
    // Every pixel that was neither black nor white is clear now, so the bitmap is the overlay.
    if (black + white > 0) result.stripes = std::move(bitmap);
    return result;
}

}  // namespace kelmo
