#include "platform/pixel/Combiners.h"

#include <cmath>
#include <memory>

#include "platform/pixel/Kernels.h"

namespace kelmo::pixel::combiners {

namespace {

// std::max and std::min on values: the same result for every input (NaN included),
// but the compiler vectorises these, not the references those return.
inline float larger(float a, float b) { return a < b ? b : a; }
inline float smaller(float a, float b) { return b < a ? b : a; }

// The largest of the three colour differences between two pixels.
inline float largestDifference(float r0, float g0, float b0, float r1, float g1, float b1) {
    return larger(larger(std::fabs(r1 - r0), std::fabs(g1 - g0)), std::fabs(b1 - b0));
}

// The ramp limited to 0..1, as std::clamp would.
inline float unitRamp(float x) { return smaller(larger(x, 0.0f), 1.0f); }

// The planes as parameters, so that the compiler takes them as distinct (it does not
// for restrict locals) and vectorises the loop.
KELMO_PIXEL_KERNEL void mixTemporal(const float* __restrict cr, const float* __restrict cg, const float* __restrict cb,
                                    const float* __restrict ca, const float* __restrict pr, const float* __restrict pg,
                                    const float* __restrict pb, const float* __restrict pa, const float* __restrict qr,
                                    const float* __restrict qg, const float* __restrict qb, const float* __restrict qa,
                                    float* __restrict outR, float* __restrict outG, float* __restrict outB,
                                    float* __restrict outA, std::size_t n, float first, float second, float slope) {
    constexpr float offset = 2.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float d1 = largestDifference(cr[i], cg[i], cb[i], pr[i], pg[i], pb[i]);
        const float d2 = largestDifference(cr[i], cg[i], cb[i], qr[i], qg[i], qb[i]);
        const float w1 = first * unitRamp(offset - d1 * slope);
        const float w2 = second * unitRamp(offset - d2 * slope);
        const float k = 1 / (1 + w1 + w2);
        outR[i] = (cr[i] + w1 * pr[i] + w2 * qr[i]) * k;
        outG[i] = (cg[i] + w1 * pg[i] + w2 * qg[i]) * k;
        outB[i] = (cb[i] + w1 * pb[i] + w2 * qb[i]) * k;
        outA[i] = (ca[i] + w1 * pa[i] + w2 * qa[i]) * k;
    }
}

class TemporalMix final : public PixelCombiner {
public:
    TemporalMix(float amount, float threshold, bool useSecond)
        : first_(amount), second_(useSecond ? amount : 0.0f), slope_(2 / threshold) {}

    bool premultiplied() const override { return true; }
    bool keepsOpacity() const override { return true; }

    void apply(const PixelSpan* in, std::size_t, const PixelSpan& out) const override {
        const PixelSpan &c = in[0], &p = in[1], &q = in[2];
        mixTemporal(c.r, c.g, c.b, c.a, p.r, p.g, p.b, p.a, q.r, q.g, q.b, q.a, out.r, out.g, out.b, out.a, out.count,
                    first_, second_, slope_);
    }

private:
    float first_, second_;
    // Full weight up to half the threshold, none from the threshold on.
    float slope_;
};

}  // namespace

PixelCombinerPtr temporalMix(float amount, float threshold, bool useSecond) {
    return std::make_shared<TemporalMix>(amount, threshold, useSecond);
}

}  // namespace kelmo::pixel::combiners
