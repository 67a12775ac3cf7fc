#pragma once
// The per-pixel steps of the develop chain, each as the numbers it is made of and as
// a lazy operation on a picture. The chain (Develop.h) decides which of them run; each
// step here always adds its filter, even for neutral values, so callers that need the
// skipping go through Engine::develop.
#include "platform/pixel/Image.h"

namespace kelmo::Engine {

// Channel gains of the exposure and white-balance step, with W = warmth / 100,
// T = tint / 100 and E = 2^exposure:
//   red 2^(0.86·W + 0.25·T)·E, green 2^(−0.47·T)·E, blue 2^(0.25·T − W)·E.
struct BalanceGains {
    double red = 1;
    double green = 1;
    double blue = 1;
};
BalanceGains balanceGains(double exposure, double warmth, double tint);

// Contrast as x ↦ scale·x^power with power = 2^(amount / 170) and
// scale = 0.18^(1 − power): middle grey 0.18 stays put, 170 squares the ratio to it.
struct ContrastCurve {
    double power = 1;
    double scale = 1;
};
ContrastCurve contrastCurve(double contrastAmount);

// Exposure and white balance as one diagonal colour matrix (no bias); alpha passes.
pixel::Image applyExposureAndBalance(const pixel::Image& image, double exposure, double warmth, double tint);

// The highlight-and-shadow tone curve at radius 0, with highlight amount
// highlights / 100 + 1 and shadow amount shadows / 100.
pixel::Image applyHighlightsAndShadows(const pixel::Image& image, double highlights, double shadows);

// Contrast about middle grey: a signed power, then a gain.
pixel::Image applyContrast(const pixel::Image& image, double contrastAmount);

// Saturation color / 100 + 1 about Rec.709 luminance.
pixel::Image applySaturation(const pixel::Image& image, double color);

}  // namespace kelmo::Engine
