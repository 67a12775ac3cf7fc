// A dissolve between a picture and the same picture run through further per-pixel
// steps (a look mixed in below full strength) as one more step of the picture's own
// chain. Rendered as a blend, the picture would be computed into a work item's cache,
// read back for the steps and read again for the mix: three trips through memory per
// pixel. As a step, each run of pixels keeps its colour in the first-level cache, runs
// the further steps on a copy and mixes the two in place.
#include <algorithm>
#include <cstring>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

namespace {

class MixedStepsOp final : public PixelOp {
public:
    MixedStepsOp(std::vector<PixelOpPtr> steps, float amount) : steps_(std::move(steps)), amount_(amount) {}

    void apply(const PixelSpan& px) const override {
        alignas(64) float r[kChunk], g[kChunk], b[kChunk];
        for (std::size_t start = 0; start < px.count; start += kChunk) {
            const std::size_t n = std::min<std::size_t>(kChunk, px.count - start);
            float* pr = px.r + start;
            float* pg = px.g + start;
            float* pb = px.b + start;
            const PixelSpan run{r, g, b, px.a + start, n};
            // The first step writes its result to the copy where it can, in place of
            // a copy first.
            auto step = steps_.begin();
            if (step != steps_.end() && (*step)->applyInto(PixelSpan{pr, pg, pb, px.a + start, n}, run)) {
                ++step;
            } else {
                std::memcpy(r, pr, n * sizeof(float));
                std::memcpy(g, pg, n * sizeof(float));
                std::memcpy(b, pb, n * sizeof(float));
            }
            for (; step != steps_.end(); ++step) (*step)->apply(run);
            // As the dissolve blend weighs them: the target by the amount, the picture by
            // the rest. Alpha is the same on both sides (no step writes it).
            kernels::mixTowards(pr, pg, pb, r, g, b, n, amount_);
        }
    }

private:
    std::vector<PixelOpPtr> steps_;
    float amount_;
};

// The steps that `target`, a chain, runs beyond `base`: the tails of the chains it
// continues back to `base` itself (a chain), or all the steps of the first chain when
// that one reads `base` directly. False when target is no such continuation.
bool stepsBeyond(const Node& base, const ColorChainNode& target, std::vector<PixelOpPtr>& steps) {
    std::vector<const std::vector<PixelOpPtr>*> parts;
    const ColorChainNode* chain = &target;
    while (chain) {
        if (chain == &base) break;
        if (!chain->prefix()) {
            if (chain->input().get() != &base) return false;
            parts.push_back(&chain->ops());
            break;
        }
        parts.push_back(&chain->tail());
        chain = chain->prefix().get();
    }
    if (!chain || parts.empty()) return false;
    steps.clear();
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) steps.insert(steps.end(), (*part)->begin(), (*part)->end());
    return true;
}

}  // namespace

PixelOpPtr mixedSteps(const Node& base, const Node& target, float amount) {
    const auto* chain = dynamic_cast<const ColorChainNode*>(&target);
    if (!chain || chain->extent() != base.extent()) return nullptr;
    std::vector<PixelOpPtr> steps;
    if (!stepsBeyond(base, *chain, steps)) return nullptr;
    for (const PixelOpPtr& step : steps)
        if (step->writesAlpha()) return nullptr;
    return std::make_shared<MixedStepsOp>(std::move(steps), amount);
}

}  // namespace kelmo::pixel::detail
