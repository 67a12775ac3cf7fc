#include "engine/develop/DevelopSteps.h"

#include "platform/pixel/ColorOps.h"

#include <cmath>

namespace kelmo::Engine {

namespace ops = pixel::ops;

BalanceGains balanceGains(double exposure, double warmth, double tint) {
    const double w = warmth / 100, t = tint / 100, e = std::exp2(exposure);
    return {std::exp2(0.86 * w + 0.25 * t) * e, std::exp2(-0.47 * t) * e, std::exp2(0.25 * t - w) * e};
}

ContrastCurve contrastCurve(double contrastAmount) {
    const double power = std::exp2(contrastAmount / 170);
    return {power, std::pow(0.18, 1 - power)};
}

pixel::Image applyExposureAndBalance(const pixel::Image& image, double exposure, double warmth, double tint) {
    // Colour matrix: each output channel is its row · (r, g, b, a) plus its bias, on
    // straight colour and unclamped, so values above 1 and below 0 keep their meaning.
    // Here the rows hold only the three gains.
    const BalanceGains g = balanceGains(exposure, warmth, tint);
    return image.applying(ops::colorMatrix({g.red, 0, 0, 0}, {0, g.green, 0, 0}, {0, 0, g.blue, 0}));
}

pixel::Image applyHighlightsAndShadows(const pixel::Image& image, double highlights, double shadows) {
    // Highlight-and-shadow adjustment at radius 0, a tone curve on the luminance alone:
    // with t = √Y and c = min(t, 1), t becomes t + s·c·(1 − c)² − k·c²·(1 − c) where
    // s is the shadow amount and k = 1.5·(1 − h) for a highlight amount h ≤ 1
    // (0.75·(1 − h) above 1, which brightens the upper tones); the colour is scaled by
    // the new luminance over the old, so hue and saturation stay. Black, white and
    // everything above white stay put.
    return image.applying(ops::highlightShadowAdjust(highlights / 100 + 1, shadows / 100));
}

pixel::Image applyContrast(const pixel::Image& image, double contrastAmount) {
    // Gamma adjustment: each colour channel x becomes sign(x)·|x|^power, so extended
    // negative values mirror instead of turning into NaN; then a colour matrix of
    // three equal gains. Both fuse with the steps around them into one pass.
    const ContrastCurve curve = contrastCurve(contrastAmount);
    const double m = curve.scale;
    return image.applying({ops::gammaAdjust(curve.power), ops::colorMatrix({m, 0, 0, 0}, {0, m, 0, 0}, {0, 0, m, 0})});
}

pixel::Image applySaturation(const pixel::Image& image, double color) {
    // Colour controls with only the saturation set: each channel c becomes
    // Y + s·(c − Y), Y the Rec.709 luminance (0.2126, 0.7152, 0.0722); brightness 0
    // and contrast 1 leave the rest alone, and nothing is clamped.
    return image.applying(ops::colorControls(color / 100 + 1));
}

}  // namespace kelmo::Engine
