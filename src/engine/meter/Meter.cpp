/*
 * Boils a picture down to three logarithmic readings. The picture is squeezed into a fixed square
 * of linear floats, each finite pixel feeds a luminance list and, when nearly neutral, two
 * colour-ratio lists, and percentiles of those lists become the result. The percentile lookup
 * needs ascending input, so sorting has to come between collecting and reading. Nothing is kept
 * between calls.
 */
#include "engine/meter/Meter.h"

#include "platform/pixel/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace kelmo::Engine {

double sortedPercentile(std::span<const double> sorted, double fraction) {
    if (sorted.empty()) return 0.15;
    const double last = static_cast<double>(sorted.size() - 1);
    // Picks an existing element without interpolating: 5 values at fraction 0.78 give 3.12, hence
    // index 3.
    double index = std::trunc(fraction * last);
    // Callers pass 0..1; anything else stays inside the list.
    if (!(index >= 0)) index = 0;
    if (index > last) index = last;
    return sorted[static_cast<std::size_t>(index)];
}

Meter meterRaster(std::span<const float> rgba) {
    std::vector<double> luminances, warmths, tints;
    luminances.reserve(kMeterSide * kMeterSide * 2);
    warmths.reserve(kMeterSide * kMeterSide);
    tints.reserve(kMeterSide * kMeterSide);

    const std::size_t pixels = std::min<std::size_t>(rgba.size() / 4, kMeterSide * kMeterSide);
    for (std::size_t i = 0; i < pixels; ++i) {
        const int x = static_cast<int>(i % kMeterSide);
        const int y = static_cast<int>(i / kMeterSide);
        const double r = rgba[i * 4 + 0];
        const double g = rgba[i * 4 + 1];
        const double b = rgba[i * 4 + 2];
        const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        if (!std::isfinite(luminance)) continue;

        // The floor keeps log2 finite for black or negative pixels; 0.001 is about -9.97 stops.
        const double floored = std::max(luminance, 0.001);
        luminances.push_back(floored);
        // Columns 23..57, rows 20..60: the centre of the frame counts double.
        if (std::abs(x - 40) <= 17 && std::abs(y - 40) <= 20) luminances.push_back(floored);

        const double low = std::min({r, g, b});
        const double high = std::max({r, g, b});
        // A positive luminance makes high positive, so passing the ratio test makes all three
        // channels positive and both logarithms defined. With high at 0.5, the lowest channel must
        // exceed 0.21.
        if (luminance > 0.005 && luminance < 0.83 && low > 0.42 * high) {
            warmths.push_back(std::log2(r / b));
            tints.push_back(std::log2(std::sqrt(r * b) / g));
        }
    }
    std::sort(luminances.begin(), luminances.end());
    std::sort(warmths.begin(), warmths.end());
    std::sort(tints.begin(), tints.end());

    Meter meter;
    // A median of 0.25 and a 78th percentile of 0.5 give 0.44 × -2 + 0.56 × -1 = -1.44.
    meter.key = 0.44 * std::log2(sortedPercentile(luminances, 0.5)) +
                0.56 * std::log2(sortedPercentile(luminances, 0.78));
    meter.warmth = sortedPercentile(warmths, 0.5);
    meter.tint = sortedPercentile(tints, 0.5);
    // Without neutral pixels both medians are the 0.15 fallback, so warmth and tint carry meaning
    // only when this is true.
    meter.reliable = warmths.size() > 240;
    return meter;
}

Meter meter(const pixel::Image& image) {
    std::vector<float> raster(kMeterSide * kMeterSide * 4, 0.0f);
    const pixel::Rect extent = image.extent();
    // An empty picture leaves the raster black. One without bounds (a constant colour)
    // has nothing to scale and is metered as it lies.
    if (!extent.isEmpty()) {
        const pixel::Image square =
            extent.isInfinite() ? image : image.scaled(kMeterSide / extent.width, kMeterSide / extent.height);
        pixel::RenderContext::shared().render(square, {0, 0, kMeterSide, kMeterSide}, raster.data(),
                                              kMeterSide * 4 * sizeof(float), pixel::PixelFormat::RGBAf,
                                              pixel::ColorSpace::linearSRGB());
    }
    return meterRaster(raster);
}

}  // namespace kelmo::Engine
