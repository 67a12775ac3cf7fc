#pragma once
// How one render computes a recipe, kept apart from what the recipe computes (in the
// manner of a Halide schedule). Built once per render from the recipe's graph:
//
// - A node that several consumers read (a masked blend reads the picture twice, a look
//   mixed in below full strength reads it twice, noise reduction reads its smoothed
//   picture for the luma and again for the chroma blur) is "shared": within one work
//   item it is computed once, over the union of the rectangles its consumers need, and
//   served to each from that buffer (row by row in strips: from the last row it
//   produced). Nothing outlives the work item, so no full-frame intermediate is kept.
// - A filter (a node that cannot produce rows on its own) read by nodes that stream
//   rows (colour chains, blends, crops) is kept per work item too, so those nodes run
//   row by row in planes over its pixels instead of each filling a tile of its own.
// - A colour chain that continues a shared chain is "routed": it reads the shared
//   chain's pixels and runs only its own further steps, instead of running every step
//   again from the chain's input.
// - The regions planned for a tile also measure how much padding the neighbourhood
//   filters add, which the renderer uses to size its tiles.
// - A wide filter over a small render may prepare itself for everything the render
//   needs of it before the work items (Node::preparedOver); the items then read the
//   prepared node in its place.
//
// Serving from the cache gives the same pixels as computing them again, because a
// node's pixel never depends on the rectangle it was computed in. A route gives the
// same values up to float rounding (the shared chain's colour is stored premultiplied
// in between); whether a chain is routed depends on the recipe alone, never on the
// tiles, so tiled renders agree bit for bit.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/pixel/Node.h"

namespace kelmo::pixel::detail {

class Schedule {
public:
    explicit Schedule(const Node& root);
    Schedule(const Schedule&) = delete;
    Schedule& operator=(const Schedule&) = delete;

    // Whether work items need a cache at all (some node is shared or routed).
    bool sharesWork() const { return sharing_; }
    // Pixels computed over all nodes to fill `rect` of the root: compared with the
    // rectangle's own area it tells how much the filters pad.
    double work(const IRect& rect) const;
    // The rectangle of `node` (inside its extent) that filling `rect` of the root
    // reads, empty when it reads none of it; none when `node` is not in the recipe.
    std::optional<IRect> regionOf(const Node& node, const IRect& rect) const;
    // Prepares, inputs first, every node that can prepare itself for what the render
    // of `bounds` needs of it (Node::preparedOver), spread over `parallel`; the work
    // items then read the prepared nodes in their place. True when any was.
    bool prepareNodes(const IRect& bounds, const Node::ParallelFor& parallel);

private:
    friend class TileCache;
    struct Edge {
        int to;
        std::size_t slot;
        bool sameRect;  // a route reads its shared chain over the rectangle it fills
    };
    int indexOf(const Node* node) const;
    // The rectangle of every node (inside its extent) needed to fill `rect` of the root;
    // `asked` (if given) receives the summed areas of the requests each node gets.
    void plan(const IRect& rect, std::vector<IRect>& region, std::vector<std::int64_t>* asked) const;

    std::vector<const Node*> order_;  // every consumer before its inputs; the root first
    std::unordered_map<const Node*, int> index_;
    std::vector<std::vector<Edge>> edges_;
    std::vector<int> slot_;          // per node: its cache entry, or −1 when not kept
    std::vector<NodePtr> routes_;    // per node: the chain that runs in its place, or null
    std::vector<NodePtr> prepared_;  // per node: what is read in its place, or null
    std::size_t sharedCount_ = 0;
    bool sharing_ = false;
};

// The cache of one work item. While it lives it is the current cache of its thread,
// which Node::renderInsideCached and fetchRowInsideCached consult.
class TileCache {
public:
    // Tile work items plan the regions for `tile`; strips (row by row) pass null.
    TileCache(const Schedule& schedule, const IRect* tile);
    ~TileCache();
    TileCache(const TileCache&) = delete;
    TileCache& operator=(const TileCache&) = delete;

    static TileCache* current();

    // Fill `tile` (inside the node's extent) or the run of a row from what the item
    // computed of a shared node, computing it first if need be; false when the node is
    // not shared or the request lies beyond what was planned.
    bool renderInside(const Node& node, const Tile& tile);
    // The computed pixels of a shared node when they cover `rect`, else null.
    const Tile* view(const Node& node, const IRect& rect);
    bool fetchRowInside(const Node& node, int x, int y, int n, const Planes& out);
    // The chain that runs in place of `node`, or null.
    const Node* route(const Node& node) const;
    // Whether rows of `rect` of `node` can be fetched without a tile render per row:
    // the node streams rows from inputs that do, or the item keeps its pixels.
    bool streams(const Node& node, const IRect& rect);

private:
    struct Entry {
        IRect planned;  // computed over this on first use (inside the extent)
        std::unique_ptr<Scratch> storage;
        Tile pixels;  // valid once storage is set
        std::unique_ptr<PlaneBuffer> row;
        int rowX = 0, rowY = 0, rowN = -1;
    };
    Entry* entryOf(const Node& node);
    // The node prepared in the place of `node` for the render, when it covers `rect`.
    const Node* prepared(const Node& node, const IRect& rect) const;

    const Schedule& schedule_;
    std::vector<Entry> entries_;
    TileCache* previous_;
};

}  // namespace kelmo::pixel::detail
