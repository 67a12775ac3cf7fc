#include "engine/develop/TemporalFilter.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kelmo {

namespace {

// Mixes the two neighbours into the frame, pixel by pixel, on premultiplied colour
// (so a transparent pixel weighs nothing in the colour either). The weights of a
// pixel sum to 1, so opaque frames give an opaque result.
class TemporalMix final : public pixel::PixelCombiner {
public:
    explicit TemporalMix(const TemporalSettings& settings) : settings_(settings) {}

    bool premultiplied() const override { return true; }
    bool keepsOpacity() const override { return true; }

    // Inputs: the frame, the first neighbour, the second.
    void apply(const pixel::PixelSpan* in, std::size_t, const pixel::PixelSpan& out) const override {
        const float* __restrict cr = in[0].r;
        const float* __restrict cg = in[0].g;
        const float* __restrict cb = in[0].b;
        const float* __restrict ca = in[0].a;
        const float* __restrict pr = in[1].r;
        const float* __restrict pg = in[1].g;
        const float* __restrict pb = in[1].b;
        const float* __restrict pa = in[1].a;
        const float* __restrict qr = in[2].r;
        const float* __restrict qg = in[2].g;
        const float* __restrict qb = in[2].b;
        const float* __restrict qa = in[2].a;
        float* __restrict outR = out.r;
        float* __restrict outG = out.g;
        float* __restrict outB = out.b;
        float* __restrict outA = out.a;
        const float t = settings_.threshold;
        // Full weight up to half the threshold, none from the threshold on.
        const float slope = 2 / t, offset = 2.0f;
        const float o1 = settings_.amount, o2 = settings_.amount * settings_.twoNeighbours;
        for (std::size_t i = 0; i < out.count; ++i) {
            const float d1 = std::max(std::max(std::fabs(pr[i] - cr[i]), std::fabs(pg[i] - cg[i])), std::fabs(pb[i] - cb[i]));
            const float d2 = std::max(std::max(std::fabs(qr[i] - cr[i]), std::fabs(qg[i] - cg[i])), std::fabs(qb[i] - cb[i]));
            const float w1 = o1 * std::clamp(offset - d1 * slope, 0.0f, 1.0f);
            const float w2 = o2 * std::clamp(offset - d2 * slope, 0.0f, 1.0f);
            const float k = 1 / (1 + w1 + w2);
            outR[i] = (cr[i] + w1 * pr[i] + w2 * qr[i]) * k;
            outG[i] = (cg[i] + w1 * pg[i] + w2 * qg[i]) * k;
            outB[i] = (cb[i] + w1 * pb[i] + w2 * qb[i]) * k;
            outA[i] = (ca[i] + w1 * pa[i] + w2 * qa[i]) * k;
        }
    }

private:
    TemporalSettings settings_;
};

}  // namespace

TemporalSettings temporalSettings(double strength, std::size_t neighbourCount) {
    const double o = std::min(strength * 0.01, 1.0);
    return {float(o), float(0.043 * o * o + 0.004), neighbourCount >= 2 ? 1.0f : 0.0f};
}

pixel::Image temporalKernel(const pixel::Image& frame, const pixel::Image& first, const pixel::Image& second,
                            const TemporalSettings& settings) {
    return frame.combining({first, second}, std::make_shared<TemporalMix>(settings));
}

bool TemporalStream::kernelAvailable() { return true; }

std::optional<pixel::Image> TemporalStream::filter(const pixel::Image& frame,
                                                   const std::vector<pixel::Image>& neighbours, double strength) {
    if (!(strength > 0) || neighbours.empty()) return frame;
    const pixel::Image& first = neighbours[0];
    if (!(first.extent() == frame.extent())) return std::nullopt;
    const pixel::Image& second = neighbours.size() >= 2 ? neighbours[1] : first;
    if (!(second.extent() == frame.extent())) return std::nullopt;
    return temporalKernel(frame, first, second, temporalSettings(strength, neighbours.size()));
}

}  // namespace kelmo
