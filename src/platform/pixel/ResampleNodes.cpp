/*
 * Two nodes that change a picture's size. ScaleNode weighs input pixels with Lanczos taps in two
 * passes, across the columns into a scratch buffer and then down the rows, and scales the result
 * by how much of each pixel its exact extent covers. BoxReduceNode averages blocks of pixels and
 * numbers its output from (0, 0). In both, inputRegion tells which input pixels an output
 * rectangle needs and renderInside reads them, so the two must keep to the same mapping from
 * output to input.
 */
#include <cmath>
#include <optional>
#include <vector>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/LanczosTaps.h"
#include "platform/pixel/Nodes.h"

namespace kelmo::pixel::detail {

// Not declared opaque even over an opaque input, because edge coverage can leave border pixels
// partly transparent. The extent is rounded out to whole pixels, while exact_ keeps the fractions
// that coverage is worked out from.
ScaleNode::ScaleNode(NodePtr input, double sx, double sy, double tx, double ty, const Rect& exactExtent)
    : Node(IRect::enclosing(exactExtent), false), input_(std::move(input)), sx_(sx), sy_(sy), tx_(tx), ty_(ty),
      exact_(exactExtent) {}

IRect ScaleNode::inputRegion(std::size_t, const IRect& o) const {
    // The taps of the first and last output pixel on each axis (as in taps()), a pixel
    // wider for rounding.
    auto range = [](int lo, int hi, double s, double t, int inLo, int inHi, int& a, int& b) {
        // Three input pixels to each side when enlarging, stretched by 1 / s when shrinking: s =
        // 0.5 gives 6. The scale must be above zero, since it divides here and a negative one
        // would swap the ends of the range.
        const double support = 3 * std::max(1.0, 1.0 / s);
        // Output pixels 10 to 19 at s = 0.5, t = 0: the first centre, 10.5, lies at input 21, so a
        // = floor(21 - 6 - 0.5) = 14; the last, 19.5, lies at 39, so b = ceil(39 + 6 - 0.5) + 1 =
        // 46, an exclusive end.
        a = std::max(inLo, int(std::floor((lo + 0.5 - t) / s - support - 0.5)));
        b = std::min(inHi, int(std::ceil((hi - 0.5 - t) / s + support - 0.5)) + 1);
    };
    const IRect& e = input_->extent();
    IRect r;
    range(o.x0, o.x1, sx_, tx_, e.x0, e.x1, r.x0, r.x1);
    range(o.y0, o.y1, sy_, ty_, e.y0, e.y1, r.y0, r.y1);
    // Clamping can leave the ends crossed when the taps miss the input altogether; that becomes
    // the plain empty rectangle.
    return r.empty() ? IRect{} : r;
}

// Halving both axes reads about four input pixels for each output pixel, 1 / (0.5 * 0.5) = 4;
// enlarging leaves the input's own figure.
double ScaleNode::footprint() const { return input_->footprint() * std::max(1.0, 1.0 / (sx_ * sy_)); }

void ScaleNode::renderInside(const Tile& tile) const {
    const IRect& e = input_->extent();
    const IRect& o = tile.rect;
    const int w = o.width();
    const LanczosAxis cols = lanczosTaps(o.x0, w, sx_, tx_, e.x0, e.x1, exact_.minX(), exact_.maxX());
    const LanczosAxis rows = lanczosTaps(o.y0, o.height(), sy_, ty_, e.y0, e.y1, exact_.minY(), exact_.maxY());
    // Without taps on one axis there is nothing to sum, and the band size below divides by the
    // input width.
    if (cols.hi <= cols.lo || rows.hi <= rows.lo) return zero(tile);

    // Horizontal pass into H, one row per input row, fed by bands of the input.
    const int inWidth = cols.hi - cols.lo;
    const std::size_t rowFloats = 4 * std::size_t(w);
    Scratch h(rowFloats * std::size_t(rows.hi - rows.lo));
    // A band is at most 2^20 floats (4 MB) where that fits a row: 64 rows at an input width of
    // 4096. For very wide inputs the quotient is 0, and the max keeps the loop moving by one row.
    const int band = std::max(1, int((std::size_t(1) << 20) / (4 * std::size_t(inWidth))));
    for (int b0 = rows.lo; b0 < rows.hi; b0 += band) {
        const int b1 = std::min(rows.hi, b0 + band);
        const IRect region{cols.lo, b0, cols.hi, b1};
        std::optional<Scratch> s;
        const Tile in = input_->read(region, s);
        for (int r = b0; r < b1; ++r) {
            const float* src = in.at(cols.lo, r);
            float* dst = h.data() + rowFloats * std::size_t(r - rows.lo);
            for (int j = 0; j < w; ++j) {
                const int n = cols.count[std::size_t(j)];
                const float* wt = cols.weights.data() + cols.offset[std::size_t(j)];
                // The first tap is a column of the input, while src starts at column cols.lo.
                const float* p = src + 4 * std::ptrdiff_t(cols.first[std::size_t(j)] - cols.lo);
                float acc[4] = {0, 0, 0, 0};
                for (int k = 0; k < n; ++k)
                    for (int c = 0; c < 4; ++c) acc[c] += wt[k] * p[4 * k + c];
                for (int c = 0; c < 4; ++c) dst[4 * j + c] = acc[c];
            }
        }
    }

    // Vertical pass, then the edge coverage.
    std::vector<const float*> pointers;
    for (int i = 0; i < o.height(); ++i) {
        float* dst = tile.at(o.x0, o.y0 + i);
        const int n = rows.count[std::size_t(i)];
        // A row no tap reaches is still written, as the tile's old contents would otherwise show.
        if (n == 0) {
            std::fill(dst, dst + rowFloats, 0.0f);
            continue;
        }
        pointers.resize(std::size_t(n));
        for (int k = 0; k < n; ++k)
            pointers[std::size_t(k)] = h.data() + rowFloats * std::size_t(rows.first[std::size_t(i)] + k - rows.lo);
        kernels::weightedSum(pointers.data(), rows.weights.data() + rows.offset[std::size_t(i)], n, rowFloats, dst);
        const float cy = rows.coverage[std::size_t(i)];
        for (int j = 0; j < w; ++j) {
            // A corner pixel half covered on both axes keeps 0.5 * 0.5 = 0.25. Alpha is scaled
            // along with the colour, so the pixel stays premultiplied.
            const float k = cy * cols.coverage[std::size_t(j)];
            if (k != 1)
                for (int c = 0; c < 4; ++c) dst[4 * j + c] *= k;
        }
    }
}

// ---- Box reduction ---------------------------------------------------------------

namespace {
IRect reducedExtent(const IRect& e, int kx, int ky) {
    if (e.empty()) return {};
    // Rounds up, so a partial block at the right or bottom edge gets a pixel of its own: 10
    // columns with kx = 4 give (10 + 3) / 4 = 3.
    return {0, 0, (e.width() + kx - 1) / kx, (e.height() + ky - 1) / ky};
}
}  // namespace

// The base is built before input_, so input is still valid here although it is moved from
// afterwards.
BoxReduceNode::BoxReduceNode(NodePtr input, int kx, int ky)
    : Node(reducedExtent(input->extent(), kx, ky), input->opaque()), input_(std::move(input)), kx_(kx), ky_(ky) {}

IRect BoxReduceNode::inputRegion(std::size_t, const IRect& o) const {
    const IRect& e = input_->extent();
    // With 10 input columns and kx = 4, output column 2 asks for columns 8 to 12, cut to 8 to 10
    // by the extent.
    return IRect{e.x0 + kx_ * o.x0, e.y0 + ky_ * o.y0, e.x0 + kx_ * o.x1, e.y0 + ky_ * o.y1}.intersect(e);
}

void BoxReduceNode::renderInside(const Tile& tile) const {
    const IRect& e = input_->extent();
    const IRect& o = tile.rect;
    const int w = o.width();
    const int x0 = e.x0 + kx_ * o.x0, x1 = std::min(e.x1, e.x0 + kx_ * o.x1);
    const std::size_t rowFloats = 4 * std::size_t(w);
    Scratch sums(rowFloats);
    // One output row at a time, from the ky input rows of its block.
    for (int j = o.y0; j < o.y1; ++j) {
        // The last block may have fewer rows than ky_, so the scratch tile and the divisor below
        // both go by y1 - y0.
        const int y0 = e.y0 + ky_ * j, y1 = std::min(e.y1, y0 + ky_);
        const IRect region{x0, y0, x1, y1};
        Scratch s(4 * std::size_t(region.area()));
        const Tile in = s.tile(region);
        input_->renderInsideCached(in);
        float* acc = sums.data();
        std::fill(acc, acc + rowFloats, 0.0f);
        for (int y = y0; y < y1; ++y) {
            const float* src = in.at(x0, y);
            for (int i = 0; i < w; ++i) {
                const int bx0 = x0 + kx_ * i, bx1 = std::min(x1, bx0 + kx_);
                for (int x = bx0; x < bx1; ++x)
                    for (int c = 0; c < 4; ++c) acc[4 * i + c] += src[4 * (x - x0) + c];
            }
        }
        float* dst = tile.at(o.x0, j);
        for (int i = 0; i < w; ++i) {
            const int bx0 = x0 + kx_ * i, bx1 = std::min(x1, bx0 + kx_);
            // Divides by the pixels really summed, not kx_ * ky_: a last block 2 columns wide and
            // 4 rows high uses 1/8. Edge pixels so keep their brightness, and an opaque input
            // stays opaque.
            const float k = 1.0f / float((bx1 - bx0) * (y1 - y0));
            for (int c = 0; c < 4; ++c) dst[4 * i + c] = acc[4 * i + c] * k;
        }
    }
}

}  // namespace kelmo::pixel::detail
