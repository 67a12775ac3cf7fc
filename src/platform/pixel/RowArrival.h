#pragma once
// A picture whose rows arrive from the top down while it is being drawn: a producer
// (a decoder on a thread of its own) hands over the picture, then says how many rows
// from the top are final; drawing any part of the streamed image waits until the
// rows it reads have arrived. So a picture can be encoded strip by strip while it is
// still being decoded.
//
//   auto arrival = std::make_shared<RowArrival>(width, height);
//   Image streamed = Image::streamed(arrival, ColorSpace::sRGB());
//   // producer thread: arrival->begin(picture); arrival->arrived(64); ... arrival->end();
//
// A producer that writes rows itself can keep them in the arrival's own memory
// instead (beginRows, rowMemory): rows are held in blocks of kBlockRows rows, each
// allocated when the producer first writes into it. A drawer that goes down the
// picture once says which rows it is done with (release); their blocks are freed,
// and from then on the producer is held back (in rowMemory) while it is more than
// the drawer's window ahead of them, unless a drawer waits for rows it has not yet
// written. So the whole picture never needs to be in memory at once.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"

namespace kelmo::pixel {

class RowArrival {
public:
    static constexpr int kBlockRows = 64;

    RowArrival(int width, int height) : width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // The picture the rows belong to (its extent (0, 0, width, height)), before any row.
    void begin(Image picture);
    // Instead of begin: rows of `format` pixels with straight alpha, encoded in `space`
    // (as Image::fromBuffer reads them), that the producer writes into rowMemory.
    void beginRows(PixelFormat format, std::optional<ColorSpace> space);
    // The memory of row `row` (0 is the top) for the producer to fill before arrived()
    // covers it: width pixels of the beginRows format. Waits while the producer is too
    // far ahead (see above). Null after begin, before beginRows, or without memory.
    std::byte* rowMemory(int row);
    // The top `rows` rows are final; fewer than before changes nothing.
    void arrived(int rows);
    // Nothing more will come: every row counts as arrived, and a picture never begun
    // draws as transparent black (so do rows the producer never wrote).
    void end();

    // The drawer will not read the top `rows` rows again, and the producer is to stay
    // at most `ahead` rows past them. After beginRows their blocks are freed: rows
    // released before they were written are written nowhere, and released rows draw
    // as transparent black. Fewer rows than before changes nothing.
    void release(int rows, int ahead);

    // The pixels that hold row `row` (0 is the top), once that row has arrived: a node
    // whose extent is (0, 0, width, its row count), its bottom edge at picture row
    // `bottom` (picture space, y up); null where nothing is held (drawn as transparent
    // black). With `curve` given, the node gives its colour encoded in that curve where
    // the pixels can (`encoded` true), else its linear colour.
    struct Segment {
        std::shared_ptr<const detail::Node> node;
        int bottom = 0;
        int rows = 0;
        bool encoded = false;
    };
    Segment segment(int row, const TransferCurve* curve = nullptr, const PixelOpPtr& encode = nullptr) const;

private:
    struct Block {
        std::shared_ptr<const detail::Node> node;
        std::byte* pixels = nullptr;  // after beginRows: the block's first row, kept by `node`
        // The node giving encoded colour, per curve asked for (null: it cannot).
        mutable std::vector<std::pair<TransferCurve, std::shared_ptr<const detail::Node>>> encoded;
    };
    int blockRows(std::size_t index) const;
    // Frees the blocks of released rows the producer is done with.
    void freeReleased();
    Segment segmentOf(std::size_t index, const TransferCurve* curve, const PixelOpPtr& encode) const;

    int width_, height_;
    mutable std::mutex lock_;
    // Drawers wait for rows on the one, a producer held back for its window on the other.
    mutable std::condition_variable rowsChanged_;
    mutable std::condition_variable producerFree_;
    bool begun_ = false;
    bool inRows_ = false;
    int rows_ = 0;
    // One block holding the whole picture after begin, one per kBlockRows rows after
    // beginRows.
    std::vector<Block> blocks_;
    PixelFormat format_ = PixelFormat::RGBA8;
    std::optional<ColorSpace> space_;
    std::size_t rowBytes_ = 0;
    std::unique_ptr<std::byte[]> discard_;  // where released rows are written
    int released_ = 0;
    int ahead_ = 0;
    bool releasing_ = false;
    mutable int drawersWaiting_ = 0;
    bool producerWaiting_ = false;
};

}  // namespace kelmo::pixel
