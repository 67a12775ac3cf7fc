/*
 * Computes output pixels from their neighbourhoods: Gaussian blur, median, convolution and noise
 * reduction. Each renderInside reads its input over the grown tile, lines up pointers to the
 * neighbouring rows or pixels, and hands whole rows to a kernel. The Scratch given to read is
 * declared outside the loops because the input pixels may lie in it. Pixels are four interleaved
 * floats; noise reduction splits them into planes and joins them again at the end.
 */
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/pixel/Kernels.h"
#include "platform/pixel/Nodes.h"

// Each filter renders its input over the tile grown by the filter's reach and works
// from that, so an output pixel never depends on where the tiles were cut.

namespace kelmo::pixel::detail {

// ---- Gaussian blur ---------------------------------------------------------------

namespace {
int blurRadius(double sigma) { return std::max(1, int(std::ceil(3 * sigma))); }
}  // namespace

// The extent grows by the radius because colour spreads that far past the input's edge. The base
// is initialised before input is moved into its member, so its extent can still be read.
BlurNode::BlurNode(NodePtr input, double sigma)
    : Node(input->extent().outset(blurRadius(sigma), blurRadius(sigma)), false), input_(std::move(input)),
      radius_(blurRadius(sigma)) {
    std::vector<double> w(std::size_t(2 * radius_ + 1));
    double sum = 0;
    for (int i = -radius_; i <= radius_; ++i) sum += w[std::size_t(i + radius_)] = std::exp(-0.5 * i * i / (sigma * sigma));
    // Dividing by the sum makes the weights add up to 1, so flat areas keep their value; for sigma
    // 0.5 they come to about 0.0003, 0.1065, 0.7866, 0.1065 and 0.0003.
    for (double v : w) weights_.push_back(float(v / sum));
}

void BlurNode::renderInside(const Tile& tile) const {
    const int r = radius_, taps = 2 * r + 1;
    const IRect o = tile.rect;
    const IRect source = o.outset(r, r);
    std::optional<Scratch> s;
    const Tile in = input_->read(source, s);
    // Vertical pass over the widened rows, then horizontal into the tile.
    const int vw = source.width();
    // Holds one row, r pixels wider than the tile on each side: at radius 5 a tile 64 wide needs
    // 74, which the horizontal pass brings back to 64.
    Scratch v(4 * std::size_t(vw));
    std::vector<const float*> rows(static_cast<std::size_t>(taps));
    for (int y = o.y0; y < o.y1; ++y) {
        for (int k = 0; k < taps; ++k) rows[std::size_t(k)] = in.at(source.x0, y - r + k);
        kernels::weightedSum(rows.data(), weights_.data(), taps, 4 * std::size_t(vw), v.data());
        kernels::correlate(v.data(), weights_.data(), taps, 4, 4 * std::size_t(o.width()), tile.at(o.x0, y));
    }
}

// ---- Median ---------------------------------------------------------------------

MedianNode::MedianNode(NodePtr input) : Node(input->extent(), input->opaque()), input_(std::move(input)) {}

void MedianNode::renderInside(const Tile& tile) const {
    const IRect o = tile.rect;
    const IRect source = o.outset(1, 1);
    std::optional<Scratch> s;
    const Tile in = input_->read(source, s);
    const float* rows[9];
    for (int y = o.y0; y < o.y1; ++y) {
        // Entry 4 is the pixel itself, 0 its lower left and 8 its upper right neighbour.
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx) rows[dy * 3 + dx] = in.at(o.x0 - 1 + dx, y - 1 + dy);
        kernels::median9(rows, 4 * std::size_t(o.width()), tile.at(o.x0, y));
    }
}

// ---- Convolution ------------------------------------------------------------------

ConvolutionNode::ConvolutionNode(NodePtr input, std::vector<float> weights, int size, const std::array<float, 4>& bias)
    : Node(input->extent(), false), input_(std::move(input)), weights_(std::move(weights)), size_(size), bias_(bias) {}

void ConvolutionNode::renderInside(const Tile& tile) const {
    const int r = size_ / 2;
    const IRect o = tile.rect;
    const IRect source = o.outset(r, r);
    std::optional<Scratch> s;
    const Tile in = input_->read(source, s);
    std::vector<const float*> rows(std::size_t(size_ * size_));
    // Weights are given top row first; picture rows ascend upwards.
    for (int y = o.y0; y < o.y1; ++y) {
        // Row 0 of the weights takes the picture row at y + r: for size 3, weight 0 falls on (x −
        // 1, y + 1) and weight 8 on (x + 1, y − 1).
        for (int ky = 0; ky < size_; ++ky)
            for (int kx = 0; kx < size_; ++kx)
                rows[std::size_t(ky * size_ + kx)] = in.at(o.x0 - r + kx, y + r - ky);
        float* dst = tile.at(o.x0, y);
        kernels::weightedSum(rows.data(), weights_.data(), size_ * size_, 4 * std::size_t(o.width()), dst);
        // The bias goes on alpha as well, and the sums are not clamped.
        for (int i = 0; i < o.width(); ++i)
            for (int c = 0; c < 4; ++c) dst[4 * i + c] += bias_[std::size_t(c)];
    }
}

// ---- Noise reduction ----------------------------------------------------------------

NoiseReductionNode::NoiseReductionNode(NodePtr input, float level, float sharpness)
    : Node(input->extent(), input->opaque()), input_(std::move(input)), level_(level), sharpness_(sharpness) {}

void NoiseReductionNode::renderInside(const Tile& tile) const {
    const IRect o = tile.rect;
    const IRect source = o.outset(2, 2);
    std::optional<Scratch> s;
    const Tile in = input_->read(source, s);

    // Planar rows with their luma, padded so that the kernel's blocks of 8 stay inside.
    const int w = o.width(), blocks = (w + 7) & ~7;
    // Room for a source row, which is w + 4 wide, rounded up to 16 floats: w = 61 gives blocks 64
    // and a stride of 80.
    const std::size_t stride = std::size_t(blocks + 4 + 15) & ~std::size_t(15);
    const std::size_t plane = stride * std::size_t(source.height());
    Scratch planes(5 * plane + 4 * std::size_t(blocks));
    float* const Y = planes.data();
    float* const R = Y + plane;
    float* const G = R + plane;
    float* const B = G + plane;
    float* const A = B + plane;
    float* const out = A + plane;
    const auto sourceWidth = std::size_t(source.width());
    for (int j = 0; j < source.height(); ++j) {
        const std::size_t row = stride * std::size_t(j);
        kernels::deinterleave(in.at(source.x0, source.y0 + j), sourceWidth, R + row, G + row, B + row, A + row);
        // The tail is zeroed and luma runs over the whole stride, so values past the source pixels
        // are defined in all five planes.
        for (float* p : {R, G, B, A}) std::fill(p + row + sourceWidth, p + row + stride, 0.0f);
        kernels::luma(R + row, G + row, B + row, stride, Y + row);
    }

    // Binomial weights; with no noise level only the centre takes part.
    static constexpr float kBinomial[5] = {1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f};
    float weights[25];
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 5; ++j) weights[5 * k + j] = level_ > 0 ? kBinomial[k] * kBinomial[j] : 0.0f;
    // Entry 12 is the centre, 5 · 2 + 2; the negated test also sends a NaN level here.
    if (!(level_ > 0)) weights[12] = 1;
    const float inverseLevel = level_ > 0 ? 1 / level_ : 0;

    float* const orr = out;
    float* const og = out + blocks;
    float* const ob = og + blocks;
    float* const oa = ob + blocks;
    kernels::SmoothingRows rows;
    for (int y = o.y0; y < o.y1; ++y) {
        for (int k = 0; k < 5; ++k) {
            // The planes start at source.y0, two rows below the tile, so k = 2 is row y itself;
            // likewise column 0 lies two pixels left of o.x0.
            const std::size_t row = stride * std::size_t(y - o.y0 + k);
            rows.y[k] = Y + row, rows.r[k] = R + row, rows.g[k] = G + row, rows.b[k] = B + row, rows.a[k] = A + row;
        }
        kernels::edgeKeepingSmooth(rows, std::size_t(w), weights, inverseLevel, sharpness_, orr, og, ob, oa);
        kernels::interleave(orr, og, ob, oa, std::size_t(w), tile.at(o.x0, y));
    }
}

}  // namespace kelmo::pixel::detail
