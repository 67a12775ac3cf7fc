/*
 * Runs a list of colour steps over the pixels of an input node, by rows or by whole tiles.
 * appendFused keeps such a list short as steps are added. Both render paths first ask the current
 * tile cache for another node to use instead, then bring in the input's pixels and hand them in
 * planes to run, which divides by alpha, applies the steps in order and multiplies alpha back.
 */
#include <algorithm>

#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"
#include "platform/pixel/Schedule.h"

namespace kelmo::pixel::detail {

// Adds a step at the end of the list, which may leave the list shorter. Exposure +1 followed by −1
// fuses gains 2 and 0.5 into an identity: the first is popped and nothing is pushed.
void appendFused(std::vector<PixelOpPtr>& list, const PixelOpPtr& op) {
    if (!op || op->isIdentity()) return;
    PixelOpPtr next = op;
    // Fuse with the previous step for as long as neighbours combine.
    while (next && !list.empty()) {
        PixelOpPtr fused = list.back()->fusedWith(*next);
        // The step's own fusion is tried first; this one applies only when the last step is an
        // encoding for a lookup.
        if (!fused) fused = ops::encodedForStep(list.back(), next);
        if (!fused) break;
        list.pop_back();
        next = fused->isIdentity() ? nullptr : fused;
    }
    if (next) list.push_back(std::move(next));
}

// The parameters have been moved from by the time the flags are set, so the flags read the
// members. An opaque input that does not cover the extent still gets the division.
ColorChainNode::ColorChainNode(NodePtr input, std::vector<PixelOpPtr> ops, const IRect& extent, bool opaque)
    : Node(extent, opaque), input_(std::move(input)), ops_(std::move(ops)),
      // Steps see straight colour; an opaque input needs no division, an opaque result
      // no multiplication.
      unpremultiply_(!input_->opaque() || !input_->extent().contains(extent)), premultiply_(!opaque),
      writesAlpha_(std::any_of(ops_.begin(), ops_.end(), [](const PixelOpPtr& op) { return op->writesAlpha(); })) {}

ColorChainNode::ColorChainNode(NodePtr input, std::vector<PixelOpPtr> ops, const IRect& extent, bool opaque,
                               std::shared_ptr<const ColorChainNode> prefix, std::vector<PixelOpPtr> tail)
    : ColorChainNode(std::move(input), std::move(ops), extent, opaque) {
    // At the depth limit the prefix and tail are simply not kept. run reads ops_ alone, so the
    // node still has its full list of steps.
    if (prefix && prefix->prefixDepth() < kMaxPrefixDepth) {
        prefixDepth_ = prefix->prefixDepth() + 1;
        prefix_ = std::move(prefix);
        tail_ = std::move(tail);
    }
}

// Encodes premultiplied planes in place. Alpha is looked at once for both ends, so `encode` must
// leave it alone.
void encodeRun(const PixelOp& encode, const Planes& p, int n) {
    const auto count = std::size_t(n);
    const bool opaque = kernels::allOnes(p.a, count);
    if (!opaque) kernels::unpremultiply(p.r, p.g, p.b, p.a, count);
    encode.apply(PixelSpan{p.r, p.g, p.b, p.a, count});
    if (!opaque) kernels::premultiply(p.r, p.g, p.b, p.a, count);
}

NodePtr ColorChainNode::encodedIn(const TransferCurve& curve, const PixelOpPtr&) const {
    // Only a chain whose last step decodes this very curve can give its encoded form, by leaving
    // that step out. The list must not be empty, as back() is read unchecked.
    const TransferCurve* decoded = ops::decodedCurve(*ops_.back());
    if (!decoded || !(*decoded == curve) || curve.isLinear()) return nullptr;
    if (ops_.size() > 1)
        return std::make_shared<ColorChainNode>(input_, std::vector<PixelOpPtr>(ops_.begin(), ops_.end() - 1),
                                                extent(), opaque());
    // The decoding was the only step, so the input already holds the codes; a crop is added only
    // if the extents differ.
    if (input_->extent() == extent()) return input_;
    return std::make_shared<CropNode>(input_, extent());
}

void ColorChainNode::run(const Planes& p, int n) const {
    const auto count = std::size_t(n);
    // A run whose alpha is 1 throughout (most pictures, though their format has alpha)
    // would come out of either step unchanged.
    // Steps that leave alpha alone leave such a run as it was: one look at alpha serves
    // both ends.
    const bool opaqueIn = (unpremultiply_ || (premultiply_ && !writesAlpha_)) && kernels::allOnes(p.a, count);
    if (unpremultiply_ && !opaqueIn) kernels::unpremultiply(p.r, p.g, p.b, p.a, count);
    const PixelSpan span{p.r, p.g, p.b, p.a, count};
    for (const PixelOpPtr& op : ops_) op->apply(span);
    // Steps that write alpha make the earlier look out of date, so alpha is scanned again after
    // them.
    if (premultiply_ && !(writesAlpha_ ? kernels::allOnes(p.a, count) : opaqueIn))
        kernels::premultiply(p.r, p.g, p.b, p.a, count);
}

namespace {
// Null, with or without a current cache, means the chain does the work itself.
const Node* routeOf(const Node& chain) {
    const TileCache* cache = TileCache::current();
    return cache ? cache->route(chain) : nullptr;
}
}  // namespace

void ColorChainNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    if (const Node* route = routeOf(*this)) return route->fetchRowInside(x, y, n, out);
    input_->fetchRow(x, y, n, out);
    run(out, n);
}

void ColorChainNode::renderInside(const Tile& tile) const {
    if (const Node* route = routeOf(*this)) return route->renderInside(tile);
    // An input that streams row by row is fetched straight into planes.
    if (input_->streams(tile.rect)) return Node::renderInside(tile);
    // The input is drawn into the output tile itself, and each chunk is then split into planes,
    // run and written back over the same pixels. The last chunk of a row may be shorter.
    input_->render(tile);
    PlaneBuffer buffer;
    const Planes p = buffer.planes();
    for (int y = tile.rect.y0; y < tile.rect.y1; ++y) {
        for (int x = tile.rect.x0; x < tile.rect.x1; x += kChunk) {
            const int n = std::min(kChunk, tile.rect.x1 - x);
            float* row = tile.at(x, y);
            kernels::deinterleave(row, std::size_t(n), p.r, p.g, p.b, p.a);
            run(p, n);
            kernels::interleave(p.r, p.g, p.b, p.a, std::size_t(n), row);
        }
    }
}

}  // namespace kelmo::pixel::detail
