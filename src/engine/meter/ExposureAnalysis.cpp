#include "engine/meter/ExposureAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/sources/Sizing.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo {

ExposureAnalysis ExposureAnalysis::measure(const pixel::Image& image) {
    pixel::Image fitted = Engine::fitLongEdge(image, kLongEdge);
    pixel::Rect extent = fitted.extent();
    if (extent.isEmpty() || extent.isInfinite() || std::floor(extent.width) < 1 || std::floor(extent.height) < 1)
        return {};
    pixel::Bitmap bitmap = pixel::RenderContext::shared().render(fitted, extent, pixel::PixelFormat::RGBA8,
                                                                 pixel::ColorSpace::sRGB());
    return measureBitmap(std::move(bitmap));
}

ExposureAnalysis ExposureAnalysis::measureBitmap(pixel::Bitmap bitmap) {
    ExposureAnalysis result;
    if (bitmap.empty() || bitmap.format() != pixel::PixelFormat::RGBA8) return result;
    std::array<std::uint64_t, kBins> counts{};
    std::uint64_t counted = 0, black = 0, white = 0;

    // Stripe colour, then alpha 0.8 of the pixel's and the colour premultiplied by it.
    auto stripe = [](std::uint8_t* p, std::uint32_t alpha, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
        std::uint32_t a = (alpha * 52432u) >> 16;
        p[0] = static_cast<std::uint8_t>((a * r * 32897u) >> 23);
        p[1] = static_cast<std::uint8_t>((a * g * 32897u) >> 23);
        p[2] = static_cast<std::uint8_t>((a * b * 32897u) >> 23);
        p[3] = static_cast<std::uint8_t>(a);
    };

    for (int y = 0; y < bitmap.height(); ++y) {
        std::uint8_t* row = bitmap.row<std::uint8_t>(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            std::uint8_t* p = row + 4 * x;
            std::uint32_t alpha = p[3];
            if (alpha == 0) continue;
            ++counted;
            std::uint32_t s = 54u * p[0] + 183u * p[1] + 19u * p[2];
            std::uint32_t luma = alpha == 255 ? s >> 8 : std::min<std::uint32_t>(255, (s * 255u) / (alpha * 256u));
            ++counts[(luma * 96u) >> 8];
            if (luma >= 6 && luma <= 249) {
                p[0] = p[1] = p[2] = p[3] = 0;
            } else if (luma <= 5) {
                ++black;
                bool first = (((x - y) >> 2) & 1) == 0;
                first ? stripe(p, alpha, 52, 195, 255) : stripe(p, alpha, 8, 44, 129);
            } else {
                ++white;
                bool first = (((x + y) >> 2) & 1) == 0;
                first ? stripe(p, alpha, 255, 60, 70) : stripe(p, alpha, 90, 0, 25);
            }
        }
    }
    double total = static_cast<double>(std::max<std::uint64_t>(counted, 1));
    result.nearWhite = static_cast<double>(white) * 100 / total;
    result.nearBlack = static_cast<double>(black) * 100 / total;
    double most = static_cast<double>(std::max<std::uint64_t>(*std::max_element(counts.begin(), counts.end()), 1));
    for (int k = 0; k < kBins; ++k) result.histogram[k] = std::sqrt(static_cast<double>(counts[k]) / most);
    // Every pixel that was neither black nor white is clear now, so the bitmap is the overlay.
    if (black + white > 0) result.stripes = std::move(bitmap);
    return result;
}

}  // namespace kelmo
