#include <cmath>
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

BlurNode::BlurNode(NodePtr input, double sigma)
    : Node(input->extent().outset(blurRadius(sigma), blurRadius(sigma)), false), input_(std::move(input)),
      radius_(blurRadius(sigma)) {
    std::vector<double> w(std::size_t(2 * radius_ + 1));
    double sum = 0;
    for (int i = -radius_; i <= radius_; ++i) sum += w[std::size_t(i + radius_)] = std::exp(-0.5 * i * i / (sigma * sigma));
    for (double v : w) weights_.push_back(float(v / sum));
}

void BlurNode::renderInside(const Tile& tile) const {
    const int r = radius_, taps = 2 * r + 1;
    const IRect o = tile.rect;
    const IRect source = o.outset(r, r);
    Scratch s(4 * std::size_t(source.area()));
    const Tile in = s.tile(source);
    input_->render(in);
    // Vertical pass over the widened rows, then horizontal into the tile.
    const int vw = source.width();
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
    Scratch s(4 * std::size_t(source.area()));
    const Tile in = s.tile(source);
    input_->render(in);
    const float* rows[9];
    for (int y = o.y0; y < o.y1; ++y) {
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
    Scratch s(4 * std::size_t(source.area()));
    const Tile in = s.tile(source);
    input_->render(in);
    std::vector<const float*> rows(std::size_t(size_ * size_));
    // Weights are given top row first; picture rows ascend upwards.
    for (int y = o.y0; y < o.y1; ++y) {
        for (int ky = 0; ky < size_; ++ky)
            for (int kx = 0; kx < size_; ++kx)
                rows[std::size_t(ky * size_ + kx)] = in.at(o.x0 - r + kx, y + r - ky);
        float* dst = tile.at(o.x0, y);
        kernels::weightedSum(rows.data(), weights_.data(), size_ * size_, 4 * std::size_t(o.width()), dst);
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
    Scratch s(4 * std::size_t(source.area()));
    const Tile in = s.tile(source);
    input_->render(in);
    static constexpr float kBinomial[5] = {1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f};
    const float inverseLevel = level_ > 0 ? 1 / level_ : 0;
    auto luma = [](const float* p) { return 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2]; };
    for (int y = o.y0; y < o.y1; ++y) {
        float* dst = tile.at(o.x0, y);
        for (int x = o.x0; x < o.x1; ++x, dst += 4) {
            const float* c = in.at(x, y);
            const float yc = luma(c);
            float acc[4] = {0, 0, 0, 0}, total = 0;
            float mean[4] = {0, 0, 0, 0};
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const float* p = in.at(x + dx, y + dy);
                    const float g = kBinomial[dy + 2] * kBinomial[dx + 2];
                    // Neighbours whose luma differs by more than the noise level are
                    // edges and take no part.
                    const float d = std::fabs(luma(p) - yc) * inverseLevel;
                    const float w = level_ > 0 ? g * std::max(0.0f, 1 - d) : (dx == 0 && dy == 0 ? 1.0f : 0.0f);
                    for (int k = 0; k < 4; ++k) acc[k] += w * p[k];
                    total += w;
                    if (std::abs(dx) <= 1 && std::abs(dy) <= 1)
                        for (int k = 0; k < 4; ++k) mean[k] += p[k] * (1 / 9.f);
                }
            }
            for (int k = 0; k < 4; ++k) {
                const float smooth = acc[k] / total;  // the centre always takes part
                dst[k] = smooth + sharpness_ * (c[k] - mean[k]);
            }
        }
    }
}

}  // namespace kelmo::pixel::detail
