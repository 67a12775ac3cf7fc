/*
 * Works out which nodes of a picture's graph are worth computing once, and keeps their pixels
 * while one work item is drawn. Schedule flattens the graph into an order with consumers first,
 * reroutes colour chains over a shared chain, and gives a slot to each node worth keeping; plan
 * then carries a rectangle from the root down to the region each node must supply. A TileCache
 * takes those regions for its tile, makes itself the thread's current cache, and fills entries
 * when they are first asked for. prepareNodes, if used, must come before the caches that are to
 * read its results.
 */
#include "platform/pixel/Schedule.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

namespace {

// A shared node is kept for its consumers only while its union of requests stays
// within this many pixels (32 MB of floats) and is not mostly empty space between
// far-apart requests; otherwise each request computes its own pixels.
constexpr std::int64_t kMaxCachedPixels = std::int64_t(1) << 21;

// One per thread, so entries need no lock. Caches nest: each remembers the one it replaced.
thread_local TileCache* currentCache = nullptr;

const ColorChainNode* asChain(const Node* node) { return dynamic_cast<const ColorChainNode*>(node); }

// Nodes reachable from `root`, each with the number of edges that read it, where
// `inputs` lists a node's inputs.
template <class Inputs>
std::unordered_map<const Node*, int> readers(const Node& root, Inputs inputs) {
    // The root starts at 0 because nothing reads it. Edges are counted, not distinct readers, so a
    // node that takes the same input twice counts as two; each node is pushed only when first met,
    // so its inputs are visited once.
    std::unordered_map<const Node*, int> count{{&root, 0}};
    std::vector<const Node*> stack{&root};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        inputs(node, [&](const Node* input) {
            auto [it, added] = count.try_emplace(input, 0);
            ++it->second;
            if (added) stack.push_back(input);
        });
    }
    return count;
}

}  // namespace

// order_ and index_ hold plain pointers, so the graph under root must outlive the schedule; only
// the route nodes made here are kept alive by it.
Schedule::Schedule(const Node& root) {
    // 1. Which chains are read more than once, counting a chain that continues another
    // as a reader of that other chain.
    const auto viaPrefixes = readers(root, [](const Node* node, auto&& visit) {
        if (const ColorChainNode* chain = asChain(node); chain && chain->prefix()) return visit(chain->prefix().get());
        for (std::size_t i = 0; i < node->inputCount(); ++i)
            if (const Node* input = node->inputAt(i)) visit(input);
    });

    // 2. Routes: a chain continuing a shared chain (however many continuations back)
    // runs the steps added since over that chain's pixels.
    std::unordered_map<const Node*, NodePtr> routeOf;
    for (const auto& [node, count] : viaPrefixes) {
        const ColorChainNode* chain = asChain(node);
        if (!chain || !chain->prefix()) continue;
        std::vector<const ColorChainNode*> path{chain};
        // Walks back to the nearest shared chain and stops there. If D continues C, C continues B
        // and only B is shared, path is {D, C}, and walking it backwards gives C's steps before
        // D's, the order they must run in.
        for (const ColorChainNode* p = chain->prefix().get(); p; p = p->prefix().get()) {
            auto found = viaPrefixes.find(p);
            if (found != viaPrefixes.end() && found->second >= 2) {
                std::vector<PixelOpPtr> steps;
                for (auto it = path.rbegin(); it != path.rend(); ++it)
                    for (const PixelOpPtr& op : (*it)->tail()) appendFused(steps, op);
                // The shared chain as a pointer that keeps it alive: the prefix link of
                // the last chain on the path.
                const NodePtr shared = path.back()->prefix();
                // Takes the extent and opacity of the chain it stands for, so it can answer for
                // the same pixels.
                routeOf[chain] =
                    std::make_shared<ColorChainNode>(shared, std::move(steps), chain->extent(), chain->opaque());
                break;
            }
            path.push_back(p);
        }
    }

    // 3. The graph as rendered, in an order that puts every consumer before its inputs
    // (reversed depth-first post-order).
    auto inputsOf = [&](const Node* node, std::vector<std::pair<const Node*, Edge>>& out) {
        out.clear();
        if (auto found = routeOf.find(node); found != routeOf.end()) {
            // A routed chain has its route as its only input, asked for exactly the chain's own
            // rectangle; its ordinary inputs are left out, so they are not planned for on its
            // account.
            out.push_back({found->second.get(), Edge{0, 0, true}});
            return;
        }
        for (std::size_t i = 0; i < node->inputCount(); ++i)
            if (const Node* input = node->inputAt(i)) out.push_back({input, Edge{0, i, false}});
    };
    std::vector<const Node*> post;
    {
        std::unordered_set<const Node*> seen{&root};
        struct Frame {
            const Node* node;
            std::vector<std::pair<const Node*, Edge>> inputs;
            std::size_t next;
        };
        // An explicit stack, so the depth of the graph does not use up the thread's own.
        std::vector<Frame> stack;
        stack.push_back({&root, {}, 0});
        inputsOf(&root, stack.back().inputs);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.inputs.size()) {
                post.push_back(top.node);
                stack.pop_back();
                continue;
            }
            // next is advanced before the push below, which may move the frames and leave top
            // dangling.
            const Node* input = top.inputs[top.next++].first;
            if (!seen.insert(input).second) continue;
            stack.push_back({input, {}, 0});
            inputsOf(input, stack.back().inputs);
        }
    }
    // If the root reads A and B, and both read S, post is S, A, B, root and the order becomes
    // root, B, A, S. The root is at index 0, where plan starts.
    order_.assign(post.rbegin(), post.rend());
    for (std::size_t i = 0; i < order_.size(); ++i) index_[order_[i]] = int(i);

    edges_.resize(order_.size());
    routes_.resize(order_.size());
    // Counted afresh, since routes change who reads what: these are the reads that happen when
    // rendering.
    std::vector<int> readCount(order_.size(), 0);
    std::vector<std::pair<const Node*, Edge>> inputs;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        inputsOf(order_[i], inputs);
        for (auto& [input, edge] : inputs) {
            edge.to = index_.at(input);
            edges_[i].push_back(edge);
            ++readCount[std::size_t(edge.to)];
        }
        // routeOf can also hold chains that rendering no longer reaches; only those in order_ get
        // a route.
        if (auto found = routeOf.find(order_[i]); found != routeOf.end()) {
            routes_[i] = found->second;
            sharing_ = true;
        }
    }
    // Kept per work item: nodes read more than once, and filters read by nodes that
    // stream rows.
    std::vector<char> readByStreaming(order_.size(), 0);
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (order_[i]->streamsRows())
            for (const Edge& e : edges_[i]) readByStreaming[std::size_t(e.to)] = 1;
    slot_.assign(order_.size(), -1);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const Node* node = order_[i];
        if (!node->cacheable()) continue;
        // Such a filter gets a slot even with a single reader: the rows above it would otherwise
        // ask it for one row at a time.
        const bool filterUnderRows = readByStreaming[i] && !node->rowCapable() && !node->streamsRows();
        if (readCount[i] >= 2 || filterUnderRows) {
            // Slots are numbered without gaps from 0, so they index TileCache's entries directly;
            // -1 means not kept.
            slot_[i] = int(sharedCount_++);
            sharing_ = true;
        }
    }
}

int Schedule::indexOf(const Node* node) const {
    const auto found = index_.find(node);
    return found == index_.end() ? -1 : found->second;
}

// One pass is enough: every consumer comes before its inputs, so region[i] has all its requests by
// the time it is reached. The region is the box around the requests, clipped to the node's extent,
// while asked adds up their areas and counts overlaps again.
void Schedule::plan(const IRect& rect, std::vector<IRect>& region, std::vector<std::int64_t>* asked) const {
    region.assign(order_.size(), IRect{});
    if (asked) asked->assign(order_.size(), 0);
    if (order_.empty()) return;
    region[0] = rect;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const IRect inside = region[i].intersect(order_[i]->extent());
        region[i] = inside;
        // A node that supplies nothing asks nothing of its inputs.
        if (inside.empty()) continue;
        for (const Edge& e : edges_[i]) {
            const IRect r = e.sameRect ? inside : order_[i]->inputRegion(e.slot, inside);
            const auto to = std::size_t(e.to);
            region[to] = region[to].unite(r);
            if (asked) (*asked)[to] += r.area();
        }
    }
}

// An estimate in pixels: each node's region counts once however many read it, and a costly node
// weighs no more than a cheap one.
double Schedule::work(const IRect& rect) const {
    std::vector<IRect> region;
    plan(rect, region, nullptr);
    double sum = 0;
    for (const IRect& r : region) sum += double(r.area());
    return sum;
}

// No value means the node is not in the rendered graph; an empty rectangle means it is, but rect
// needs none of its pixels.
std::optional<IRect> Schedule::regionOf(const Node& node, const IRect& rect) const {
    const int index = indexOf(&node);
    if (index < 0) return std::nullopt;
    std::vector<IRect> region;
    plan(rect, region, nullptr);
    return region[std::size_t(index)];
}

// Changes prepared_ and sharing_ without a lock, so it must finish before other threads draw with
// this schedule. A node that returns null here is simply computed in the usual way.
bool Schedule::prepareNodes(const IRect& bounds, const Node::ParallelFor& parallel) {
    std::vector<IRect> region;
    plan(bounds, region, nullptr);
    bool any = false;
    prepared_.resize(order_.size());
    // Inputs before the nodes that read them, so that a node preparing itself reads
    // those below it that were.
    for (std::size_t i = order_.size(); i-- > 0;) {
        if (region[i].empty()) continue;
        prepared_[i] = order_[i]->preparedOver(region[i], parallel);
        if (prepared_[i]) any = sharing_ = true;
    }
    return any;
}

// ---- The cache of one work item -------------------------------------------------------

TileCache::TileCache(const Schedule& schedule, const IRect* tile)
    : schedule_(schedule), entries_(schedule.sharedCount_), previous_(currentCache) {
    // Without a tile no regions are planned, and entries serve only to keep the last row fetched.
    if (tile && schedule.sharedCount_ > 0) {
        std::vector<IRect> region;
        std::vector<std::int64_t> asked;
        schedule.plan(*tile, region, &asked);
        for (std::size_t i = 0; i < region.size(); ++i) {
            const int slot = schedule.slot_[i];
            if (slot < 0) continue;
            const std::int64_t area = region[i].area();
            // Two requests of 100 x 100 at the ends of a 1000 x 100 box ask for 20,000 pixels but
            // span 100,000, over twice as many, so the node is not planned. Its region stays empty
            // and view then turns requests down.
            if (area <= kMaxCachedPixels && area <= 2 * asked[i]) entries_[std::size_t(slot)].planned = region[i];
        }
    }
    currentCache = this;
}

// Caches must be destroyed on the thread that made them, the newest first, or the wrong one
// becomes current.
TileCache::~TileCache() { currentCache = previous_; }

TileCache* TileCache::current() { return currentCache; }

TileCache::Entry* TileCache::entryOf(const Node& node) {
    const int i = schedule_.indexOf(&node);
    if (i < 0) return nullptr;
    const int slot = schedule_.slot_[std::size_t(i)];
    return slot < 0 ? nullptr : &entries_[std::size_t(slot)];
}

// Returned only if it covers the whole rectangle; a partial overlap counts as not prepared.
const Node* TileCache::prepared(const Node& node, const IRect& rect) const {
    if (schedule_.prepared_.empty()) return nullptr;
    const int i = schedule_.indexOf(&node);
    if (i < 0) return nullptr;
    const Node* p = schedule_.prepared_[std::size_t(i)].get();
    return p && p->extent().contains(rect) ? p : nullptr;
}

// The first request inside the planned region renders all of that region, and later ones read from
// it. Null tells the caller to get the pixels another way.
const Tile* TileCache::view(const Node& node, const IRect& rect) {
    // A prepared node is read through its rows, not kept.
    if (prepared(node, rect)) return nullptr;
    Entry* e = entryOf(node);
    if (!e) return nullptr;
    if (!e->storage) {
        if (!e->planned.contains(rect)) return nullptr;
        // Four floats a pixel: a planned 256 x 256 region takes 1 MB.
        e->storage = std::make_unique<Scratch>(4 * std::size_t(e->planned.area()));
        e->pixels = e->storage->tile(e->planned);
        // Calls the node's own method, not this cache's renderInside, which would ask view for the
        // same entry again.
        node.renderInside(e->pixels);
    }
    return e->pixels.rect.contains(rect) ? &e->pixels : nullptr;
}

// Returns false when nothing is kept for this rectangle, and the caller must then render the node
// itself.
bool TileCache::renderInside(const Node& node, const Tile& tile) {
    if (const Node* p = prepared(node, tile.rect)) {
        p->renderInside(tile);
        return true;
    }
    const Tile* pixels = view(node, tile.rect);
    if (!pixels) return false;
    // Copied row by row, since the kept region may be wider than the tile.
    const std::size_t bytes = sizeof(float) * 4 * std::size_t(tile.rect.width());
    for (int y = tile.rect.y0; y < tile.rect.y1; ++y)
        std::memcpy(tile.at(tile.rect.x0, y), pixels->at(tile.rect.x0, y), bytes);
    return true;
}

// Tries the prepared node, then the kept tile, then the last row fetched. The last helps a shared
// node too large to keep: when two consumers ask for the same row in turn, the second gets a copy.
bool TileCache::fetchRowInside(const Node& node, int x, int y, int n, const Planes& out) {
    if (const Node* p = prepared(node, {x, y, x + n, y + 1})) {
        p->fetchRowInside(x, y, n, out);
        return true;
    }
    Entry* e = entryOf(node);
    if (!e) return false;
    const auto count = std::size_t(n);
    if (const Tile* pixels = view(node, {x, y, x + n, y + 1})) {
        kernels::deinterleave(pixels->at(x, y), count, out.r, out.g, out.b, out.a);
        return true;
    }
    if (!e->row) e->row = std::make_unique<PlaneBuffer>();
    const Planes p = e->row->planes();
    if (e->rowN != n || e->rowX != x || e->rowY != y) {
        // Marks the buffer as holding no row while it is overwritten, so a fetch that throws
        // cannot leave half a row under the old position.
        e->rowN = -1;
        node.fetchRowInside(x, y, n, p);
        e->rowX = x, e->rowY = y, e->rowN = n;
    }
    const std::size_t bytes = sizeof(float) * count;
    std::memcpy(out.r, p.r, bytes);
    std::memcpy(out.g, p.g, bytes);
    std::memcpy(out.b, p.b, bytes);
    std::memcpy(out.a, p.a, bytes);
    return true;
}

// Tells whether rect can be drawn row by row all the way down. A node that cannot give rows itself
// still passes if its pixels are prepared or kept, or if it streams and each of its inputs passes
// for the region it needs.
bool TileCache::streams(const Node& node, const IRect& rect) {
    const IRect inside = rect.intersect(node.extent());
    if (inside.empty() || node.rowCapable()) return true;
    const int i = schedule_.indexOf(&node);
    if (i < 0) return false;
    // Asking can do real work: view renders the planned region if it is not there yet. The pixels
    // stay in the entry, so they are reused even if the answer turns out to be false.
    if (prepared(node, inside) || (schedule_.slot_[std::size_t(i)] >= 0 && view(node, inside))) return true;
    if (!node.streamsRows()) return false;
    for (const Schedule::Edge& e : schedule_.edges_[std::size_t(i)]) {
        const Node& input = *schedule_.order_[std::size_t(e.to)];
        if (!streams(input, e.sameRect ? inside : node.inputRegion(e.slot, inside))) return false;
    }
    return true;
}

// The result belongs to the schedule and lasts as long as it does; null means the node runs as it
// is.
const Node* TileCache::route(const Node& node) const {
    const int i = schedule_.indexOf(&node);
    return i < 0 ? nullptr : schedule_.routes_[std::size_t(i)].get();
}

}  // namespace kelmo::pixel::detail
