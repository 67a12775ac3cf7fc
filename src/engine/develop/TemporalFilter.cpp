#include "engine/develop/TemporalFilter.h"

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Node.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

using pixel::detail::IRect;
using pixel::detail::kChunk;
using pixel::detail::Node;
using pixel::detail::NodePtr;
using pixel::detail::PlaneBuffer;
using pixel::detail::Planes;
using pixel::detail::Scratch;
using pixel::detail::Tile;

// Mixes the neighbours into the frame's planes in place (premultiplied colour, so a
// transparent pixel weighs nothing in the colour either).
void mixNeighbours(const Planes& c, const Planes& p, const Planes& q, int n, const TemporalSettings& s) {
    float* __restrict cr = c.r;
    float* __restrict cg = c.g;
    float* __restrict cb = c.b;
    float* __restrict ca = c.a;
    const float* __restrict pr = p.r;
    const float* __restrict pg = p.g;
    const float* __restrict pb = p.b;
    const float* __restrict pa = p.a;
    const float* __restrict qr = q.r;
    const float* __restrict qg = q.g;
    const float* __restrict qb = q.b;
    const float* __restrict qa = q.a;
    const float t = s.threshold;
    // Full weight up to half the threshold, none from the threshold on.
    const float slope = 2 / t, offset = 2.0f;
    const float o1 = s.amount, o2 = s.amount * s.twoNeighbours;
    for (int i = 0; i < n; ++i) {
        const float d1 = std::max(std::max(std::fabs(pr[i] - cr[i]), std::fabs(pg[i] - cg[i])), std::fabs(pb[i] - cb[i]));
        const float d2 = std::max(std::max(std::fabs(qr[i] - cr[i]), std::fabs(qg[i] - cg[i])), std::fabs(qb[i] - cb[i]));
        const float w1 = o1 * std::clamp(offset - d1 * slope, 0.0f, 1.0f);
        const float w2 = o2 * std::clamp(offset - d2 * slope, 0.0f, 1.0f);
        const float k = 1 / (1 + w1 + w2);
        cr[i] = (cr[i] + w1 * pr[i] + w2 * qr[i]) * k;
        cg[i] = (cg[i] + w1 * pg[i] + w2 * qg[i]) * k;
        cb[i] = (cb[i] + w1 * pb[i] + w2 * qb[i]) * k;
        ca[i] = (ca[i] + w1 * pa[i] + w2 * qa[i]) * k;
    }
}

class TemporalNode final : public Node {
public:
    TemporalNode(NodePtr frame, NodePtr first, NodePtr second, const TemporalSettings& settings)
        : Node(frame->extent(), frame->opaque() && first->opaque() && second->opaque()), frame_(std::move(frame)),
          first_(std::move(first)), second_(std::move(second)), settings_(settings) {}

    bool rowCapable() const override {
        return frame_->rowCapable() && first_->rowCapable() && second_->rowCapable();
    }
    double footprint() const override { return frame_->footprint() + first_->footprint() + second_->footprint(); }

    void fetchRowInside(int x, int y, int n, const Planes& out) const override {
        PlaneBuffer a, b;
        const Planes p = a.planes(), q = b.planes();
        frame_->fetchRowInside(x, y, n, out);
        first_->fetchRow(x, y, n, p);
        second_->fetchRow(x, y, n, q);
        mixNeighbours(out, p, q, n, settings_);
    }

    void renderInside(const Tile& tile) const override {
        const IRect& r = tile.rect;
        const std::size_t floats = 4 * std::size_t(r.area());
        Scratch firstBuffer(floats), secondBuffer(floats);
        const Tile p = firstBuffer.tile(r), q = secondBuffer.tile(r);
        frame_->renderInside(tile);
        first_->render(p);
        second_->render(q);
        PlaneBuffer cb, pb, qb;
        const Planes c = cb.planes(), pp = pb.planes(), qp = qb.planes();
        for (int y = r.y0; y < r.y1; ++y) {
            for (int x = r.x0; x < r.x1; x += kChunk) {
                const int n = std::min(kChunk, r.x1 - x);
                const auto count = std::size_t(n);
                pixel::kernels::deinterleave(tile.at(x, y), count, c.r, c.g, c.b, c.a);
                pixel::kernels::deinterleave(p.at(x, y), count, pp.r, pp.g, pp.b, pp.a);
                pixel::kernels::deinterleave(q.at(x, y), count, qp.r, qp.g, qp.b, qp.a);
                mixNeighbours(c, pp, qp, n, settings_);
                pixel::kernels::interleave(c.r, c.g, c.b, c.a, count, tile.at(x, y));
            }
        }
    }

private:
    NodePtr frame_, first_, second_;
    TemporalSettings settings_;
};

}  // namespace

TemporalSettings temporalSettings(double strength, std::size_t neighbourCount) {
    const double o = std::min(strength * 0.01, 1.0);
    return {float(o), float(0.043 * o * o + 0.004), neighbourCount >= 2 ? 1.0f : 0.0f};
}

pixel::Image temporalKernel(const pixel::Image& frame, const pixel::Image& first, const pixel::Image& second,
                            const TemporalSettings& settings) {
    if (frame.isEmpty()) return frame;
    return pixel::Image(std::make_shared<TemporalNode>(frame.node(), first.node(), second.node(), settings),
                        frame.colorSpace());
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
