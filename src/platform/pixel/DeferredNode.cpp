// The node behind Image::deferred.
#include <exception>
#include <mutex>

#include "platform/pixel/Image.h"
#include "platform/pixel/Node.h"

namespace kelmo::pixel {

namespace {

using detail::IRect;
using detail::Node;
using detail::NodePtr;
using detail::Planes;
using detail::Tile;

class DeferredNode final : public Node {
public:
    DeferredNode(int width, int height, std::function<Image()> make)
        : Node(IRect{0, 0, width, height}, false), make_(std::move(make)) {}

    bool rowCapable() const override { return true; }
    void fetchRowInside(int x, int y, int n, const Planes& out) const override { recipe().fetchRow(x, y, n, out); }
    void renderInside(const Tile& tile) const override { recipe().render(tile); }

private:
    const Node& recipe() const {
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

    mutable std::function<Image()> make_;
    mutable std::once_flag once_;
    mutable NodePtr built_;
};

}  // namespace

Image Image::deferred(int width, int height, std::optional<ColorSpace> space, std::function<Image()> make) {
    if (width <= 0 || height <= 0 || !make) return Image();
    return Image(std::make_shared<DeferredNode>(width, height, std::move(make)), std::move(space));
}

}  // namespace kelmo::pixel
