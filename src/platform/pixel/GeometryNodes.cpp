#include <cmath>
#include <cstring>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

// ---- Crop -----------------------------------------------------------------------------

CropNode::CropNode(NodePtr input, const IRect& rect)
    : Node(input->extent().intersect(rect), input->opaque()), input_(std::move(input)) {}

void CropNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    input_->fetchRowInsideCached(x, y, n, out);
}
void CropNode::renderInside(const Tile& tile) const { input_->renderInsideCached(tile); }

// ---- Offset ---------------------------------------------------------------------------

namespace {
IRect shifted(const IRect& r, int dx, int dy) {
    if (r.empty() || r.isInfinite()) return r;
    return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
}
}  // namespace

OffsetNode::OffsetNode(NodePtr input, int dx, int dy)
    : Node(shifted(input->extent(), dx, dy), input->opaque()), input_(std::move(input)), dx_(dx), dy_(dy) {}

void OffsetNode::fetchRowInside(int x, int y, int n, const Planes& out) const {
    input_->fetchRowInsideCached(x - dx_, y - dy_, n, out);
}

void OffsetNode::renderInside(const Tile& tile) const {
    input_->renderInsideCached({shifted(tile.rect, -dx_, -dy_), tile.data, tile.stride});
}

IRect OffsetNode::inputRegion(std::size_t, const IRect& rect) const { return shifted(rect, -dx_, -dy_); }

// ---- Clamp to extent --------------------------------------------------------------

ClampNode::ClampNode(NodePtr input)
    : Node(input->extent().empty() ? IRect{} : IRect::infinite(), input->opaque()), input_(std::move(input)) {}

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
    return {cx(rect.x0), cy(rect.y0), cx(rect.x1 - 1) + 1, cy(rect.y1 - 1) + 1};
}

void ClampNode::renderInside(const Tile& tile) const {
    const IRect& e = input_->extent();
    // Wholly inside the input: nothing to repeat.
    if (e.contains(tile.rect)) return input_->renderInsideCached(tile);
    auto cx = [&](int v) { return std::clamp(v, e.x0, e.x1 - 1); };
    auto cy = [&](int v) { return std::clamp(v, e.y0, e.y1 - 1); };
    const IRect source = inputRegion(0, tile.rect);
    Scratch s(4 * std::size_t(source.area()));
    const Tile in = s.tile(source);
    input_->renderInsideCached(in);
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

AffineNode::AffineNode(NodePtr input, const Affine& transform, Filter filter)
    : Node(transformedExtent(input->extent(), transform), false), input_(std::move(input)), forward_(transform),
      inverse_(transform.inverted()), filter_(filter) {}

double AffineNode::footprint() const {
    const double det = std::fabs(forward_.determinant());
    return input_->footprint() * (det > 0 ? std::max(1.0, 1.0 / det) : 1.0);
}

void AffineNode::renderInside(const Tile& tile) const {
    // Split the tile until the input region it needs stays bounded.
    const Rect source = inverse_.apply(tile.rect.toRect());
    const std::int64_t need = std::int64_t(std::ceil(source.width) + 3) * std::int64_t(std::ceil(source.height) + 3);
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
    if (source.empty()) {
        zero(tile);
        return;
    }
    Scratch s(4 * std::size_t(source.area()));
    const Tile in = s.tile(source);
    input_->render(in);
    const float zeroPixel[4] = {0, 0, 0, 0};
    auto pixel = [&](int x, int y) -> const float* {
        if (x < source.x0 || x >= source.x1 || y < source.y0 || y >= source.y1) return zeroPixel;
        return in.at(x, y);
    };
    const Affine& t = inverse_;
    for (int y = tile.rect.y0; y < tile.rect.y1; ++y) {
        float* dst = tile.at(tile.rect.x0, y);
        const double py = y + 0.5;
        for (int i = 0; i < w; ++i, dst += 4) {
            const double px = tile.rect.x0 + i + 0.5;
            const double u = t.a * px + t.c * py + t.tx, v = t.b * px + t.d * py + t.ty;
            if (filter_ == Filter::nearest) {
                const float* p = pixel(int(std::floor(u)), int(std::floor(v)));
                std::memcpy(dst, p, 16);
                continue;
            }
            const double fu = u - 0.5, fv = v - 0.5;
            const double iu = std::floor(fu), iv = std::floor(fv);
            const int x0 = int(iu), y0 = int(iv);
            const float ax = float(fu - iu), ay = float(fv - iv);
            const float* p00 = pixel(x0, y0);
            const float* p10 = pixel(x0 + 1, y0);
            const float* p01 = pixel(x0, y0 + 1);
            const float* p11 = pixel(x0 + 1, y0 + 1);
            const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
            for (int c = 0; c < 4; ++c) dst[c] = w00 * p00[c] + w10 * p10[c] + w01 * p01[c] + w11 * p11[c];
        }
    }
}

}  // namespace kelmo::pixel::detail
