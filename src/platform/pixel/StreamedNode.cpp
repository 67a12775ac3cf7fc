// The node behind Image::streamed and the rows it waits for (RowArrival.h).
#include "platform/pixel/Node.h"
#include "platform/pixel/PixelOp.h"
#include "platform/pixel/RowArrival.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace kelmo::pixel {

void RowArrival::begin(Image picture) {
    std::lock_guard guard(lock_);
    if (begun_) return;
    picture_ = std::move(picture);
    begun_ = true;
    changed_.notify_all();
}

void RowArrival::arrived(int rows) {
    std::lock_guard guard(lock_);
    if (!begun_ || rows <= rows_) return;
    rows_ = std::min(rows, height_);
    changed_.notify_all();
}

void RowArrival::end() {
    std::lock_guard guard(lock_);
    if (!begun_) picture_ = Image::clear().cropped({0, 0, double(width_), double(height_)});
    begun_ = true;
    rows_ = height_;
    changed_.notify_all();
}

const Image& RowArrival::waitFor(int rows) const {
    std::unique_lock guard(lock_);
    const int needed = std::min(rows, height_);
    changed_.wait(guard, [&] { return begun_ && rows_ >= needed; });
    return picture_;
}

namespace {

using detail::IRect;
using detail::Node;
using detail::Planes;
using detail::Tile;

class StreamedNode final : public Node {
public:
    // `encode`, when given, is a transfer encoding in `curve` that the node applies to
    // the picture's colour itself (Node::encodedIn).
    explicit StreamedNode(std::shared_ptr<const RowArrival> arrival, std::optional<TransferCurve> curve = std::nullopt,
                          PixelOpPtr encode = nullptr)
        : Node(IRect{0, 0, arrival->width(), arrival->height()}, false), arrival_(std::move(arrival)),
          curve_(curve), encode_(std::move(encode)) {}

    bool rowCapable() const override { return true; }
    // Picture space grows upwards: row y is the (height − y)-th row from the top.
    void fetchRowInside(int x, int y, int n, const Planes& out) const override {
        const Node& picture = pictureNode(arrival_->height() - y);
        picture.fetchRow(x, y, n, out);
        if (&picture == picture_.get() && encode_) detail::encodeRun(*encode_, out, n);
    }
    void renderInside(const Tile& tile) const override {
        const Node& picture = pictureNode(arrival_->height() - tile.rect.y0);
        if (&picture == picture_.get() && encode_) return Node::renderInside(tile);
        picture.render(tile);
    }
    bool cacheable() const override { return false; }
    detail::NodePtr encodedIn(const TransferCurve& curve, const PixelOpPtr& encode) const override {
        if (encode_ || curve.isLinear()) return nullptr;
        return std::make_shared<StreamedNode>(arrival_, curve, encode);
    }

private:
    // The node that gives the rows: the picture's own, or, when encoding, the one the
    // picture gives its encoded colour by (else the picture's own, and the rows are
    // encoded here). The picture is set once, so the choice is made once.
    const Node& pictureNode(int rows) const {
        const Image& picture = arrival_->waitFor(rows);
        if (!picture.node()) return *empty_.node();
        if (!encode_) return *picture.node();
        std::call_once(chosen_, [&] {
            encoded_ = picture.node()->encodedIn(*curve_, encode_);
            picture_ = picture.node();
        });
        return encoded_ ? *encoded_ : *picture_;
    }
    std::shared_ptr<const RowArrival> arrival_;
    std::optional<TransferCurve> curve_;
    PixelOpPtr encode_;
    mutable std::once_flag chosen_;
    mutable detail::NodePtr encoded_, picture_;
    Image empty_ = Image::clear().cropped({0, 0, 1, 1});
};

}  // namespace

Image Image::streamed(std::shared_ptr<const RowArrival> arrival, std::optional<ColorSpace> space) {
    if (!arrival || arrival->width() <= 0 || arrival->height() <= 0) return Image();
    return Image(std::make_shared<StreamedNode>(std::move(arrival)), std::move(space));
}

}  // namespace kelmo::pixel
