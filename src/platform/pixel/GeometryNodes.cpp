/*
 * Implements the picture nodes that crop, move, edge-extend and resample another node's pixels.
 * Each keeps its input and answers a request for output pixels by mapping the coordinates back
 * into the input and pulling from there. Crop and offset hand the destination straight to the
 * input, clamp repeats border pixels around it, and the affine node reads a bounded source region
 * and samples it. The regions reported by inputRegion must cover the pixels that rendering reads,
 * since the clamp and affine code index into exactly that region.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

// ---- Crop -----------------------------------------------------------------------------

CropNode::CropNode(NodePtr input, const IRect& rect)
    : Node(input->extent().intersect(rect), input->opaque()), input_(std::move(input)) {}

// Coordinates pass through unchanged: the extent is an intersection with the input's, so a span
// inside this node is also inside the input.
void CropNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    input_->fetchRowInsideCached(x, y, n, out);
}
void CropNode::renderInside(const Tile& tile) const { input_->renderInsideCached(tile); }

// ---- Offset ---------------------------------------------------------------------------

namespace {
// Empty and infinite rectangles are returned as they are, which keeps edges that stand for
// infinity on ±kLimit.
IRect shifted(const IRect& r, int dx, int dy) {
    if (r.empty() || r.isInfinite()) return r;
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}
}  // namespace

// The base class is initialised before the members, so the input's extent and opacity are read
// before the pointer is moved away.
OffsetNode::OffsetNode(NodePtr input, int dx, int dy)
    : Node(shifted(input->extent(), dx, dy), input->opaque()), input_(std::move(input)), dx_(dx), dy_(dy) {}

void OffsetNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    input_->fetchRowInsideCached(x - dx_, y - dy_, n, out);
}

void OffsetNode::renderInside(const Tile& tile) const {
    // Only the rectangle moves, by the opposite of the extent's shift; data and stride stay, so
    // the input writes directly into this tile. With dx 10, output pixel 12 is input pixel 2.
    input_->renderInsideCached({shifted(tile.rect, -dx_, -dy_), tile.data, tile.stride});
}

IRect OffsetNode::inputRegion(std::size_t, const IRect& rect) const { return shifted(rect, -dx_, -dy_); }

// ---- Clamp to extent --------------------------------------------------------------

ClampNode::ClampNode(NodePtr input)
    : Node(input->extent().empty() ? IRect{} : IRect::infinite(), input->opaque()), input_(std::move(input)) {}

// Fetches the part of the span that overlaps the input first, because the fills then copy their
// edge pixel out of the output planes. For an input spanning 0 to 4 and a request of x = -2, n =
// 8, four pixels land at index 2, index 2 is repeated into 0 and 1, and index 5 into 6 and 7. The
// input must not be empty, or the clamp bounds would cross.
void ClampNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    const IRect& e = input_->extent();
    const int yc = std::clamp(y, e.y0, e.y1 - 1);
    const int x0 = std::max(x, e.x0), x1 = std::min(x + n, e.x1);
    if (x1 > x0) input_->fetchRowInsideCached(x0, yc, x1 - x0, out.offset(x0 - x));
    auto fill = [&](int from, int to, int sourceX) {
        if (to <= from) return;
        float v[4];
        if (x1 > x0) {
            const int i = sourceX - x;
            v[0] = out.r[i], v[1] = out.g[i], v[2] = out.b[i], v[3] = out.a[i];
        } else {
            // The span lies wholly to one side of the input, so the edge pixel is not in the
            // output yet and is fetched on its own.
            PlaneBuffer one;
            const Planes p = one.planes();
            input_->fetchRowInsideCached(sourceX, yc, 1, p);
            v[0] = p.r[0], v[1] = p.g[0], v[2] = p.b[0], v[3] = p.a[0];
        }
        for (int i = from - x; i < to - x; ++i) out.r[i] = v[0], out.g[i] = v[1], out.b[i] = v[2], out.a[i] = v[3];
    };
    fill(x, std::min(x + n, e.x0), e.x0);
    fill(std::max(x, e.x1), x + n, e.x1 - 1);
}

IRect ClampNode::inputRegion(std::size_t, const IRect& rect) const {
    const IRect& e = input_->extent();
    auto cx = [&](int v) { return std::clamp(v, e.x0, e.x1 - 1); };
    auto cy = [&](int v) { return std::clamp(v, e.y0, e.y1 - 1); };
    // The right and top edges are exclusive, so the last pixel is clamped and one added back. The
    // region is thus never empty: 10 to 13 beside an input of 0 to 4 becomes 3 to 4.
    return {cx(rect.x0), cy(rect.y0), cx(rect.x1 - 1) + 1, cy(rect.y1 - 1) + 1};
}

void ClampNode::renderInside(const Tile& tile) const {
    const IRect& e = input_->extent();
    // Wholly inside the input: nothing to repeat.
    if (e.contains(tile.rect)) return input_->renderInsideCached(tile);
    auto cx = [&](int v) { return std::clamp(v, e.x0, e.x1 - 1); };
    auto cy = [&](int v) { return std::clamp(v, e.y0, e.y1 - 1); };
    // Built with the same clamping as cx and cy, so each lookup below falls inside the region
    // read.
    const IRect source = inputRegion(0, tile.rect);
    std::optional<Scratch> s;
    const Tile in = input_->read(source, s);
    for (int y = tile.rect.y0; y < tile.rect.y1; ++y) {
        const int sy = cy(y);
        float* dst = tile.at(tile.rect.x0, y);
        for (int x = tile.rect.x0; x < tile.rect.x1; ++x, dst += 4) std::memcpy(dst, in.at(cx(x), sy), 16);
    }
}

// ---- Affine resampling --------------------------------------------------------------

namespace {
constexpr std::int64_t kMaxSourcePixels = std::int64_t(1) << 21;  // per rendered part: 32 MB of floats

IRect transformedExtent(const IRect& e, const Affine& t) {
    if (e.empty()) return {};
    if (e.isInfinite()) return IRect::infinite();
    return IRect::enclosing(t.apply(e.toRect()));
}
}  // namespace

// Never reported opaque, even for an opaque input, because samples beyond the input's border are
// transparent zeros.
AffineNode::AffineNode(NodePtr input, const Affine& transform, Filter filter)
    : Node(transformedExtent(input->extent(), transform), false), input_(std::move(input)), forward_(transform),
      inverse_(transform.inverted()), filter_(filter) {}

// Output pixels that each cover several input pixels raise the footprint: scaling by 0.5 both ways
// has determinant 0.25 and multiplies it by 4. Enlarging leaves the input's value.
double AffineNode::footprint() const {
    const double det = std::fabs(forward_.determinant());
    return input_->footprint() * (det > 0 ? std::max(1.0, 1.0 / det) : 1.0);
}

void AffineNode::renderInside(const Tile& tile) const {
    // Split the tile until the input region it needs stays bounded.
    const Rect source = inverse_.apply(tile.rect.toRect());
    // The 3 bounds what inputRegion adds: up to one pixel from enclosing, two from the outset. A
    // width of 1 from 0.5 to 1.5 grows to 0 to 2, then -1 to 3, which is 4 pixels.
    const std::int64_t need = std::int64_t(std::ceil(source.width) + 3) * std::int64_t(std::ceil(source.height) + 3);
    // Halving the longer side leaves both halves non-empty, and a single pixel ends the recursion
    // whatever it needs. At scale 1/4, a 1024 × 1024 tile needs 4099 × 4099 input pixels and is
    // cut down to sixteen 256 × 256 parts of 1027 × 1027 each.
    if (need > kMaxSourcePixels && tile.rect.area() > 1) {
        IRect a = tile.rect, b = tile.rect;
        if (tile.rect.width() >= tile.rect.height())
            a.x1 = b.x0 = tile.rect.x0 + tile.rect.width() / 2;
        else
            a.y1 = b.y0 = tile.rect.y0 + tile.rect.height() / 2;
        renderInside(tile.sub(a));
        renderInside(tile.sub(b));
        return;
    }
    renderPart(tile);
}

IRect AffineNode::inputRegion(std::size_t, const IRect& rect) const {
    // Input pixels whose centres the bilinear taps may touch.
    return IRect::enclosing(inverse_.apply(rect.toRect())).outset(1, 1).intersect(input_->extent());
}

void AffineNode::renderPart(const Tile& tile) const {
    const IRect source = inputRegion(0, tile.rect);
    const int w = tile.rect.width();
    // The extent is a bounding box, so a tile in the corner of a rotated picture may need no input
    // at all, yet its pixels must still be written.
    if (source.empty()) {
        zero(tile);
        return;
    }
    std::optional<Scratch> storage;
    const Tile in = input_->read(source, storage);
    const float* origin = in.at(source.x0, source.y0);
    const int sw = source.width(), sh = source.height();
    // Sample positions beyond this margin read nothing but zeros; clamping them first
    // keeps the conversions to int in range.
    const double loX = source.x0 - 2, hiX = source.x1 + 1, loY = source.y0 - 2, hiY = source.y1 + 1;
    const Affine& t = inverse_;
    constexpr int kRun = 256;
    // Fixed arrays hold one run at a time; a row of 600 pixels is done as 256, 256 and 88.
    int xs[kRun], ys[kRun];
    float fx[kRun], fy[kRun];
    for (int y = tile.rect.y0; y < tile.rect.y1; ++y) {
        const double py = y + 0.5;
        for (int i0 = 0; i0 < w; i0 += kRun) {
            const int n = std::min(kRun, w - i0);
            float* dst = tile.at(tile.rect.x0 + i0, y);
            if (filter_ == Filter::nearest) {
                for (int i = 0; i < n; ++i, dst += 4) {
                    const double px = tile.rect.x0 + i0 + i + 0.5;
                    const double u = t.a * px + t.c * py + t.tx, v = t.b * px + t.d * py + t.ty;
                    const int sx = int(std::clamp(std::floor(u), loX, hiX)) - source.x0;
                    const int sy = int(std::clamp(std::floor(v), loY, hiY)) - source.y0;
                    // A negative index becomes a huge unsigned value, so one comparison per axis
                    // rejects both sides.
                    if (unsigned(sx) < unsigned(sw) && unsigned(sy) < unsigned(sh))
                        std::memcpy(dst, origin + sy * in.stride + 4 * std::ptrdiff_t(sx), 16);
                    else
                        std::memset(dst, 0, 16);
                }
                continue;
            }
            // Tap positions and weights of the run, then the samples.
            for (int i = 0; i < n; ++i) {
                const double px = tile.rect.x0 + i0 + i + 0.5;
                const double u = t.a * px + t.c * py + t.tx, v = t.b * px + t.d * py + t.ty;
                // Pixel centres lie at k + 0.5, so half a pixel is taken off to find the left tap:
                // u = 3.75 gives tap 3 with fraction 0.25 towards pixel 4.
                const double fu = u - 0.5, fv = v - 0.5;
                const double iu = std::floor(fu), iv = std::floor(fv);
                fx[i] = float(fu - iu);
                fy[i] = float(fv - iv);
                // The limit lies two pixels before the source, so that the tap and its right
                // neighbour both stay outside; a tighter limit would pull far samples onto the
                // border pixels.
                xs[i] = int(std::clamp(iu, loX, hiX)) - source.x0;
                ys[i] = int(std::clamp(iv, loY, hiY)) - source.y0;
            }
            // Positions are relative to the source region and may fall outside it, so the kernel
            // is also given the region's size.
            kernels::bilinear(origin, in.stride, sw, sh, xs, ys, fx, fy, std::size_t(n), dst);
        }
    }
}

}  // namespace kelmo::pixel::detail
