#pragma once
// The spatial noise reduction of one picture, as the develop chain runs it after the
// exposure and white-balance step: a median for strong settings, one or two
// edge-keeping smoothing passes, then a chroma blur mixed in around the picture's
// own luma, all mixed back into the original by the strength. Radii and noise levels
// are in the pixels of the picture handed in, so a downsized preview is smoothed
// relatively more than a full-size render. Builds a lazy recipe; nothing fails.
#include "platform/pixel/Image.h"

#include <optional>

namespace kelmo {

// The numbers of one denoise setting; a stage that does not run has no value.
struct DenoisePlan {
    double strength = 0;                 // n = min(reduction / 100, 1)
    double detail = 0.5;                 // d, 0..1
    std::optional<double> medianAmount;  // share of the 3 × 3 median (n > 0.42)
    double noiseLevel = 0;               // the first smoothing pass
    std::optional<double> secondLevel;   // the second pass (n > 0.68) ...
    std::optional<double> secondAmount;  // ... and how much of it is mixed in
    double chromaShare = 0;              // F, at most 0.96
    double chromaRadius = 0;             // the chroma blur's radius (standard deviation)
    double finalAmount = 0;              // mix of the result into the original, ≤ 1
};

// The plan for `reduction` (0..100; more acts as 100) and `retainedDetail` (0..100,
// clamped; not finite acts as 50). None when the reduction is not a positive finite
// number.
std::optional<DenoisePlan> denoisePlan(double reduction, double retainedDetail);

// The denoised picture with the input's extent and alpha; the input itself when the
// reduction is not a positive finite number or its extent is empty or infinite.
pixel::Image spatialDenoise(const pixel::Image& image, double reduction, double retainedDetail);

// How many pixels beyond a pixel spatialDenoise reads to compute it at these amounts
// (0 where it returns its input); the most at reduction 100 and retained detail 0.
int spatialDenoiseReach(double reduction, double retainedDetail);

// (1 − amount)·from + amount·to; `from` itself at amount ≤ 0 (and NaN), `to` itself at
// amount ≥ 1.
pixel::Image dissolveImage(const pixel::Image& from, const pixel::Image& to, double amount);

// Each colour channel becomes scale·channel + lumaWeight·Y, Y the Rec.709 luma; alpha
// passes unchanged.
pixel::Image mixWithLuma(const pixel::Image& image, double scale, double lumaWeight);

}  // namespace kelmo
