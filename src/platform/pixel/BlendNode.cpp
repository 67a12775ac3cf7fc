#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <memory>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

// Compositing on premultiplied colour. The separable blend modes use the usual
// compositing formula  out = top·(1 − Ab) + bottom·(1 − At) + At·Ab·B(bottom, top)
// with B the mode's function of the unpremultiplied colours; alpha is
// At + Ab − At·Ab.

namespace kelmo::pixel::detail {

namespace {

IRect unionExtent(Combine kind, const NodePtr& top, const NodePtr& bottom) {
    (void)kind;
    return top->extent().unite(bottom->extent());
}

bool opaqueResult(Combine kind, const NodePtr& top, const NodePtr& bottom) {
    // Both inputs opaque over the same extent: every mode but addition gives alpha 1
    // (addition sums alpha).
    return kind != Combine::addition && top->opaque() && bottom->opaque() && top->extent() == bottom->extent();
}

}  // namespace

BlendNode::BlendNode(Combine kind, NodePtr top, NodePtr bottom, NodePtr mask, float amount)
    : Node(unionExtent(kind, top, bottom), opaqueResult(kind, top, bottom)), kind_(kind), top_(std::move(top)),
      bottom_(std::move(bottom)), mask_(std::move(mask)), amount_(amount) {
    // Worked out once: pictures share inputs (a masked edit reads its base twice), so
    // asking the inputs on every call grows with 2 to the number of blends.
    rowCapable_ = top_->rowCapable() && bottom_->rowCapable() && (!mask_ || mask_->rowCapable());
    if (kind_ == Combine::maskLuminance && mask_) {
        const Node* m = mask_.get();
        if (auto* crop = dynamic_cast<const CropNode*>(m); crop && crop->extent().contains(extent()))
            m = crop->input().get();
        if (m->extent().contains(extent())) gradientMask_ = dynamic_cast<const RadialGradientNode*>(m);
    }
}

bool BlendNode::rowCapable() const { return rowCapable_; }

double BlendNode::footprint() const {
    // Each input is read over the tile itself: the widest of them sets the footprint.
    const double f = std::max(top_->footprint(), bottom_->footprint());
    return mask_ ? std::max(f, mask_->footprint()) : f;
}

namespace {

// The loops take their planes as restrict parameters, so that they vectorise without
// run-time overlap checks (there are too many planes for those).
#define KELMO_BLEND_LOOP __attribute__((always_inline)) inline

template <class Mix>
KELMO_BLEND_LOOP void separableLoop(const float* __restrict tr, const float* __restrict tg, const float* __restrict tb,
                                    const float* __restrict ta, const float* __restrict br,
                                    const float* __restrict bg, const float* __restrict bb,
                                    const float* __restrict ba, float* __restrict orr, float* __restrict og,
                                    float* __restrict ob, float* __restrict oa, int n, Mix mix) {
    for (int i = 0; i < n; ++i) {
        const float At = ta[i], Ab = ba[i], k = At * Ab;
        orr[i] = tr[i] * (1 - Ab) + br[i] * (1 - At) + mix(tr[i], At, br[i], Ab, k);
        og[i] = tg[i] * (1 - Ab) + bg[i] * (1 - At) + mix(tg[i], At, bg[i], Ab, k);
        ob[i] = tb[i] * (1 - Ab) + bb[i] * (1 - At) + mix(tb[i], At, bb[i], Ab, k);
        oa[i] = At + Ab - k;
    }
}

// out = top·wt(i) + bottom·wb(i) per channel, alpha included.
template <class Weights>
KELMO_BLEND_LOOP void mixLoop(const float* __restrict tr, const float* __restrict tg, const float* __restrict tb,
                              const float* __restrict ta, const float* __restrict br, const float* __restrict bg,
                              const float* __restrict bb, const float* __restrict ba, float* __restrict orr,
                              float* __restrict og, float* __restrict ob, float* __restrict oa, int n,
                              Weights weights) {
    for (int i = 0; i < n; ++i) {
        const auto [wt, wb] = weights(i);
        orr[i] = tr[i] * wt + br[i] * wb;
        og[i] = tg[i] * wt + bg[i] * wb;
        ob[i] = tb[i] * wt + bb[i] * wb;
        oa[i] = ta[i] * wt + ba[i] * wb;
    }
}

struct Pair {
    float top, bottom;
};

// Rec. 709 luminance weights: what a luminance mask reads from its colour.
constexpr std::array<float, 3> kLuma{0.2126f, 0.7152f, 0.0722f};

// The per-pixel work of every kind, compiled for each instruction set.
KELMO_PIXEL_KERNEL void combineRuns(Combine kind, float amount, const Planes& t, const Planes& b, const Planes* m,
                                    int n, const Planes& o) {
    auto separable = [&](auto mix) {
        separableLoop(t.r, t.g, t.b, t.a, b.r, b.g, b.b, b.a, o.r, o.g, o.b, o.a, n, mix);
    };
    auto mixed = [&](auto weights) {
        mixLoop(t.r, t.g, t.b, t.a, b.r, b.g, b.b, b.a, o.r, o.g, o.b, o.a, n, weights);
    };
    switch (kind) {
    case Combine::sourceOver: {
        const float* __restrict ta = t.a;
        mixed([ta](int i) { return Pair{1.0f, 1 - ta[i]}; });
        break;
    }
    case Combine::multiply:
        separable([](float s, float, float d, float, float) { return s * d; });
        break;
    case Combine::screen:
        // B = s + d − s·d  →  At·Ab·B = s·Ab + d·At − s·d.
        separable([](float s, float As, float d, float Ad, float) { return s * Ad + d * As - s * d; });
        break;
    case Combine::overlay:
        // Hard light with the layers swapped: multiply where the bottom is dark, screen
        // where it is light.
        separable([](float s, float As, float d, float Ad, float k) {
            const float dark = 2 * s * d;
            const float light = k - 2 * (Ad - d) * (As - s);
            return 2 * d <= Ad ? dark : light;
        });
        break;
    case Combine::darken:
        separable([](float s, float As, float d, float Ad, float) { return std::min(s * Ad, d * As); });
        break;
    case Combine::lighten:
        separable([](float s, float As, float d, float Ad, float) { return std::max(s * Ad, d * As); });
        break;
    case Combine::addition:
        mixed([](int) { return Pair{1.0f, 1.0f}; });
        break;
    case Combine::dissolve: {
        // top is the target: bottom·(1 − t) + top·t.
        const float k = amount, j = 1 - amount;
        mixed([k, j](int) { return Pair{k, j}; });
        break;
    }
    case Combine::maskLuminance: {
        const float* __restrict mr = m->r;
        const float* __restrict mg = m->g;
        const float* __restrict mb = m->b;
        if (!mg) {
            // The weights made already, in the mask's first plane.
            mixed([mr](int i) { return Pair{mr[i], 1 - mr[i]}; });
            break;
        }
        mixed([mr, mg, mb](int i) {
            float w = kLuma[0] * mr[i] + kLuma[1] * mg[i] + kLuma[2] * mb[i];
            w = w > 0 ? (w < 1 ? w : 1.0f) : 0.0f;
            return Pair{w, 1 - w};
        });
        break;
    }
    case Combine::maskAlpha: {
        const float* __restrict ma = m->a;
        mixed([ma](int i) {
            const float w = ma[i] > 0 ? (ma[i] < 1 ? ma[i] : 1.0f) : 0.0f;
            return Pair{w, 1 - w};
        });
        break;
    }
    }
}

}  // namespace

void BlendNode::combine(const Planes& t, const Planes& b, const Planes* m, int n, const Planes& o) const {
    combineRuns(kind_, amount_, t, b, m, n, o);
}

void BlendNode::combineMasked(int x, int y, int n, const Planes& t, const Planes& b, const Planes& m,
                              const Planes& out) const {
    if (gradientMask_) {
        gradientMask_->luminanceRow(x, y, n, kLuma, m.r);
        const Planes weights{m.r, nullptr, nullptr, nullptr};
        return combine(t, b, &weights, n, out);
    }
    if (mask_) mask_->fetchRow(x, y, n, m);
    combine(t, b, mask_ ? &m : nullptr, n, out);
}

void BlendNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    PlaneBuffer top, bottom, mask;
    const Planes t = top.planes(), b = bottom.planes(), m = mask.planes();
    top_->fetchRow(x, y, n, t);
    bottom_->fetchRow(x, y, n, b);
    combineMasked(x, y, n, t, b, m, out);
}

void BlendNode::renderInside(const Tile& tile) const {
    // Inputs that stream row by row are fetched straight into planes; the others are
    // read as tiles (from the work item's cache when shared).
    const IRect& r = tile.rect;
    const Node* inputs[3] = {top_.get(), bottom_.get(), mask_.get()};
    const int count = mask_ && !gradientMask_ ? 3 : 2;
    std::optional<Scratch> storage[3];
    Tile tiles[3];
    for (int k = 0; k < count; ++k)
        if (!inputs[k]->streams(r)) tiles[k] = inputs[k]->read(r, storage[k]);
    PlaneBuffer buffers[4];
    Planes p[4];
    for (int k = 0; k < 4; ++k) p[k] = buffers[k].planes();
    for (int y = r.y0; y < r.y1; ++y) {
        for (int x = r.x0; x < r.x1; x += kChunk) {
            const int n = std::min(kChunk, r.x1 - x);
            for (int k = 0; k < count; ++k) {
                if (tiles[k].data)
                    kernels::deinterleave(tiles[k].at(x, y), std::size_t(n), p[k].r, p[k].g, p[k].b, p[k].a);
                else
                    inputs[k]->fetchRow(x, y, n, p[k]);
            }
            if (gradientMask_) {
                combineMasked(x, y, n, p[0], p[1], p[2], p[3]);
            } else {
                combine(p[0], p[1], mask_ ? &p[2] : nullptr, n, p[3]);
            }
            kernels::interleave(p[3].r, p[3].g, p[3].b, p[3].a, std::size_t(n), tile.at(x, y));
        }
    }
}

// ---- Caller's combiners ----------------------------------------------------------

namespace {

// Opaque when the combiner keeps opacity and every input is opaque over the first's
// extent (pixels outside an input's extent read as transparent).
bool opaqueCombination(const std::vector<NodePtr>& inputs, const PixelCombiner& combiner) {
    const IRect& extent = inputs.front()->extent();
    return combiner.keepsOpacity() && std::all_of(inputs.begin(), inputs.end(), [&](const NodePtr& n) {
               return n->opaque() && n->extent().contains(extent);
           });
}

}  // namespace

// The planes of one run of each input, from the thread's scratch pool, so that
// combining a run allocates nothing.
class InputRuns {
public:
    explicit InputRuns(std::size_t count) : count_(count), floats_(4 * std::size_t(kChunk) * count) {}
    Planes operator[](std::size_t k) const {
        float* p = floats_.data() + 4 * std::size_t(kChunk) * k;
        return {p, p + kChunk, p + 2 * kChunk, p + 3 * kChunk};
    }
    std::size_t size() const { return count_; }

private:
    std::size_t count_;
    Scratch floats_;
};

CombineNode::CombineNode(std::vector<NodePtr> inputs, PixelCombinerPtr combiner)
    : Node(inputs.front()->extent(), opaqueCombination(inputs, *combiner)), inputs_(std::move(inputs)),
      combiner_(std::move(combiner)) {
    rowCapable_ = std::all_of(inputs_.begin(), inputs_.end(), [](const NodePtr& n) { return n->rowCapable(); });
}

bool CombineNode::rowCapable() const { return rowCapable_; }

double CombineNode::footprint() const {
    double f = 1;
    for (const NodePtr& n : inputs_) f = std::max(f, n->footprint());
    return f;
}

void CombineNode::run(const InputRuns& in, int n, const Planes& out) const {
    // Spans on the stack for the usual few inputs.
    constexpr std::size_t kFew = 4;
    PixelSpan few[kFew];
    std::vector<PixelSpan> many;
    PixelSpan* spans = few;
    if (in.size() > kFew) {
        many.resize(in.size());
        spans = many.data();
    }
    const auto count = std::size_t(n);
    const bool straight = !combiner_->premultiplied();
    for (std::size_t k = 0; k < in.size(); ++k) {
        const Planes p = in[k];
        if (straight) kernels::unpremultiply(p.r, p.g, p.b, p.a, count);
        spans[k] = {p.r, p.g, p.b, p.a, count};
    }
    combiner_->apply(spans, in.size(), {out.r, out.g, out.b, out.a, count});
    if (straight) kernels::premultiply(out.r, out.g, out.b, out.a, count);
}

void CombineNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    const InputRuns in(inputs_.size());
    for (std::size_t k = 0; k < inputs_.size(); ++k) inputs_[k]->fetchRow(x, y, n, in[k]);
    run(in, n, out);
}

void CombineNode::renderInside(const Tile& tile) const {
    // Inputs that stream row by row are fetched straight into planes; the others are
    // read as tiles (from the work item's cache when shared).
    const IRect& r = tile.rect;
    std::vector<std::optional<Scratch>> storage(inputs_.size());
    std::vector<Tile> tiles(inputs_.size());
    for (std::size_t k = 0; k < inputs_.size(); ++k)
        if (!inputs_[k]->streams(r)) tiles[k] = inputs_[k]->read(r, storage[k]);
    const InputRuns in(inputs_.size());
    PlaneBuffer outBuffer;
    const Planes o = outBuffer.planes();
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; x += kChunk) {
            const int n = std::min(kChunk, r.x1 - x);
            for (std::size_t k = 0; k < tiles.size(); ++k) {
                const Planes p = in[k];
                if (tiles[k].data)
                    kernels::deinterleave(tiles[k].at(x, y), std::size_t(n), p.r, p.g, p.b, p.a);
                else
                    inputs_[k]->fetchRow(x, y, n, p);
            }
            run(in, n, o);
            kernels::interleave(o.r, o.g, o.b, o.a, std::size_t(n), tile.at(x, y));
        }
}

// ---- Area average ------------------------------------------------------------------

AreaAverageNode::AreaAverageNode(NodePtr input, const IRect& area)
    : Node(area.empty() ? IRect{} : IRect{0, 0, 1, 1}, false), input_(std::move(input)), area_(area) {}

void AreaAverageNode::renderInside(const Tile& tile) const {
    double sum[4] = {0, 0, 0, 0};
    const int w = area_.width();
    const int band = std::max(1, int((std::size_t(1) << 18) / std::size_t(w)));
    for (int y0 = area_.y0; y0 < area_.y1; y0 += band) {
        const IRect region{area_.x0, y0, area_.x1, std::min(area_.y1, y0 + band)};
        std::optional<Scratch> s;
        const Tile in = input_->read(region, s);
        for (int y = region.y0; y < region.y1; ++y) {
            const float* p = in.at(region.x0, y);
            double row[4] = {0, 0, 0, 0};
            for (int i = 0; i < w; ++i)
                for (int c = 0; c < 4; ++c) row[c] += p[4 * i + c];
            for (int c = 0; c < 4; ++c) sum[c] += row[c];
        }
    }
    const double count = double(area_.area());
    float* dst = tile.at(0, 0);
    for (int c = 0; c < 4; ++c) dst[c] = float(sum[c] / count);
}

}  // namespace kelmo::pixel::detail
