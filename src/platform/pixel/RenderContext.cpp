#include "platform/pixel/RenderContext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"
#include "platform/pixel/Schedule.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace kelmo::pixel {

using namespace detail;

namespace {

// Subnormal floats are flushed to zero while a render task runs: the tails of blur
// kernels and the darkest shadows would otherwise take the slow path of the FPU.
class FlushSubnormals {
public:
    FlushSubnormals() {
#if defined(__SSE__)
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | 0x8040);  // flush-to-zero, denormals-are-zero
#endif
    }
    ~FlushSubnormals() {
#if defined(__SSE__)
        _mm_setcsr(saved_);
#endif
    }

private:
    unsigned saved_ = 0;
};

// Writes one run of planar pixels (premultiplied) into the output format.
void storeRun(const Planes& p, int n, PixelFormat format, std::byte* dst) {
    const auto count = std::size_t(n);
    switch (format) {
    case PixelFormat::RGBAf:
        // Output rows are written once and not read back here: streaming stores save
        // the cache-line reads a plain store would cost.
        if (reinterpret_cast<std::uintptr_t>(dst) % 16 == 0)
            kernels::interleaveStreaming(p.r, p.g, p.b, p.a, count, reinterpret_cast<float*>(dst));
        else
            kernels::interleave(p.r, p.g, p.b, p.a, count, reinterpret_cast<float*>(dst));
        break;
    case PixelFormat::RGBAh: kernels::storeHalf(p.r, p.g, p.b, p.a, count, reinterpret_cast<std::uint16_t*>(dst)); break;
    case PixelFormat::RGBA16: kernels::store16(p.r, p.g, p.b, p.a, count, reinterpret_cast<std::uint16_t*>(dst)); break;
    default: kernels::store8(p.r, p.g, p.b, p.a, count, reinterpret_cast<std::uint8_t*>(dst)); break;
    }
}

void storeInterleaved(const float* rgba, int n, PixelFormat format, std::byte* dst) {
    const auto count = std::size_t(n);
    switch (format) {
    case PixelFormat::RGBAf: std::memcpy(dst, rgba, 16 * count); break;
    case PixelFormat::RGBAh: kernels::storeHalf(rgba, count, reinterpret_cast<std::uint16_t*>(dst)); break;
    case PixelFormat::RGBA16: kernels::store16(rgba, count, reinterpret_cast<std::uint16_t*>(dst)); break;
    default: kernels::store8(rgba, count, reinterpret_cast<std::uint8_t*>(dst)); break;
    }
}

// A source already in the output's layout is copied row by row.
bool copiesDirectly(const Node& root, PixelFormat format) {
    auto* source = dynamic_cast<const SourceNode*>(&root);
    if (!source) return false;
    const auto& l = source->layout();
    return !l.premultiplyAtLoad && l.format == format && (format == PixelFormat::RGBAf || format == PixelFormat::RGBAh);
}

// Renders up to this size let wide filters prepare themselves for the whole render
// (Node::preparedOver): past it their buffers cost more memory than the tiles'
// padding costs time.
constexpr std::int64_t kPreparedRenderPixels = std::int64_t(1) << 21;

// A tile of `side` in the middle of the bounds.
IRect middleTile(const IRect& b, int side) {
    const int cx = b.x0 + b.width() / 2, cy = b.y0 + b.height() / 2;
    return IRect{cx - side / 2, cy - side / 2, cx - side / 2 + side, cy - side / 2 + side}.intersect(b);
}

// The time a render takes with tiles of `side`, in pixels computed by the busiest
// thread: tiles go to whichever thread is free first, as the pool hands them out.
double makespan(const Schedule& schedule, const IRect& b, unsigned threads, int side) {
    std::vector<double> load(threads, 0.0);
    for (int y = b.y0; y < b.y1; y += side)
        for (int x = b.x0; x < b.x1; x += side) {
            const IRect r{x, y, std::min(b.x1, x + side), std::min(b.y1, y + side)};
            *std::min_element(load.begin(), load.end()) += schedule.work(r);
        }
    return *std::max_element(load.begin(), load.end());
}

// A small render split four tiles per thread pads every tile with the filters'
// reach: a wide filter then computes far more than the picture's pixels. Fewer,
// larger tiles (up to the cache's 256 pixels) win when their padding saves more than
// the coarser spread over the threads costs; sides that divide the bounds evenly
// are tried, and the smaller side is kept unless a larger one is clearly faster.
int balancedSide(const Schedule& schedule, const IRect& b, unsigned threads, int side) {
    // Recipes that pad little are left as they are, without planning every tile.
    const IRect middle = middleTile(b, side);
    if (schedule.work(middle) / double(middle.area()) < 1.25 * schedule.work(b) / double(b.area())) return side;
    std::vector<int> sides{side};
    for (int k = 1; k <= 16; ++k)
        for (int length : {b.width(), b.height()}) {
            const int s = (length + k - 1) / k;
            if (s > side && s <= 256) sides.push_back(s);
        }
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    int best = side;
    double bestTime = makespan(schedule, b, threads, side);
    for (int s : sides) {
        if (s == side) continue;
        const double t = makespan(schedule, b, threads, s);
        if (t < 0.95 * bestTime) {
            best = s;
            bestTime = t;
        }
    }
    return best;
}

// The side of the square tiles. Tiles of 128 pixels keep a tile and its padding
// inside the second-level cache; smaller when the recipe reads many input pixels per
// output pixel, so that a strong downscale does not pull a huge region into one
// tile. Wide neighbourhood filters get larger tiles, up to the point where their
// padding costs little more than at the largest size (beyond 256 pixels the kept
// stages of a tile leave the cache, which costs more than the padding saves); and
// every thread gets several.
int tileSide(const Schedule& schedule, const Node& root, const IRect& b, unsigned threads) {
    const double footprint = std::max(1.0, root.footprint());
    int side = int(std::clamp(128.0 / std::sqrt(footprint), 32.0, 128.0));
    const double perThread = std::sqrt(double(b.area()) / (4.0 * threads));
    const int most = std::max(16, int(std::ceil(perThread)));
    if (footprint <= 1 && most > side) {
        static constexpr int kSides[] = {128, 160, 192, 256};
        // Work per output pixel of a tile of each size, in the middle of the bounds.
        auto overhead = [&](int s) {
            const IRect r = middleTile(b, s);
            return schedule.work(r) / double(std::max<std::int64_t>(1, r.area()));
        };
        int largest = side;
        for (int s : kSides)
            if (s <= most) largest = s;
        const double best = overhead(largest);
        for (int s : kSides) {
            if (s > largest) break;
            if (overhead(s) <= 1.1 * best) {
                side = s;
                break;
            }
        }
    }
    side = std::max(16, std::min(side, most));
    if (footprint <= 1 && most < 256) side = balancedSide(schedule, b, threads, side);
    return side;
}

// Encoding into the output space joins the picture's own colour chain. Integer
// outputs take the float-precision curve, which is exact at their resolution.
Image encodedForOutput(const Image& image, PixelFormat format, const ColorSpace& space) {
    if (space.isWorkingSpace()) return image;
    std::vector<PixelOpPtr> steps;
    if (!space.hasWorkingPrimaries()) steps.push_back(ops::linearMatrix(space.fromWorking()));
    const bool precise = format == PixelFormat::RGBAf || format == PixelFormat::RGBAh;
    if (!space.transfer().isLinear()) steps.push_back(ops::transferEncode(space.transfer(), precise));
    return image.applying(steps);
}

// Rows of `r` of a recipe that streams, run by run, each stored in the output format
// at dst(y) (the row's pixel r.x0). Before each fetch the walk says where the next one
// lies, so that sources can have its bytes asked for while this run is worked on.
template <typename RowDst>
void walkRuns(const Node& root, const IRect& r, PixelFormat format, const RowDst& dst) {
    const std::size_t pixelBytes = bytesPerPixel(format);
    PlaneBuffer buffer;
    const Planes p = buffer.planes();
    RunAhead& ahead = runAhead();
    // Runs of equal length (whole blocks of eight pixels), so that no short run at the
    // end of a row has too little work to hide the next run's reads behind.
    const int runs = (r.width() + kChunk - 1) / kChunk;
    const int length = std::min(kChunk, ((r.width() + runs - 1) / runs + 7) / 8 * 8);
    for (int y = r.y0; y < r.y1; ++y) {
        std::byte* row = dst(y);
        for (int x = r.x0; x < r.x1; x += length) {
            const int n = std::min(length, r.x1 - x);
            if (x + n < r.x1)
                ahead = {n, 0, std::min(length, r.x1 - x - n)};
            else
                ahead = {r.x0 - x, 1, y + 1 < r.y1 ? std::min(length, r.width()) : 0};
            root.fetchRow(x, y, n, p);
            storeRun(p, n, format, row + pixelBytes * std::size_t(x - r.x0));
        }
    }
    ahead = {};
    kernels::readAhead(nullptr, 0);
    kernels::storeFence();
}

// Rows y0 to y1 of a recipe that runs row by row, each written at rowOut(y).
template <typename RowOut>
void renderStrip(const Node& root, const Schedule& schedule, const IRect& b, int y0, int y1, PixelFormat format,
                 const RowOut& rowOut) {
    FlushSubnormals flush;
    const std::size_t pixelBytes = bytesPerPixel(format);
    if (copiesDirectly(root, format)) {
        const auto& l = static_cast<const SourceNode&>(root).layout();
        const IRect& e = root.extent();
        for (int y = y0; y < y1; ++y) {
            std::byte* dst = rowOut(y);
            std::memset(dst, 0, pixelBytes * std::size_t(b.width()));
            if (y < e.y0 || y >= e.y1) continue;
            const int x0 = std::max(b.x0, e.x0), x1 = std::min(b.x1, e.x1);
            if (x1 <= x0) continue;
            const std::byte* src =
                l.pixels + l.rowBytes * std::ptrdiff_t(l.height - 1 - y) + std::ptrdiff_t(pixelBytes) * x0;
            std::memcpy(dst + pixelBytes * std::size_t(x0 - b.x0), src, pixelBytes * std::size_t(x1 - x0));
        }
        return;
    }
    std::optional<TileCache> cache;
    if (schedule.sharesWork()) cache.emplace(schedule, nullptr);
    walkRuns(root, IRect{b.x0, y0, b.x1, y1}, format, rowOut);
}

}  // namespace

RenderContext::RenderContext(ThreadPool& pool) : pool_(pool) {}

RenderContext& RenderContext::shared() {
    static RenderContext context(ThreadPool::shared());
    return context;
}

Bitmap RenderContext::render(const Image& image, const Rect& bounds, PixelFormat format, const ColorSpace& space,
                             const CancellationToken& cancel) const {
    const IRect b = IRect::rounded(bounds);
    if (b.empty() || b.isInfinite()) return Bitmap();
    // Every pixel is written, those outside the picture as transparent black.
    Bitmap out(b.width(), b.height(), format, Bitmap::Unfilled{});
    render(image, b.toRect(), out.data(), out.rowBytes(), format, space, cancel);
    return out;
}

void RenderContext::render(const Image& image, const Rect& bounds, void* data, std::ptrdiff_t rowBytes,
                           PixelFormat format, const ColorSpace& space, const CancellationToken& cancel) const {
    if (!isOutputFormat(format)) throw std::invalid_argument("pixel format cannot be rendered to");
    const IRect b = IRect::rounded(bounds);
    if (b.empty()) return;
    if (b.isInfinite()) throw std::invalid_argument("cannot render an infinite rectangle");
    auto* base = static_cast<std::byte*>(data);
    const std::size_t pixelBytes = bytesPerPixel(format);
    auto rowOut = [&](int y) { return base + rowBytes * std::ptrdiff_t(b.y1 - 1 - y); };

    const Image target = encodedForOutput(image, format, space);
    if (target.isEmpty()) {
        for (int y = b.y0; y < b.y1; ++y) std::memset(rowOut(y), 0, pixelBytes * std::size_t(b.width()));
        return;
    }
    const Node& root = *target.node();
    const unsigned threads = std::max(1u, pool_.size());
    Schedule schedule(root);
    // Work items check the token as they start; one skipped makes the render fail.
    std::atomic<bool> skipped{false};
    auto stopping = [&] {
        if (!cancel.isCancelled()) return false;
        skipped.store(true, std::memory_order_relaxed);
        return true;
    };
    auto finish = [&] {
        if (skipped.load(std::memory_order_relaxed)) throw Cancelled{};
    };

    // Wide filters over a small render prepare themselves for all of it first; when
    // the recipe then streams row by row, the render goes in strips.
    bool strips = root.rowCapable(), prepared = false;
    if (!strips && b.area() <= kPreparedRenderPixels) {
        const Node::ParallelFor parallel = [&](std::size_t count, const std::function<void(std::size_t)>& body) {
            pool_.parallelFor(count, [&](std::size_t i) {
                if (stopping()) return;
                FlushSubnormals flush;
                TileCache cache(schedule, nullptr);
                body(i);
            });
        };
        const bool any = schedule.prepareNodes(b, parallel);
        finish();
        if (any) {
            TileCache cache(schedule, nullptr);
            prepared = strips = root.streams(b);
        }
    }

    if (strips) {
        // Full-width strips, a few per thread so uneven work evens out.
        const int height = b.height();
        // Rows of a prepared filter cost far more than those of a colour chain: they
        // go in strips of the rows it computes together.
        const int byWork = int(std::max<std::int64_t>(1, (1 << 15) / std::max(1, b.width())));
        const int rowsPerTask =
            prepared ? kPreparedRows : std::max(byWork, (height + int(threads) * 4 - 1) / (int(threads) * 4));
        const std::size_t tasks = std::size_t((height + rowsPerTask - 1) / rowsPerTask);
        pool_.parallelFor(tasks, [&](std::size_t task) {
            if (stopping()) return;
            const int y0 = b.y0 + int(task) * rowsPerTask, y1 = std::min(b.y1, y0 + rowsPerTask);
            renderStrip(root, schedule, b, y0, y1, format, rowOut);
        });
        finish();
        return;
    }

    const int side = tileSide(schedule, root, b, threads);
    const int columns = (b.width() + side - 1) / side, rows = (b.height() + side - 1) / side;
    pool_.parallelFor(std::size_t(columns) * std::size_t(rows), [&](std::size_t index) {
        if (stopping()) return;
        FlushSubnormals flush;
        const int cx = int(index % std::size_t(columns)), cy = int(index / std::size_t(columns));
        const IRect r{b.x0 + cx * side, b.y0 + cy * side, std::min(b.x1, b.x0 + (cx + 1) * side),
                      std::min(b.y1, b.y0 + (cy + 1) * side)};
        std::optional<TileCache> cache;
        if (schedule.sharesWork()) cache.emplace(schedule, &r);
        if (root.streams(r)) {
            // The last steps stream row by row over the filters' kept tiles, straight
            // into the output format.
            walkRuns(root, r, format, [&](int y) { return rowOut(y) + pixelBytes * std::size_t(r.x0 - b.x0); });
            return;
        }
        Scratch s(4 * std::size_t(r.area()));
        const Tile tile = s.tile(r);
        root.render(tile);
        for (int y = r.y0; y < r.y1; ++y)
            storeInterleaved(tile.at(r.x0, y), r.width(), format, rowOut(y) + pixelBytes * std::size_t(r.x0 - b.x0));
    });
    finish();
}


void RenderContext::renderBands(const Image& image, const Rect& bounds, PixelFormat format, const ColorSpace& space,
                                int rowsPerBand, const BandSink& take, const CancellationToken& cancel) const {
    if (!isOutputFormat(format)) throw std::invalid_argument("pixel format cannot be rendered to");
    const IRect b = IRect::rounded(bounds);
    if (b.empty()) return;
    if (b.isInfinite()) throw std::invalid_argument("cannot render an infinite rectangle");
    rowsPerBand = std::max(1, rowsPerBand);
    const std::size_t bands = std::size_t((b.height() + rowsPerBand - 1) / rowsPerBand);
    const Image target = encodedForOutput(image, format, space);
    if (target.isEmpty() || !target.node()->rowCapable()) {
        // Tiles cross the bands: the whole picture first, then the bands.
        const Bitmap whole = render(image, bounds, format, space, cancel);
        pool_.parallelFor(bands, [&](std::size_t band) {
            const int first = int(band) * rowsPerBand, rows = std::min(rowsPerBand, b.height() - first);
            take(first, rows, whole.data() + whole.rowBytes() * std::ptrdiff_t(first), whole.rowBytes());
        });
        return;
    }
    const Node& root = *target.node();
    const Schedule schedule(root);
    const auto rowBytes = std::ptrdiff_t(bytesPerPixel(format) * std::size_t(b.width()));
    std::atomic<bool> skipped{false};
    pool_.parallelFor(bands, [&](std::size_t band) {
        if (cancel.isCancelled()) {
            skipped.store(true, std::memory_order_relaxed);
            return;
        }
        const int first = int(band) * rowsPerBand, rows = std::min(rowsPerBand, b.height() - first);
        // One band's pixels per thread, kept from band to band.
        thread_local std::vector<std::byte> storage;
        if (storage.size() < std::size_t(rowBytes) * std::size_t(rows)) storage.resize(std::size_t(rowBytes) * std::size_t(rows));
        std::byte* pixels = storage.data();
        // Row r from the top of the bounds is the recipe's row b.y1 − 1 − r.
        renderStrip(root, schedule, b, b.y1 - first - rows, b.y1 - first, format,
                    [&](int y) { return pixels + rowBytes * std::ptrdiff_t(b.y1 - 1 - y - first); });
        take(first, rows, pixels, rowBytes);
    });
    if (skipped.load(std::memory_order_relaxed)) throw Cancelled{};
}
}  // namespace kelmo::pixel
