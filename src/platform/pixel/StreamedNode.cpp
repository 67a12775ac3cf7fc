// The node behind Image::streamed and the rows it waits for (RowArrival.h).
#include "platform/pixel/Node.h"
#include "platform/pixel/RowArrival.h"

#include <algorithm>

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
    explicit StreamedNode(std::shared_ptr<const RowArrival> arrival)
        : Node(IRect{0, 0, arrival->width(), arrival->height()}, false), arrival_(std::move(arrival)) {}

    bool rowCapable() const override { return true; }
    // Picture space grows upwards: row y is the (height − y)-th row from the top.
    void fetchRowInside(int x, int y, int n, const Planes& out) const override {
        picture(arrival_->height() - y).node()->fetchRow(x, y, n, out);
    }
    void renderInside(const Tile& tile) const override {
        picture(arrival_->height() - tile.rect.y0).node()->render(tile);
    }
    bool cacheable() const override { return false; }

private:
    const Image& picture(int rows) const {
        const Image& picture = arrival_->waitFor(rows);
        return picture.node() ? picture : empty_;
    }

    std::shared_ptr<const RowArrival> arrival_;
    Image empty_ = Image::clear().cropped({0, 0, 1, 1});
};

}  // namespace

Image Image::streamed(std::shared_ptr<const RowArrival> arrival, std::optional<ColorSpace> space) {
    if (!arrival || arrival->width() <= 0 || arrival->height() <= 0) return Image();
    return Image(std::make_shared<StreamedNode>(std::move(arrival)), std::move(space));
}

}  // namespace kelmo::pixel
