#pragma once
// The recipe behind an Image: an immutable graph of nodes, each of which can fill any
// rectangle of picture space with premultiplied float RGBA. Nodes that can produce one
// row on its own (sources, colour chains over them, crops, offsets, blends of such)
// are "row-capable": a whole chain of them streams from the source buffer to the
// output buffer a few hundred pixels at a time, with no intermediate picture.
// Everything else (blurs, resampling) works on tiles and asks its input for the
// padded rectangle it needs.
//
// Nodes describe what they read (inputAt, inputRegion) so that the renderer can plan
// each work item (Schedule.h): a node that several consumers read is computed once per
// item, over the union of what they need, and served to each from memory.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/pixel/Geometry.h"

namespace kelmo::pixel {
struct TransferCurve;
class PixelOp;
}  // namespace kelmo::pixel

namespace kelmo::pixel::detail {

// Pixels per row run: four planes of this many floats fit the first-level cache.
constexpr int kChunk = 512;

// Rows a prepared node (Node::preparedOver) computes together: strips over one start
// and end on multiples of it.
constexpr int kPreparedRows = 8;

// Premultiplied RGBA floats; rows ascend in y (the first row is rect.y0).
struct Tile {
    IRect rect;
    float* data = nullptr;
    std::ptrdiff_t stride = 0;  // floats from one row to the next

    float* at(int x, int y) const { return data + (y - rect.y0) * stride + 4 * std::ptrdiff_t(x - rect.x0); }
    Tile sub(const IRect& r) const { return {r, at(r.x0, r.y0), stride}; }
};

// One run of a row in planar form, each plane at least kChunk floats.
struct Planes {
    float* r;
    float* g;
    float* b;
    float* a;
    Planes offset(int by) const { return {r + by, g + by, b + by, a + by}; }
};

// kChunk floats ×4 on the stack, aligned for vector loads.
struct PlaneBuffer {
    alignas(64) float v[4 * kChunk];
    Planes planes() { return {v, v + kChunk, v + 2 * kChunk, v + 3 * kChunk}; }
};

class Scratch;

// Where a walk over rows (the renderer's) fetches its next run, relative to the run it
// fetches now: the same row further on, or the start of the next row. A source works
// out from it the bytes it will read next (kernels::readAhead). The walk sets it for
// its thread before each fetch; n is 0 outside a walk and after its last run.
struct RunAhead {
    int dx = 0, dy = 0, n = 0;
};
RunAhead& runAhead();

class Node {
public:
    Node(const IRect& extent, bool opaque) : extent_(extent), opaque_(opaque) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const IRect& extent() const { return extent_; }
    // Alpha is 1 at every pixel of the extent.
    bool opaque() const { return opaque_; }
    virtual bool rowCapable() const { return false; }
    // Input pixels read per output pixel, roughly: lets the renderer size its tiles so
    // that a strong downscale does not pull a huge region into one tile.
    virtual double footprint() const { return 1; }

    // Fills the whole tile; pixels outside the extent are 0.
    void render(const Tile& tile) const;
    // Pixels x..x+n−1 of row y (n ≤ kChunk); 0 outside the extent.
    void fetchRow(int x, int y, int n, const Planes& out) const;
    // The pixels of `rect` as render() would fill them, for reading only: straight from
    // the work item's cache when it holds them, else rendered into `storage`.
    Tile read(const IRect& rect, std::optional<Scratch>& storage) const;
    // renderInside and fetchRowInside through the current work item's cache: what the
    // item already computed of a shared node is copied instead of computed again.
    // Nodes reading their inputs call these (or render and fetchRow).
    void renderInsideCached(const Tile& tile) const;
    void fetchRowInsideCached(int x, int y, int n, const Planes& out) const;

    // The same with the rectangle known to lie inside the extent. A pixel's value must
    // not depend on the rectangle it is computed in (tiles would show seams, and the
    // cache relies on it).
    virtual void renderInside(const Tile& tile) const;
    virtual void fetchRowInside(int x, int y, int n, const Planes& out) const;

    // The inputs this node reads, for the renderer's plan. A node that lists none is a
    // leaf to the plan: whatever it reads is computed as it asks.
    virtual std::size_t inputCount() const { return 0; }
    virtual const Node* inputAt(std::size_t index) const {
        (void)index;
        return nullptr;
    }
    // A rectangle covering every pixel of input `index` that filling `rect` (which lies
    // inside the extent) asks for, through render, renderInside or fetchRow.
    virtual IRect inputRegion(std::size_t index, const IRect& rect) const {
        (void)index;
        return rect;
    }
    // This node's pixels with their colour encoded by `curve` (the step `encode`):
    // straight colour encoded, alpha kept, stored premultiplied as always. Null unless
    // the node can give them for less than running the step after it (a source that
    // decodes that very curve through its table reads its codes as they are).
    virtual std::shared_ptr<const Node> encodedIn(const TransferCurve& curve,
                                                  const std::shared_ptr<const PixelOp>& encode) const {
        (void)curve;
        (void)encode;
        return nullptr;
    }
    // Runs body(i) for every i below the count on the renderer's threads and returns
    // when all are done.
    using ParallelFor = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;
    // A wide filter over a small render pays its reach at the edge of every tile; it
    // may instead do the part of its work that reaches far once for the whole `region`
    // (inside the extent) the render needs of it, spread over `parallel`, and return a
    // row-capable node that gives its pixels over that region from there (the same
    // pixels renderInside gives). Null: render tile by tile as usual. The renderer
    // asks before its work items, which then read the returned node.
    virtual std::shared_ptr<const Node> preparedOver(const IRect& region, const ParallelFor& parallel) const {
        (void)region;
        (void)parallel;
        return nullptr;
    }
    // Whether keeping the node's pixels for a second consumer beats computing them
    // again (not for sources and generators, which cost less than the copy).
    virtual bool cacheable() const { return true; }
    // Whether fetchRowInside reads nothing but rows of the inputs (within their
    // inputRegion), so that rows stream whenever the inputs' rows do: per-pixel steps,
    // blends, crops and offsets. In a tiled render the renderer keeps the tile of each
    // filter below such nodes, so whole chains of them run row by row in planes.
    virtual bool streamsRows() const { return false; }
    // Whether rows of `rect` can be fetched here without rendering a tile for each:
    // always for row-capable nodes, else when the work item keeps what is needed.
    bool streams(const IRect& rect) const;

private:
    IRect extent_;
    bool opaque_;
};

using NodePtr = std::shared_ptr<const Node>;

// Runs a transfer encoding over planes of premultiplied colour as a chain would: on
// straight colour, alpha kept (for nodes that take over a chain's first step,
// Node::encodedIn).
void encodeRun(const PixelOp& encode, const Planes& p, int n);

void zero(const Tile& tile);
void zero(const Planes& p, int n);

// Temporary floats from a per-thread pool, so tiles do not allocate (and fault in
// fresh pages) on every render.
class Scratch {
public:
    explicit Scratch(std::size_t floats);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    float* data() const { return data_; }
    Tile tile(const IRect& r) const { return {r, data_, 4 * std::ptrdiff_t(r.width())}; }

private:
    float* data_;
    std::size_t capacity_;
};

}  // namespace kelmo::pixel::detail
