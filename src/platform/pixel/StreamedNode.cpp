// The node behind Image::streamed and the rows it waits for (RowArrival.h).
#include "platform/pixel/Node.h"
#include "platform/pixel/PixelOp.h"
#include "platform/pixel/RowArrival.h"

#include <algorithm>
#include <new>
#include <mutex>
#include <optional>

namespace kelmo::pixel {

// Only the first of begin, beginRows and end sets the source. A picture given whole is one block,
// but a drawer still waits until arrived or end raises rows_ past its row.
void RowArrival::begin(Image picture) {
    std::lock_guard guard(lock_);
    if (begun_) return;
    blocks_.assign(1, Block{picture.node(), nullptr, {}});
    begun_ = true;
    rowsChanged_.notify_all();
}

void RowArrival::beginRows(PixelFormat format, std::optional<ColorSpace> space) {
    std::lock_guard guard(lock_);
    if (begun_) return;
    format_ = format;
    space_ = std::move(space);
    rowBytes_ = bytesPerPixel(format) * std::size_t(width_);
    blocks_.resize(std::size_t((height_ + kBlockRows - 1) / kBlockRows));
    inRows_ = begun_ = true;
    rowsChanged_.notify_all();
}

int RowArrival::blockRows(std::size_t index) const {
    if (!inRows_) return height_;
    return std::min(kBlockRows, height_ - int(index) * kBlockRows);
}

// Gives the memory for one row counted from the top, waiting while the producer is too far ahead
// of what was released. The caller writes after the lock is gone, so it must finish the row before
// arrived covers it. Null means that rows were not begun, the row is out of range or memory ran
// out.
std::byte* RowArrival::rowMemory(int row) {
    std::unique_lock guard(lock_);
    if (!inRows_ || row < 0 || row >= height_) return nullptr;
    // With released_ = 100 and ahead_ = 32, row 131 goes on and row 132 waits. A waiting drawer
    // lifts the limit, because the row it needs may lie beyond it and both sides would then wait
    // for each other.
    const auto free = [&] { return !releasing_ || row < released_ + ahead_ || drawersWaiting_ > 0; };
    if (!free()) {
        producerWaiting_ = true;
        producerFree_.wait(guard, free);
        producerWaiting_ = false;
    }
    // Tested after the wait, during which released_ may have risen. The row's block may be gone by
    // now, so the producer writes to one spare row whose content is not kept.
    if (row < released_) {
        if (!discard_) discard_.reset(new (std::nothrow) std::byte[rowBytes_]);
        return discard_.get();
    }
    const std::size_t index = std::size_t(row / kBlockRows);
    Block& block = blocks_[index];
    if (!block.node) {
        const int rows = blockRows(index);
        // The node is made over memory still being filled and shares its ownership, so a drawer
        // holding the node can go on reading after freeReleased drops the block. If allocation
        // fails the block stays empty and a later call tries again.
        std::shared_ptr<std::byte[]> memory(new (std::nothrow) std::byte[rowBytes_ * std::size_t(rows)]);
        if (!memory) return nullptr;
        block.pixels = memory.get();
        block.node = Image::fromBuffer(std::move(memory), block.pixels, width_, rows, std::ptrdiff_t(rowBytes_), format_,
                                       space_, Alpha::straight)
                         .node();
    }
    return block.pixels + rowBytes_ * std::size_t(row % kBlockRows);
}

void RowArrival::arrived(int rows) {
    std::lock_guard guard(lock_);
    if (!begun_ || rows <= rows_) return;
    rows_ = std::min(rows, height_);
    freeReleased();
    if (drawersWaiting_ > 0) rowsChanged_.notify_all();
}

void RowArrival::end() {
    std::lock_guard guard(lock_);
    if (!begun_) blocks_.assign(1, Block{Image::clear().cropped({0, 0, double(width_), double(height_)}).node(), nullptr, {}});
    begun_ = true;
    // Set even if rows are lacking, so that no drawer waits for ever; a block that never got
    // memory has a null node and is drawn as transparent.
    rows_ = height_;
    freeReleased();
    // Nothing is written any more: a producer held back goes free.
    releasing_ = false;
    rowsChanged_.notify_all();
    producerFree_.notify_all();
}

void RowArrival::release(int rows, int ahead) {
    std::lock_guard guard(lock_);
    rows = std::clamp(rows, 0, height_);
    releasing_ = rows_ < height_;
    // At least 1, so that the first unreleased row can be written without waiting.
    ahead_ = std::max(ahead, 1);
    released_ = std::max(released_, rows);
    freeReleased();
    if (producerWaiting_) producerFree_.notify_all();
}

// The caller must hold lock_. Only blocks that lie wholly within the finished rows are dropped.
void RowArrival::freeReleased() {
    if (!inRows_) return;
    // A block the producer may still be writing into (at or below the rows it has not
    // yet said are final) is kept until it says so.
    const int done = std::min(released_, rows_);
    for (std::size_t i = 0; i < blocks_.size() && (int(i) + 1) * kBlockRows <= done; ++i) blocks_[i] = Block{};
}

RowArrival::Segment RowArrival::segmentOf(std::size_t index, const TransferCurve* curve,
                                          const PixelOpPtr& encode) const {
    const int rows = blockRows(index);
    // The second value is the segment's lowest row, counted upwards: for height 100 and blocks of
    // 64 rows, block 0 would start at 36 and block 1 at 0.
    Segment s{nullptr, inRows_ ? height_ - int(index) * kBlockRows - rows : 0, rows, false};
    if (index >= blocks_.size() || !blocks_[index].node) return s;
    const Block& block = blocks_[index];
    s.node = block.node;
    if (!curve) return s;
    auto found = std::find_if(block.encoded.begin(), block.encoded.end(),
                              [&](const auto& entry) { return entry.first == *curve; });
    if (found == block.encoded.end()) {
        // A null answer is kept too, so a block is asked once per curve. This writes the block's
        // cache from a const method, so lock_ must be held.
        block.encoded.emplace_back(*curve, block.node->encodedIn(*curve, encode));
        found = std::prev(block.encoded.end());
    }
    if (found->second) {
        s.node = found->second;
        s.encoded = true;
    }
    return s;
}

RowArrival::Segment RowArrival::segment(int row, const TransferCurve* curve, const PixelOpPtr& encode) const {
    std::unique_lock guard(lock_);
    row = std::clamp(row, 0, height_ - 1);
    // The wait has no time limit, so a producer that gives up must still call end. The first
    // drawer to wait wakes a producer held back; for later ones the condition in rowMemory already
    // holds.
    if (!(begun_ && rows_ > row)) {
        // A producer held back must go on while a drawer waits for it.
        if (drawersWaiting_++ == 0 && producerWaiting_) producerFree_.notify_all();
        rowsChanged_.wait(guard, [&] { return begun_ && rows_ > row; });
        --drawersWaiting_;
    }
    return segmentOf(inRows_ ? std::size_t(row / kBlockRows) : 0, curve, encode);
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
        // The top row is y = height − 1 and maps to row 0; subtracting bottom below turns y into
        // the segment's own coordinates.
        const RowArrival::Segment s = segment(arrival_->height() - 1 - y);
        if (!s.node) return detail::zero(out, n);
        s.node->fetchRow(x, y - s.bottom, n, out);
        if (!s.encoded && encode_) detail::encodeRun(*encode_, out, n);
    }
    // Part by part, from the top, each from the pixels that hold it.
    void renderInside(const Tile& tile) const override {
        const IRect& r = tile.rect;
        for (int top = r.y1; top > r.y0;) {
            const RowArrival::Segment s = segment(arrival_->height() - top);
            // Cuts the tile where blocks meet: with height 100, blocks of 64 rows and a tile over
            // rows 20 to 60, the parts are 36 to 60 from block 0 and 20 to 36 from block 1.
            const int bottom = std::max(r.y0, s.bottom);
            const Tile part = tile.sub({r.x0, bottom, r.x1, top});
            if (!s.node) {
                detail::zero(part);
            } else if (!s.encoded && encode_) {
                // Rendering s.node directly would leave out encode_, so this part goes through the
                // base class instead.
                Node::renderInside(part);
            } else {
                s.node->render(Tile{{r.x0, bottom - s.bottom, r.x1, top - s.bottom}, part.data, part.stride});
            }
            top = bottom;
        }
    }
    // The same rectangle may read as transparent later, once its block is released.
    bool cacheable() const override { return false; }
    detail::NodePtr encodedIn(const TransferCurve& curve, const PixelOpPtr& encode) const override {
        if (encode_ || curve.isLinear()) return nullptr;
        return std::make_shared<StreamedNode>(arrival_, curve, encode);
    }

private:
    RowArrival::Segment segment(int row) const {
        return arrival_->segment(row, curve_ ? &*curve_ : nullptr, encode_);
    }

    std::shared_ptr<const RowArrival> arrival_;
    std::optional<TransferCurve> curve_;
    PixelOpPtr encode_;
};

}  // namespace

Image Image::streamed(std::shared_ptr<const RowArrival> arrival, std::optional<ColorSpace> space) {
    // The size test also keeps the row clamp in segment valid, which needs a height of at least 1.
    if (!arrival || arrival->width() <= 0 || arrival->height() <= 0) return Image();
    return Image(std::make_shared<StreamedNode>(std::move(arrival)), std::move(space));
}

}  // namespace kelmo::pixel
