#pragma once
// The per-pixel colour steps, each under the name and with the parameters of the
// filter it reproduces. All of them work on straight (unpremultiplied) colour in the
// working space, keep values outside 0..1, and leave alpha alone unless they say so.
#include <array>
#include <vector>

#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/PixelOp.h"

namespace kelmo::pixel {

using Vec4 = std::array<double, 4>;

// An affine colour step out = M·(r, g, b, a) + bias. Adjacent matrices fuse into one;
// the step is run by the cheapest loop its coefficients allow (gains only, 3×3, 4×4).
class ColorMatrixOp final : public PixelOp {
public:
    // Rows of the 4×4 matrix (row i gives output channel i) and the bias.
    ColorMatrixOp(const std::array<double, 16>& m, const Vec4& bias);
    void apply(const PixelSpan& px) const override;
    bool isIdentity() const override;
    bool writesAlpha() const override { return kind_ == Kind::full; }
    bool makesOpaque() const override;
    PixelOpPtr fusedWith(const PixelOp& next) const override;
    const std::array<double, 16>& matrix() const { return m_; }
    const Vec4& bias() const { return bias_; }

private:
    enum class Kind { gains, rgb, full };
    std::array<double, 16> m_;
    Vec4 bias_;
    Kind kind_;
    float f_[16];
    float fb_[4];
};

namespace ops {

// CIColorMatrix: each output channel is the dot product of its vector with the input
// (r, g, b, a) plus that channel's bias; defaults are the identity and no bias.
PixelOpPtr colorMatrix(const Vec4& r = {1, 0, 0, 0}, const Vec4& g = {0, 1, 0, 0}, const Vec4& b = {0, 0, 1, 0},
                       const Vec4& a = {0, 0, 0, 1}, const Vec4& bias = {0, 0, 0, 0});
// CIExposureAdjust: colour multiplied by 2^ev.
PixelOpPtr exposureAdjust(double ev);
// CIColorControls: saturation mixes each colour with its luminance (Rec.709
// weights: 0 grey, 1 unchanged, above 1 more saturated); then brightness is added;
// then contrast scales around 0.5. Defaults 1, 0, 1 change nothing.
PixelOpPtr colorControls(double saturation, double brightness = 0, double contrast = 1);
// CIGammaAdjust: each colour channel raised to `power`; negative values mirror
// (−x becomes −x^power), so extended colours keep their sign.
PixelOpPtr gammaAdjust(double power);
// CIHighlightShadowAdjust with radius 0, a per-pixel tone curve. Let t = √Y of the
// pixel's linear luminance and c = min(t, 1). The new t is
//   t + shadow·c·(1 − c)² − k·c²·(1 − c),  k = 1.5·(1 − highlight) (0.75·(1 − highlight) above 1),
// and the colour is scaled by the new Y over the old. highlightAmount 1 and
// shadowAmount 0 change nothing; highlight 0 pulls the upper tones down by up to a
// third of a stop in t, shadow 1 lifts the lower tones, −1 deepens them. Black, white
// and everything above white stay put and the curve stays monotonic over the
// documented ranges (highlight 0..1, shadow −1..1); values outside are clamped to
// highlight 0..2 and shadow −1..1.
PixelOpPtr highlightShadowAdjust(double highlightAmount, double shadowAmount);
// CITemperatureAndTint: a von Kries (Bradford) adaptation that maps the white of
// `neutral` (colour temperature in kelvin, tint) to that of `targetNeutral`. Tint
// moves the white across the daylight locus by tint/3000 in CIE 1960 uv (positive
// toward magenta). The default target is 6500 K, tint 0.
PixelOpPtr temperatureAndTint(double neutralKelvin, double neutralTint, double targetKelvin = 6500,
                              double targetTint = 0);
// CIColorClamp: each channel, alpha included, limited to [min, max].
PixelOpPtr colorClamp(const Vec4& min, const Vec4& max);

// Colour matching between the working space and `space`: linear light to that space's
// primaries, then its transfer curve (and the inverse). Precise to float precision.
// Empty when nothing needs doing.
std::vector<PixelOpPtr> convertFromWorking(const ColorSpace& space);
std::vector<PixelOpPtr> convertToWorking(const ColorSpace& space);
// The curve alone. `precise` false evaluates the power in float, which is what 8- and
// 16-bit outputs use.
PixelOpPtr transferEncode(const TransferCurve& curve, bool precise = true);
PixelOpPtr transferDecode(const TransferCurve& curve, bool precise = true);
// The encoding into the input of a lattice lookup, which clamps it to 0..1: the
// codes of values in 0..1, clamped like the lookup outside (LookupEncode.h).
PixelOpPtr transferEncodeForLookup(const TransferCurve& curve);
PixelOpPtr linearMatrix(const Matrix3& m);
// An encoding for a lookup followed by `next`, as one step, when `next` has a form for
// colour in 0..1 (PixelOp::withUnitInput): the encoding, then that form. Else null.
PixelOpPtr encodedForStep(const PixelOpPtr& encoding, const PixelOpPtr& next);
// What a step that starts with a transfer encoding is made of: the curve (null for any
// other step), the encoding alone, and the step it leads (null for an encoding alone).
struct LeadingEncoding {
    const TransferCurve* curve = nullptr;
    PixelOpPtr encoding;
    PixelOpPtr rest;
};
LeadingEncoding leadingEncoding(const PixelOpPtr& op);
// The curve `op` decodes from when it is a transfer decoding, else null.
const TransferCurve* decodedCurve(const PixelOp& op);

// Alpha handling, for the picture-level helpers of Image: the colour of an
// unpremultiplied-as-stored picture (rgb divided by alpha), and alpha set to 1 with
// the stored (premultiplied) colour kept.
PixelOpPtr unpremultiplyStored();
PixelOpPtr alphaOne();

}  // namespace ops
}  // namespace kelmo::pixel
