/*
 * Implements the colour steps as small immutable objects and the factories in `ops` that make
 * them. A step works in place on planes through the kernels, and tells the list that holds it
 * whether it is an identity, whether it touches alpha and whether it can merge with the step after
 * it. Matrices merge by multiplication, gammas by their exponents, and a decoding cancels against
 * its encoding. An encoding made for a lookup is joined to the step it feeds by encodedForStep,
 * and leadingEncoding takes the pair apart again.
 */
#include "platform/pixel/ColorOps.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/LookupEncode.h"

namespace kelmo::pixel {

namespace {

// The weights add up to 1, so changing saturation in colorControls leaves greys where they are.
constexpr double kLumaR = 0.2126, kLumaG = 0.7152, kLumaB = 0.0722;

class IdentityOp final : public PixelOp {
public:
    void apply(const PixelSpan&) const override {}
    bool isIdentity() const override { return true; }
};

std::array<double, 16> identity16() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

PixelOpPtr matrixOp(const std::array<double, 16>& m, const Vec4& bias = {0, 0, 0, 0}) {
    return std::make_shared<ColorMatrixOp>(m, bias);
}

class GammaOp final : public PixelOp {
public:
    explicit GammaOp(double power) : power_(power) {}
    void apply(const PixelSpan& px) const override {
        kernels::powSigned(px.r, px.g, px.b, px.count, power_);
    }
    bool isIdentity() const override { return power_ == 1; }
    PixelOpPtr fusedWith(const PixelOp& next) const override {
        // Powers applied in turn multiply, for negative values too because the sign is mirrored.
        // Power 2 followed by 0.5 gives 1, which isIdentity then reports.
        if (auto* g = dynamic_cast<const GammaOp*>(&next)) return std::make_shared<GammaOp>(power_ * g->power_);
        return nullptr;
    }

private:
    double power_;
};

class HighlightShadowOp final : public PixelOp {
public:
    HighlightShadowOp(double highlight, double shadow)
        : highlight_(std::clamp(highlight, 0.0, 2.0)), shadow_(std::clamp(shadow, -1.0, 1.0)) {}
    // The same curve after channel gains (a gains-only colour matrix before it), in one
    // pass: the kernel scales each colour as it reads it, to the same bits.
    HighlightShadowOp(const HighlightShadowOp& curve, const float* gain) : HighlightShadowOp(curve) {
        for (int i = 0; i < 3; ++i) gain_[i] = gain[i];
    }
    void apply(const PixelSpan& px) const override {
        kernels::highlightShadow(px.r, px.g, px.b, px.count, gain_, float(highlight_), float(shadow_));
    }
    // The gains count as well: a neutral curve that has taken over a matrix's gains still changes
    // colour.
    bool isIdentity() const override {
        return highlight_ == 1 && shadow_ == 0 && gain_[0] == 1 && gain_[1] == 1 && gain_[2] == 1;
    }

private:
    double highlight_, shadow_;
    float gain_[3] = {1, 1, 1};
};

class ClampOp final : public PixelOp {
public:
    ClampOp(const Vec4& lo, const Vec4& hi) {
        for (int i = 0; i < 4; ++i) {
            lo_[i] = float(lo[i]);
            hi_[i] = float(hi[i]);
        }
    }
    void apply(const PixelSpan& px) const override { kernels::clamp4(px.r, px.g, px.b, px.a, px.count, lo_, hi_); }
    // An identity only if all four channels are open at both ends. A NaN bound fails the isinf
    // test, so the step is kept.
    bool isIdentity() const override {
        for (int i = 0; i < 4; ++i)
            if (!(std::isinf(lo_[i]) && lo_[i] < 0 && std::isinf(hi_[i]) && hi_[i] > 0)) return false;
        return true;
    }
    // Reported whatever the alpha bounds are, so a chain looks at alpha again after this step.
    bool writesAlpha() const override { return true; }

private:
    float lo_[4], hi_[4];
};

// One type for both directions of a curve, plus the lookup form of the encoding. Only the lookup
// form can write to planes other than those it reads.
class TransferOp final : public PixelOp {
public:
    TransferOp(const TransferCurve& curve, bool encode, bool precise, bool forLookup = false)
        : curve_(curve), encode_(encode), precise_(precise), forLookup_(forLookup) {}
    void apply(const PixelSpan& px) const override {
        // The lookup form runs in place by naming the same span as source and target; the other
        // forms get false here and go on to the kernels below.
        if (applyInto(px, px)) return;
        if (encode_)
            kernels::encode(curve_, precise_, px.r, px.g, px.b, px.count);
        else
            kernels::decode(curve_, precise_, px.r, px.g, px.b, px.count);
    }
    // Writes the three colour planes and never alpha. On false nothing has been written, and the
    // caller has to use apply instead.
    bool applyInto(const PixelSpan& from, const PixelSpan& to) const override {
        if (!forLookup_) return false;
        for (auto [in, out] : {std::pair{from.r, to.r}, std::pair{from.g, to.g}, std::pair{from.b, to.b}})
            kernels::encodeForLookup(curve_, in, out, from.count);
        return true;
    }
    // For a lookup, a linear curve's clamp is the lookup's own.
    bool isIdentity() const override { return curve_.isLinear(); }
    const TransferCurve* encodes() const { return encode_ ? &curve_ : nullptr; }
    const TransferCurve* decodes() const { return encode_ ? nullptr : &curve_; }
    bool forLookup() const { return forLookup_; }
    PixelOpPtr fusedWith(const PixelOp& next) const override {
        // A decoding undone by an encoding is nothing (a lookup's clamp included: the
        // lookup clamps); an encoding for a lookup clamped, so its decoding is not.
        auto* t = dynamic_cast<const TransferOp*>(&next);
        // Either order cancels as long as this step is not the lookup form. The curves must be
        // equal, but `precise` is not compared, so a float encoding also cancels a precise
        // decoding.
        if (t && t->curve_ == curve_ && t->encode_ != encode_ && !forLookup_) return std::make_shared<IdentityOp>();
        return nullptr;
    }

private:
    TransferCurve curve_;
    bool encode_;
    bool precise_;
    bool forLookup_;
};

// An encoding for a lookup and the step after it, which takes the codes in its form
// for colour in 0..1: the encoding leaves every value there, so the lookup skips its
// clamp, to the same bits.
class EncodedStepOp final : public PixelOp {
public:
    // Both forms of the step are kept: unitStep_ is the one that runs here, while step_ is handed
    // out by leadingEncoding.
    EncodedStepOp(std::shared_ptr<const TransferOp> encoding, PixelOpPtr step, PixelOpPtr unitStep)
        : encoding_(std::move(encoding)), step_(std::move(step)), unitStep_(std::move(unitStep)) {}
    void apply(const PixelSpan& px) const override {
        encoding_->apply(px);
        unitStep_->apply(px);
    }
    bool applyInto(const PixelSpan& from, const PixelSpan& to) const override {
        if (!encoding_->applyInto(from, to)) return false;
        // The encoding has put only colour into `to`, so alpha is still taken from `from`.
        unitStep_->apply(PixelSpan{to.r, to.g, to.b, from.a, from.count});
        return true;
    }
    // The encoding touches colour alone, so what happens to alpha is decided by the second step.
    bool writesAlpha() const override { return unitStep_->writesAlpha(); }
    bool makesOpaque() const override { return unitStep_->makesOpaque(); }
    const std::shared_ptr<const TransferOp>& encoding() const { return encoding_; }
    // The step in its own form, for codes that come from elsewhere.
    const PixelOpPtr& step() const { return step_; }

private:
    std::shared_ptr<const TransferOp> encoding_;
    PixelOpPtr step_, unitStep_;
};

class UnpremultiplyStoredOp final : public PixelOp {
public:
    void apply(const PixelSpan& px) const override { kernels::unpremultiply(px.r, px.g, px.b, px.a, px.count); }
};

class AlphaOneOp final : public PixelOp {
public:
    void apply(const PixelSpan& px) const override { kernels::alphaToOne(px.r, px.g, px.b, px.a, px.count); }
    bool writesAlpha() const override { return true; }
    bool makesOpaque() const override { return true; }
};

// Chromaticity of a black body (Kim et al. cubic fit of the Planckian locus).
void planckianXY(double kelvin, double& x, double& y) {
    // The fit is used only between 1667 K and 25000 K, and temperatures outside take the value at
    // the nearer end. At 6500 K the upper branches give about x = 0.3135, y = 0.3237.
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t2 = t * t, t3 = t2 * t;
    x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                  : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    const double x2 = x * x, x3 = x2 * x;
    if (t <= 2222)
        y = -1.1063814 * x3 - 1.34811020 * x2 + 2.18555832 * x - 0.20219683;
    else if (t <= 4000)
        y = -0.9549476 * x3 - 1.37418593 * x2 + 2.09137015 * x - 0.16748867;
    else
        y = 3.0817580 * x3 - 5.87338670 * x2 + 3.75112997 * x - 0.37001483;
}

// White point of a (temperature, tint) pair, as XYZ with Y = 1.
std::array<double, 3> whiteOf(double kelvin, double tint) {
    // From xy to CIE 1960 uv, the plane in which the tint is measured. The point (0.3135, 0.3237)
    // becomes about (0.200, 0.310).
    auto uv = [](double k, double& u, double& v) {
        double x, y;
        planckianXY(k, x, y);
        double d = -2 * x + 12 * y + 3;
        u = 4 * x / d;
        v = 6 * y / d;
    };
    double u, v, u1, v1;
    uv(kelvin, u, v);
    // A second point one kelvin hotter gives the direction of the locus. Clamping before adding 1
    // keeps the two points apart below 1667 K as well, where the first is held at that limit.
    uv(std::clamp(kelvin, 1667.0, 25000.0) + 1, u1, v1);
    // Unit normal of the locus; positive tint moves below it, toward magenta.
    double du = u1 - u, dv = v1 - v, len = std::hypot(du, dv);
    // From 25000 K up both points clamp to the same place and len is 0. The test avoids a division
    // by zero, and the white then stays on the locus.
    if (len > 0) {
        double nu = dv / len, nv = -du / len;  // points toward lower v for a locus running right
        if (nv > 0) {
            nu = -nu;
            nv = -nv;
        }
        // The normal has length 1, so a tint of 30 moves the white by 0.01 in uv.
        u += nu * tint / 3000;
        v += nv * tint / 3000;
    }
    // The inverse of the uv mapping above, back to xy.
    double d = 2 * u - 8 * v + 4;
    double x = 3 * u / d, y = 2 * v / d;
    return {x / y, 1, (1 - x - y) / y};
}

}  // namespace

ColorMatrixOp::ColorMatrixOp(const std::array<double, 16>& m, const Vec4& bias) : m_(m), bias_(bias) {
    // Untouched means more than an identity row for alpha: the colour rows must not read alpha
    // either (elements 3, 7 and 11), because the cheaper loops are not given it. The tests are
    // exact, so a tiny coefficient is enough to select the 4×4 loop.
    bool alphaUntouched = m_[12] == 0 && m_[13] == 0 && m_[14] == 0 && m_[15] == 1 && bias_[3] == 0 && m_[3] == 0 &&
                          m_[7] == 0 && m_[11] == 0;
    bool diagonal = m_[1] == 0 && m_[2] == 0 && m_[4] == 0 && m_[6] == 0 && m_[8] == 0 && m_[9] == 0;
    // An exposure change is gains, a saturation change is rgb, and a bias on alpha alone already
    // makes the step full.
    kind_ = !alphaUntouched ? Kind::full : diagonal ? Kind::gains : Kind::rgb;
    // The kernels read the float copies. The doubles stay the source for fusing and for
    // isIdentity, so a row of merged matrices is not rounded to float at each merge.
    for (int i = 0; i < 16; ++i) f_[i] = static_cast<float>(m_[i]);
    for (int i = 0; i < 4; ++i) fb_[i] = static_cast<float>(bias_[i]);
}

void ColorMatrixOp::apply(const PixelSpan& px) const {
    switch (kind_) {
    case Kind::gains: {
        const float gain[3] = {f_[0], f_[5], f_[10]};
        kernels::scaleBias3(px.r, px.g, px.b, px.count, gain, fb_);
        break;
    }
    case Kind::rgb: {
        const float m[9] = {f_[0], f_[1], f_[2], f_[4], f_[5], f_[6], f_[8], f_[9], f_[10]};
        kernels::matrix3(px.r, px.g, px.b, px.count, m, fb_);
        break;
    }
    case Kind::full: kernels::matrix4(px.r, px.g, px.b, px.a, px.count, f_, fb_); break;
    }
}

bool ColorMatrixOp::isIdentity() const {
    // A matrix and its inverse multiply to the identity only up to double rounding;
    // anything within 1e-12 is below float resolution by far.
    const auto id = identity16();
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(m_[i] - id[i]) <= 1e-12)) return false;
    for (double b : bias_)
        if (!(std::fabs(b) <= 1e-12)) return false;
    return true;
}

// With an all-zero alpha row and a bias of 1, alpha comes out as 1 whatever finite values go in.
bool ColorMatrixOp::makesOpaque() const {
    return m_[12] == 0 && m_[13] == 0 && m_[14] == 0 && m_[15] == 0 && bias_[3] == 1;
}

PixelOpPtr ColorMatrixOp::fusedWith(const PixelOp& next) const {
    if (auto* curve = dynamic_cast<const HighlightShadowOp*>(&next)) {
        // The highlight and shadow kernel accepts one gain per channel and nothing else, so a
        // matrix that mixes channels or adds a bias stays a separate step.
        if (kind_ != Kind::gains || fb_[0] != 0 || fb_[1] != 0 || fb_[2] != 0) return nullptr;
        const float gain[3] = {f_[0], f_[5], f_[10]};
        return std::make_shared<HighlightShadowOp>(*curve, gain);
    }
    auto* n = dynamic_cast<const ColorMatrixOp*>(&next);
    if (!n) return nullptr;
    // next ∘ this: N·(M·x + b) + c.
    std::array<double, 16> m{};
    Vec4 bias{};
    // In one channel, gain 2 with bias 0.1 followed by gain 3 gives 3·(2x + 0.1) = 6x + 0.3. The
    // earlier bias passes through the later matrix; the later bias is added as it is.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) m[i * 4 + j] += n->m_[i * 4 + k] * m_[k * 4 + j];
        bias[i] = n->bias_[i];
        for (int k = 0; k < 4; ++k) bias[i] += n->m_[i * 4 + k] * bias_[k];
    }
    return std::make_shared<ColorMatrixOp>(m, bias);
}

namespace ops {

PixelOpPtr colorMatrix(const Vec4& r, const Vec4& g, const Vec4& b, const Vec4& a, const Vec4& bias) {
    return matrixOp({r[0], r[1], r[2], r[3], g[0], g[1], g[2], g[3], b[0], b[1], b[2], b[3], a[0], a[1], a[2], a[3]},
                    bias);
}

// ev 1 gives a gain of 2 and ev −1 a gain of 0.5. Alpha and bias keep their defaults, so the
// matrix is gains only and can be taken into a highlight and shadow step that follows.
PixelOpPtr exposureAdjust(double ev) {
    double k = std::exp2(ev);
    return colorMatrix({k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0});
}

PixelOpPtr colorControls(double s, double brightness, double contrast) {
    // Saturation: c' = Y + s·(c − Y); then + brightness; then (c − 0.5)·contrast + 0.5.
    const double w[3] = {kLumaR, kLumaG, kLumaB};
    std::array<double, 16> m = identity16();
    // At s = 0 and contrast 1 each row is just the three weights, so all channels get the
    // luminance; at s = 1 the weights drop out and the diagonal remains.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i * 4 + j] = contrast * ((1 - s) * w[j] + (i == j ? s : 0));
    // Brightness is added before the contrast and so is scaled by it. With contrast 2 and
    // brightness 0.1 the offset is 0.2 − 0.5 = −0.3, which takes 0.5 to 0.7.
    double offset = contrast * brightness + 0.5 * (1 - contrast);
    return matrixOp(m, {offset, offset, offset, 0});
}

PixelOpPtr gammaAdjust(double power) { return std::make_shared<GammaOp>(power); }

PixelOpPtr highlightShadowAdjust(double highlightAmount, double shadowAmount) {
    return std::make_shared<HighlightShadowOp>(highlightAmount, shadowAmount);
}

PixelOpPtr temperatureAndTint(double neutralKelvin, double neutralTint, double targetKelvin, double targetTint) {
    // The Bradford adaptation between the two whites, in the published matrices.
    const Vector3 ratios = bradfordConeRatios(whiteOf(neutralKelvin, neutralTint), whiteOf(targetKelvin, targetTint));
    const Matrix3 scale{ratios[0], 0, 0, 0, ratios[1], 0, 0, 0, ratios[2]};
    // Read from the right: linear sRGB to XYZ, to cone responses, scaled, and back the same way.
    // Equal whites give the identity only to about seven digits, coarser than the 1e-12 that
    // isIdentity allows.
    const Matrix3 m = multiply(kPublishedXYZToSRGB,
                               multiply(kPublishedBradfordConeInverse,
                                        multiply(scale, multiply(kBradfordCone, kPublishedSRGBToXYZ))));
    return linearMatrix(m);  // both whites have Y = 1: colour shifts, exposure stays
}

PixelOpPtr colorClamp(const Vec4& min, const Vec4& max) { return std::make_shared<ClampOp>(min, max); }

PixelOpPtr linearMatrix(const Matrix3& m) {
    return matrixOp({m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, 0, 0, 0, 1});
}

PixelOpPtr transferEncode(const TransferCurve& curve, bool precise) {
    return std::make_shared<TransferOp>(curve, true, precise);
}

PixelOpPtr transferEncodeForLookup(const TransferCurve& curve) {
    // `precise` has no effect here, since apply returns through applyInto before it is read.
    return std::make_shared<TransferOp>(curve, true, false, true);
}

// `next` goes in unchanged beside its unit form, so that leadingEncoding can still return it.
PixelOpPtr encodedForStep(const PixelOpPtr& encoding, const PixelOpPtr& next) {
    auto t = std::dynamic_pointer_cast<const TransferOp>(encoding);
    if (!t || !t->forLookup() || !next) return nullptr;
    PixelOpPtr unit = next->withUnitInput();
    if (!unit) return nullptr;
    return std::make_shared<EncodedStepOp>(std::move(t), next, std::move(unit));
}

// The curve pointer refers to a member of the encoding, which the result holds, so it stays valid
// as long as the result does. For a joined step `rest` is the step's own form, which does not
// count on its input being in 0..1.
LeadingEncoding leadingEncoding(const PixelOpPtr& op) {
    if (auto* t = dynamic_cast<const TransferOp*>(op.get()))
        return t->encodes() ? LeadingEncoding{t->encodes(), op, nullptr} : LeadingEncoding{};
    if (auto* e = dynamic_cast<const EncodedStepOp*>(op.get())) return {e->encoding()->encodes(), e->encoding(), e->step()};
    return {};
}

// The pointer refers into `op` and must not outlive it.
const TransferCurve* decodedCurve(const PixelOp& op) {
    auto* t = dynamic_cast<const TransferOp*>(&op);
    return t ? t->decodes() : nullptr;
}

PixelOpPtr transferDecode(const TransferCurve& curve, bool precise) {
    return std::make_shared<TransferOp>(curve, false, precise);
}

// The matrix comes first because primaries can only be mixed in linear light; convertToWorking
// runs the mirrored order. Appending that after this for the same space cancels the curves first,
// which brings the two matrices next to each other to fuse.
std::vector<PixelOpPtr> convertFromWorking(const ColorSpace& space) {
    std::vector<PixelOpPtr> steps;
    if (!space.hasWorkingPrimaries()) steps.push_back(linearMatrix(space.fromWorking()));
    if (!space.transfer().isLinear()) steps.push_back(transferEncode(space.transfer()));
    return steps;
}

std::vector<PixelOpPtr> convertToWorking(const ColorSpace& space) {
    std::vector<PixelOpPtr> steps;
    if (!space.transfer().isLinear()) steps.push_back(transferDecode(space.transfer()));
    if (!space.hasWorkingPrimaries()) steps.push_back(linearMatrix(space.toWorking()));
    return steps;
}

PixelOpPtr unpremultiplyStored() { return std::make_shared<UnpremultiplyStoredOp>(); }
PixelOpPtr alphaOne() { return std::make_shared<AlphaOneOp>(); }

}  // namespace ops
}  // namespace kelmo::pixel
