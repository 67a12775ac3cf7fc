// The node behind Image::deferred.
#include <exception>
#include <mutex>

#include "platform/pixel/Image.h"
#include "platform/pixel/Node.h"
#include "platform/pixel/PixelOp.h"

namespace kelmo::pixel {

namespace {

using detail::IRect;
using detail::Node;
using detail::NodePtr;
using detail::Planes;
using detail::Tile;

// Puts off calling make_ until pixels are first read; until then only the declared size is known.
// The built picture's size and colour space are not checked against the declared ones, so the
// function has to honour both.
class DeferredNode final : public Node, public std::enable_shared_from_this<DeferredNode> {
public:
    DeferredNode(int width, int height, std::function<Image()> make)
        : Node(IRect{0, 0, width, height}, false), make_(std::move(make)) {}

    bool rowCapable() const override { return true; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override { recipe().fetchRow(x, y, n, out); }
    void renderInside(const Tile& tile) const override { recipe().render(tile); }
    NodePtr encodedIn(const TransferCurve& curve, const PixelOpPtr& encode) const override;

    const Node& recipe() const {
        // One thread builds while others asking for the recipe wait, so make_ must not read this
        // same picture. A std::exception or a picture without a node settles on the clear picture
        // for good, with no second try.
        std::call_once(once_, [this] {
            try {
                built_ = make_().node();
            } catch (const std::exception&) {
                built_ = nullptr;
            }
            if (!built_) built_ = Image::clear().node();
            make_ = nullptr;  // what it held (an open file, say) is not needed again
        });
        return *built_;
    }

private:
    mutable std::function<Image()> make_;
    mutable std::once_flag once_;
    mutable NodePtr built_;
};

// A deferred picture's pixels encoded in a curve: the built recipe's own encoded
// pixels where it has them (Node::encodedIn), else its pixels encoded here.
class EncodedDeferredNode final : public Node {
public:
    EncodedDeferredNode(std::shared_ptr<const DeferredNode> deferred, const TransferCurve& curve, PixelOpPtr encode)
        : Node(deferred->extent(), false), deferred_(std::move(deferred)), curve_(curve), encode_(std::move(encode)) {}

    bool rowCapable() const override { return true; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override {
        const Node& source = chosen();
        source.fetchRow(x, y, n, out);
        // chosen() has to run first, as it sets encoded_. Pixels the recipe encoded itself are
        // left alone: with gamma 2, a linear 0.25 becomes 0.5, and a second pass would give 0.71.
        if (!encoded_) detail::encodeRun(*encode_, out, n);
    }
    void renderInside(const Tile& tile) const override {
        const Node& source = chosen();
        if (encoded_) return source.render(tile);
        // The recipe's own render would give unencoded pixels here, so the tile goes to the base
        // class instead.
        Node::renderInside(tile);
    }

private:
    const Node& chosen() const {
        // Asking for the recipe builds it, so the question waits until pixels are read.
        std::call_once(once_, [this] { encoded_ = deferred_->recipe().encodedIn(curve_, encode_); });
        return encoded_ ? *encoded_ : deferred_->recipe();
    }

    std::shared_ptr<const DeferredNode> deferred_;
    TransferCurve curve_;
    PixelOpPtr encode_;
    mutable std::once_flag once_;
    mutable NodePtr encoded_;
};

NodePtr DeferredNode::encodedIn(const TransferCurve& curve, const PixelOpPtr& encode) const {
    // A null result means there is no separate encoded form; a gamma curve with gamma 1 counts as
    // linear too.
    if (curve.isLinear()) return nullptr;
    return std::make_shared<EncodedDeferredNode>(shared_from_this(), curve, encode);
}

}  // namespace

Image Image::deferred(int width, int height, std::optional<ColorSpace> space, std::function<Image()> make) {
    // make is only tested here, not called. It runs later, on whichever thread reads first, so
    // what it captures must live until then.
    if (width <= 0 || height <= 0 || !make) return Image();
    return Image(std::make_shared<DeferredNode>(width, height, std::move(make)), std::move(space));
}

}  // namespace kelmo::pixel
