/*
 * Puts a node's pixels into a caller's tile or planes, with zeros outside its extent, and pools
 * the temporary memory this takes. The public calls clip to the extent first, then pass the inside
 * part through the thread's current TileCache, and fall to the virtual renderInside or
 * fetchRowInside when there is no cache or it declines. Those two defaults are built on each
 * other, so a subclass has to override at least one or the calls recurse without end. Scratch
 * blocks come from and return to a pool private to the thread, so no locking is needed.
 */
#include "platform/pixel/Node.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Schedule.h"

namespace kelmo::pixel::detail {

void zero(const Tile& t) {
    if (t.rect.empty()) return;
    const std::size_t bytes = sizeof(float) * 4 * std::size_t(t.rect.width());
    // Row by row, since the stride may be wider than the rectangle and the floats between rows
    // belong to someone else.
    for (int y = t.rect.y0; y < t.rect.y1; ++y) std::memset(t.at(t.rect.x0, y), 0, bytes);
}

void zero(const Planes& p, int n) {
    if (n <= 0) return;
    const std::size_t bytes = sizeof(float) * std::size_t(n);
    std::memset(p.r, 0, bytes);
    std::memset(p.g, 0, bytes);
    std::memset(p.b, 0, bytes);
    std::memset(p.a, 0, bytes);
}

void Node::render(const Tile& tile) const {
    const IRect inside = tile.rect.intersect(extent_);
    if (inside.empty()) return zero(tile);
    if (inside != tile.rect) {
        // Zero the frame around the part that lies inside the extent.
        zero(tile.sub({tile.rect.x0, tile.rect.y0, tile.rect.x1, inside.y0}));
        // The bands above and below take the full width and the side strips only the inside rows,
        // so no pixel is cleared twice; empty strips return at once.
        zero(tile.sub({tile.rect.x0, inside.y1, tile.rect.x1, tile.rect.y1}));
        zero(tile.sub({tile.rect.x0, inside.y0, inside.x0, inside.y1}));
        zero(tile.sub({inside.x1, inside.y0, tile.rect.x1, inside.y1}));
    }
    renderInsideCached(tile.sub(inside));
}

RunAhead& runAhead() {
    thread_local RunAhead ahead;
    return ahead;
}

void Node::fetchRow(int x, int y, int n, const Planes& out) const {
    if (y < extent_.y0 || y >= extent_.y1) return zero(out, n);
    const int x0 = std::max(x, extent_.x0), x1 = std::min(x + n, extent_.x1);
    if (x1 <= x0) return zero(out, n);
    // For an extent of columns 0 to 99, x = -4 and n = 10 give x0 = 0 and x1 = 6: four zeros in
    // front, none behind, and six pixels fetched to offset 4.
    zero(out, x0 - x);
    zero(out.offset(x1 - x), x + n - x1);
    fetchRowInsideCached(x0, y, x1 - x0, out.offset(x0 - x));
}

bool Node::streams(const IRect& rect) const {
    if (rowCapable()) return true;
    TileCache* cache = TileCache::current();
    return cache && cache->streams(*this, rect);
}

Tile Node::read(const IRect& rect, std::optional<Scratch>& storage) const {
    if (TileCache* cache = TileCache::current())
        if (const Tile* pixels = cache->view(*this, rect)) return pixels->sub(rect);
    // Replaces whatever `storage` held, so a tile from an earlier read into the same storage is no
    // longer valid. On a cache hit it stays untouched.
    storage.emplace(4 * std::size_t(rect.area()));
    const Tile tile = storage->tile(rect);
    render(tile);
    return tile;
}

void Node::renderInsideCached(const Tile& tile) const {
    TileCache* cache = TileCache::current();
    if (!cache || !cache->renderInside(*this, tile)) renderInside(tile);
}

void Node::fetchRowInsideCached(int x, int y, int n, const Planes& out) const {
    TileCache* cache = TileCache::current();
    if (!cache || !cache->fetchRowInside(*this, x, y, n, out)) fetchRowInside(x, y, n, out);
}

void Node::renderInside(const Tile& tile) const {
    // Row-capable nodes render tiles row by row.
    PlaneBuffer buffer;
    const Planes p = buffer.planes();
    for (int y = tile.rect.y0; y < tile.rect.y1; ++y) {
        // The buffer holds kChunk pixels per plane, so a row 1200 wide goes in runs of 512, 512
        // and 176.
        for (int x = tile.rect.x0; x < tile.rect.x1; x += kChunk) {
            const int n = std::min(kChunk, tile.rect.x1 - x);
            fetchRowInside(x, y, n, p);
            kernels::interleave(p.r, p.g, p.b, p.a, std::size_t(n), tile.at(x, y));
        }
    }
}

void Node::fetchRowInside(int x, int y, int n, const Planes& out) const {
    // Only row-capable nodes are asked for rows; for the others, go through a tile.
    Scratch s(4 * std::size_t(n));
    const Tile t{{x, y, x + n, y + 1}, s.data(), 4 * std::ptrdiff_t(n)};
    renderInsideCached(t);
    kernels::deinterleave(t.data, std::size_t(n), out.r, out.g, out.b, out.a);
}

namespace {

struct Block {
    float* data;
    std::size_t capacity;
};

// Keeps at most this many bytes of free blocks per thread.
constexpr std::size_t kKeptBytes = std::size_t(192) << 20;

struct Pool {
    std::vector<Block> free;
    // Bytes held by the blocks in `free`; it has to change with every block added or taken.
    std::size_t keptBytes = 0;
    ~Pool() {
        for (Block& b : free) std::free(b.data);
    }
};

thread_local Pool pool;

}  // namespace

Scratch::Scratch(std::size_t floats) {
    floats = std::max<std::size_t>(floats, 16);
    std::size_t best = pool.free.size();
    // Best fit: the smallest free block that is large enough; `best` equal to the list's size
    // means none was found. A reused block still holds its old contents.
    for (std::size_t i = 0; i < pool.free.size(); ++i)
        if (pool.free[i].capacity >= floats && (best == pool.free.size() || pool.free[i].capacity < pool.free[best].capacity))
            best = i;
    if (best < pool.free.size()) {
        data_ = pool.free[best].data;
        capacity_ = pool.free[best].capacity;
        pool.keptBytes -= capacity_ * sizeof(float);
        pool.free.erase(pool.free.begin() + std::ptrdiff_t(best));
        return;
    }
    // Rounds up to whole groups of 16 floats (17 becomes 32), because aligned_alloc wants a size
    // that is a multiple of the 64-byte alignment.
    capacity_ = (floats + 15) & ~std::size_t(15);
    data_ = static_cast<float*>(std::aligned_alloc(64, capacity_ * sizeof(float)));
    if (!data_) throw std::bad_alloc();
}

Scratch::~Scratch() {
    const std::size_t bytes = capacity_ * sizeof(float);
    if (pool.keptBytes + bytes > kKeptBytes) {
        // Drop the largest kept blocks first to make room, or this one if it is huge.
        if (bytes > kKeptBytes / 2) {
            std::free(data_);
            return;
        }
        // Ends with room for this block, which is at most half the limit: with 150 MiB kept and 60
        // MiB coming back, blocks go until 132 MiB or less remain.
        while (!pool.free.empty() && pool.keptBytes + bytes > kKeptBytes) {
            std::size_t largest = 0;
            for (std::size_t i = 1; i < pool.free.size(); ++i)
                if (pool.free[i].capacity > pool.free[largest].capacity) largest = i;
            pool.keptBytes -= pool.free[largest].capacity * sizeof(float);
            std::free(pool.free[largest].data);
            pool.free.erase(pool.free.begin() + std::ptrdiff_t(largest));
        }
    }
    pool.free.push_back({data_, capacity_});
    pool.keptBytes += bytes;
}

}  // namespace kelmo::pixel::detail
