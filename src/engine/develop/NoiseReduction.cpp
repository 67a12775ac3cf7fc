#include "engine/develop/NoiseReduction.h"

#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Denoise.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

constexpr double kYr = 0.2126, kYg = 0.7152, kYb = 0.0722;

pixel::DenoiseStages stagesOf(const DenoisePlan& plan) {
    pixel::DenoiseStages stages;
    stages.medianAmount = plan.medianAmount;
    stages.noiseLevel = plan.noiseLevel;
    stages.secondLevel = plan.secondLevel;
    stages.secondAmount = plan.secondAmount.value_or(0);
    stages.chromaShare = plan.chromaShare;
    stages.chromaSigma = plan.chromaRadius;
    stages.finalAmount = plan.finalAmount;
    return stages;
}

}  // namespace

std::optional<DenoisePlan> denoisePlan(double reduction, double retainedDetail) {
    if (!std::isfinite(reduction) || !(reduction > 0)) return std::nullopt;
    DenoisePlan p;
    const double n = std::min(reduction / 100, 1.0);
    const double d = std::isfinite(retainedDetail) ? std::clamp(retainedDetail / 100, 0.0, 1.0) : 0.5;
    p.strength = n;
    p.detail = d;
    if (n > 0.42) p.medianAmount = (1.2 - 0.55 * d) * (n - 0.42) / 0.42;
    p.noiseLevel = (1.4 - 0.9 * d) * (0.085 * n * n + 0.008);
    if (n > 0.68) {
        p.secondLevel = 0.6 * p.noiseLevel;
        p.secondAmount = (1 - 0.74 * d) * (n - 0.68) / 0.32;
    }
    p.chromaShare = std::min((1.45 - 0.35 * d) * n, 0.96);
    p.chromaRadius = std::max(n - 0.65, 0.0) * 16 + (5.5 - 2 * d) * n + 0.8;
    p.finalAmount = std::min(1.55 * n, 1.0);
    return p;
}

int spatialDenoiseReach(double reduction, double retainedDetail) {
    const auto plan = denoisePlan(reduction, retainedDetail);
    return plan ? pixel::denoiseReach(stagesOf(*plan)) : 0;
}

pixel::Image dissolveImage(const pixel::Image& from, const pixel::Image& to, double amount) {
    if (amount <= 0) return from;
    if (amount >= 1) return to;
    return from.dissolved(to, amount);
}

pixel::Image mixWithLuma(const pixel::Image& image, double s, double a) {
    return image.applying(pixel::ops::colorMatrix({s + kYr * a, kYg * a, kYb * a, 0},
                                                  {kYr * a, s + kYg * a, kYb * a, 0},
                                                  {kYr * a, kYg * a, s + kYb * a, 0}));
}

pixel::Image spatialDenoise(const pixel::Image& image, double reduction, double retainedDetail) {
    const pixel::Rect extent = image.extent();
    const auto plan = denoisePlan(reduction, retainedDetail);
    if (!plan || extent.isEmpty() || extent.isInfinite()) return image;

    // Opaque and clamped, so the neighbourhood stages see the edge pixels repeated
    // instead of a transparent border. The stages run together, tile by tile: the
    // median mixed in, the smoothing (twice for strong settings), then a result that
    // keeps the smoothed picture's luma and whose chroma is (1 − F) of the smoothed
    // picture's plus F of its blurred copy's, mixed back into the prepared picture.
    const pixel::Image prepared = image.unpremultiplyingAlpha().settingAlphaOne(extent).clampedToExtent();
    const pixel::Image solid = pixel::denoisedByStages(prepared, extent, stagesOf(*plan));
    // The result is opaque: take the input's alpha back (nothing to take back from an
    // opaque input).
    if (image.isOpaque()) return solid.withColorSpace(image.colorSpace());
    return solid.blendedWithAlphaMask(pixel::Image::clear(), image).cropped(extent).withColorSpace(image.colorSpace());
}

}  // namespace kelmo
