// The node behind denoisedByStages (Denoise.h) and its planar inner loops.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/pixel/Denoise.h"
#include "platform/pixel/Float8.h"
#include "platform/pixel/Kernels.h"
#include "platform/pixel/Node.h"

namespace kelmo::pixel {

namespace kernels::denoise {

// out[i] = Σ_k w[k]·row(k)[i] for i below n rounded up to 8 (the rows and the output
// must hold that many floats). Blocks of 32 keep their sums in registers while every
// tap is added; the rest goes 8 at a time with the same arithmetic, so a value never
// depends on where it lies in the run.
template <class Row>
__attribute__((always_inline)) inline void sumTaps(Row row, const float* w, int taps, std::size_t n,
                                                   float* __restrict out) {
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const float* p = row(0) + i;
        Float8 a0 = w[0] * loadV8(p), a1 = w[0] * loadV8(p + 8), a2 = w[0] * loadV8(p + 16), a3 = w[0] * loadV8(p + 24);
        for (int k = 1; k < taps; ++k) {
            p = row(k) + i;
            const float wk = w[k];
            a0 += wk * loadV8(p);
            a1 += wk * loadV8(p + 8);
            a2 += wk * loadV8(p + 16);
            a3 += wk * loadV8(p + 24);
        }
        storeV8(out + i, a0);
        storeV8(out + i + 8, a1);
        storeV8(out + i + 16, a2);
        storeV8(out + i + 24, a3);
    }
    for (; i < n; i += 8) {
        Float8 a = w[0] * loadV8(row(0) + i);
        for (int k = 1; k < taps; ++k) a += w[k] * loadV8(row(k) + i);
        storeV8(out + i, a);
    }
}

// The vertical pass of a separable filter over planar rows.
KELMO_PIXEL_KERNEL void sumRows(const float* const* rows, const float* w, int taps, std::size_t n, float* out) {
    sumTaps([rows](int k) { return rows[k]; }, w, taps, n, out);
}

// The horizontal pass: out[i] = Σ_k w[k]·in[i + k].
KELMO_PIXEL_KERNEL void correlateRow(const float* in, const float* w, int taps, std::size_t n, float* out) {
    sumTaps([in](int k) { return in + k; }, w, taps, n, out);
}

// to = (1 − t)·from + t·to, as the dissolve blend mixes.
KELMO_PIXEL_KERNEL void mixInto(const float* __restrict from, float* __restrict to, std::size_t n, float t) {
    const float j = 1 - t;
    for (std::size_t i = 0; i < n; ++i) to[i] = t * to[i] + j * from[i];
}

// Colour minus luma of the red and blue planes.
KELMO_PIXEL_KERNEL void chroma(const float* __restrict r, const float* __restrict b, const float* __restrict y,
                               std::size_t n, float* __restrict cr, float* __restrict cb) {
    for (std::size_t i = 0; i < n; ++i) {
        cr[i] = r[i] - y[i];
        cb[i] = b[i] - y[i];
    }
}

struct Combine {
    const float *r, *g, *b;     // the smoothed picture
    const float *cr, *cb;       // its blurred chroma (red and blue minus luma)
    const float *pr, *pg, *pb;  // the prepared picture
    float luma[3][3];           // the luma part's matrix: (1 − F)·colour + F·Y
    float share;                // F
    float finalAmount;          // mix into the prepared picture; ≥ 1: none
};

// The luma part plus F times the blurred chroma (green's from red's and blue's, as
// the three chroma values of a colour have no luma), mixed into the prepared picture;
// the results replace the smoothed planes' values.
KELMO_PIXEL_KERNEL void combine(const Combine& c, std::size_t n, float* __restrict r, float* __restrict g,
                                float* __restrict b) {
    constexpr float kr = 0.2126f / 0.7152f, kb = 0.0722f / 0.7152f;
    const auto& m = c.luma;
    const float f = c.share, t = c.finalAmount, j = 1 - t;
    const bool mix = t < 1;
    for (std::size_t i = 0; i < n; ++i) {
        const float x = c.r[i], y = c.g[i], z = c.b[i];
        const float sr = f * c.cr[i], sb = f * c.cb[i];
        const float sg = -(kr * sr + kb * sb);
        float outR = (m[0][0] * x + m[0][1] * y + m[0][2] * z) + sr;
        float outG = (m[1][0] * x + m[1][1] * y + m[1][2] * z) + sg;
        float outB = (m[2][0] * x + m[2][1] * y + m[2][2] * z) + sb;
        if (mix) {
            outR = t * outR + j * c.pr[i];
            outG = t * outG + j * c.pg[i];
            outB = t * outB + j * c.pb[i];
        }
        r[i] = outR;
        g[i] = outG;
        b[i] = outB;
    }
}

}  // namespace kernels::denoise

namespace {

using detail::IRect;
using detail::Node;
using detail::NodePtr;
using detail::Scratch;
using detail::Tile;
namespace dk = kernels::denoise;

int blurReach(double sigma) { return std::max(1, int(std::ceil(3 * sigma))); }

// The planes of one tile: the prepared picture, B (the median mixed in), the first and
// the second smoothing, and a luma plane.
enum Plane { kPr, kPg, kPb, kBr, kBg, kBb, kFr, kFg, kFb, kSr, kSg, kSb, kLuma, kPlaneCount };

// Every stage's pixels of one tile, in planes over the rectangle the first stage reads
// (rows `stride` floats apart, padded so that blocks of 8 and the smoothing's reach
// stay inside the row). Floats beyond a stage's pixels in a row hold whatever was there
// and only ever feed values beyond its pixels in the next stage, which nothing keeps.
class TilePlanes {
public:
    explicit TilePlanes(const IRect& area)
        : area_(area), stride_((std::size_t(area.width()) + 31) & ~std::size_t(15)),
          scratch_(stride_ * std::size_t(area.height()) * kPlaneCount + 4 * stride_) {
        for (std::size_t i = 0; i < kPlaneCount; ++i) planes_[i] = scratch_.data() + plane() * i;
        ones_ = scratch_.data() + plane() * kPlaneCount;
        std::fill(ones_, ones_ + stride_, 1.0f);
        spare_ = ones_ + stride_;
    }
    std::size_t plane() const { return stride_ * std::size_t(area_.height()); }
    std::size_t stride() const { return stride_; }
    float* at(int index, int x, int y) const {
        return planes_[std::size_t(index)] + stride_ * std::size_t(y - area_.y0) + std::size_t(x - area_.x0);
    }
    // A row of ones (the smoothing's alpha) and three rows to spare.
    const float* ones() const { return ones_; }
    float* spare(int i) const { return spare_ + stride_ * std::size_t(i); }

private:
    IRect area_;
    std::size_t stride_;
    Scratch scratch_;
    std::array<float*, kPlaneCount> planes_;
    float* ones_;
    float* spare_;
};

class SpatialDenoiseNode final : public Node {
public:
    SpatialDenoiseNode(NodePtr prepared, const IRect& extent, const DenoiseStages& s)
        : Node(extent, true), input_(std::move(prepared)), stages_(s) {
        // A mix by nothing (or by NaN) leaves its stage out, as a dissolve returns its
        // first picture then; a blur of no width is no blur.
        if (stages_.medianAmount && !(*stages_.medianAmount > 0)) stages_.medianAmount.reset();
        if (!(stages_.secondAmount > 0)) stages_.secondLevel.reset();
        const double sigma = s.chromaSigma;
        blurReach_ = sigma > 0 && std::isfinite(sigma) ? blurReach(sigma) : 0;
        // What each stage reads beyond its pixels: the median 1, each smoothing 2.
        margin_ = (stages_.medianAmount ? 1 : 0) + 2 + (stages_.secondLevel ? 2 : 0) + blurReach_;
        // The Gaussian's weights as the blur filter takes them.
        std::vector<double> w(std::size_t(2 * blurReach_ + 1), 1.0);
        double sum = blurReach_ == 0 ? 1 : 0;
        for (int i = -blurReach_; blurReach_ > 0 && i <= blurReach_; ++i)
            sum += w[std::size_t(i + blurReach_)] = std::exp(-0.5 * i * i / (sigma * sigma));
        for (double v : w) blur_.push_back(float(v / sum));
        // The smoothing's binomial weights.
        static constexpr float kBinomial[5] = {1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f};
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 5; ++j) smoothing_[5 * k + j] = kBinomial[k] * kBinomial[j];
        // The luma part: each channel becomes (1 − F)·channel + F·Y.
        const double f = s.chromaShare, y[3] = {0.2126, 0.7152, 0.0722};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) luma_[r][c] = float((r == c ? 1 - f : 0) + y[c] * f);
    }

    double footprint() const override { return input_->footprint(); }
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override { return rect.outset(margin_, margin_); }

    void renderInside(const Tile& tile) const override {
        const IRect o = tile.rect;
        const IRect read = o.outset(margin_, margin_);
        TilePlanes planes(read);
        loadPrepared(planes, read);

        // B: the prepared picture, or the median mixed into it.
        IRect area = read;
        int b = kPr;
        if (stages_.medianAmount) {
            area = area.outset(-1, -1);
            median(planes, area);
            b = kBr;
        }
        // The first smoothing, then the second mixed in.
        area = area.outset(-2, -2);
        smooth(planes, b, kFr, area, float(stages_.noiseLevel));
        int d = kFr;
        if (stages_.secondLevel) {
            area = area.outset(-2, -2);
            smooth(planes, kFr, kSr, area, float(*stages_.secondLevel));
            d = kSr;
            const double t = stages_.secondAmount;
            if (!(t >= 1)) mix(planes, kFr, kSr, area, t > 0 ? float(t) : 0.0f);
        }
        chromaMix(planes, d, area, o, tile);
    }

private:
    void loadPrepared(const TilePlanes& planes, const IRect& read) const {
        if (input_->rowCapable()) {
            // Rows straight into the planes, without a tile in between.
            for (int y = read.y0; y < read.y1; ++y)
                for (int x = read.x0; x < read.x1; x += detail::kChunk) {
                    const int n = std::min(detail::kChunk, read.x1 - x);
                    input_->fetchRow(x, y, n,
                                     {planes.at(kPr, x, y), planes.at(kPg, x, y), planes.at(kPb, x, y),
                                      planes.spare(0) + (x - read.x0)});
                }
            return;
        }
        std::optional<Scratch> storage;
        const Tile in = input_->read(read, storage);
        const std::size_t n = std::size_t(read.width());
        for (int y = read.y0; y < read.y1; ++y)
            kernels::deinterleave(in.at(read.x0, y), n, planes.at(kPr, read.x0, y), planes.at(kPg, read.x0, y),
                                  planes.at(kPb, read.x0, y), planes.spare(0));
    }

    // The 3 × 3 median of every channel over `area`, mixed into the picture by its amount.
    void median(const TilePlanes& planes, const IRect& area) const {
        const std::size_t n = std::size_t(area.width());
        const double t = *stages_.medianAmount;
        for (int c = 0; c < 3; ++c)
            for (int y = area.y0; y < area.y1; ++y) {
                const float* rows[9];
                for (int dy = 0; dy < 3; ++dy)
                    for (int dx = 0; dx < 3; ++dx) rows[dy * 3 + dx] = planes.at(kPr + c, area.x0 - 1 + dx, y - 1 + dy);
                float* out = planes.at(kBr + c, area.x0, y);
                kernels::median9(rows, n, out);
                if (!(t >= 1)) dk::mixInto(planes.at(kPr + c, area.x0, y), out, n, float(t));
            }
    }

    // The edge-keeping smoothing of the planes from `from` into those from `to` over `area`.
    void smooth(const TilePlanes& planes, int from, int to, const IRect& area, float level) const {
        const IRect source = area.outset(2, 2);
        const std::size_t sourceWidth = std::size_t(source.width());
        for (int y = source.y0; y < source.y1; ++y)
            kernels::luma(planes.at(from, source.x0, y), planes.at(from + 1, source.x0, y),
                          planes.at(from + 2, source.x0, y), sourceWidth + 8, planes.at(kLuma, source.x0, y));
        const float inverseLevel = level > 0 ? 1 / level : 0;
        float weights[25];
        std::copy(std::begin(smoothing_), std::end(smoothing_), weights);
        if (!(level > 0)) {
            std::fill(std::begin(weights), std::end(weights), 0.0f);
            weights[12] = 1;
        }
        kernels::SmoothingRows rows;
        for (int y = area.y0; y < area.y1; ++y) {
            for (int k = 0; k < 5; ++k) {
                const int sy = y - 2 + k;
                rows.y[k] = planes.at(kLuma, source.x0, sy);
                rows.r[k] = planes.at(from, source.x0, sy);
                rows.g[k] = planes.at(from + 1, source.x0, sy);
                rows.b[k] = planes.at(from + 2, source.x0, sy);
                rows.a[k] = nullptr;  // opaque
            }
            kernels::edgeKeepingSmooth(rows, std::size_t(area.width()), weights, inverseLevel, 0,
                                       planes.at(to, area.x0, y), planes.at(to + 1, area.x0, y),
                                       planes.at(to + 2, area.x0, y), nullptr);
        }
    }

    // (1 − t)·first + t·second into the second's planes.
    void mix(const TilePlanes& planes, int first, int second, const IRect& area, float t) const {
        for (int c = 0; c < 3; ++c)
            for (int y = area.y0; y < area.y1; ++y)
                dk::mixInto(planes.at(first + c, area.x0, y), planes.at(second + c, area.x0, y),
                            std::size_t(area.width()), t);
    }

    // The chroma of the smoothed planes from `d` over `area` (the tile grown by the
    // blur's reach) blurred, combined with their luma part, mixed into the prepared
    // picture and written to the tile.
    void chromaMix(const TilePlanes& planes, int d, const IRect& area, const IRect& o, const Tile& tile) const {
        // The chroma of red and blue go into the planes B used, which are free by now.
        const std::size_t width = std::size_t(area.width());
        for (int y = area.y0; y < area.y1; ++y) {
            const float* r = planes.at(d, area.x0, y);
            const float* b = planes.at(d + 2, area.x0, y);
            float* luma = planes.at(kLuma, area.x0, y);
            kernels::luma(r, planes.at(d + 1, area.x0, y), b, width, luma);
            dk::chroma(r, b, luma, width, planes.at(kBr, area.x0, y), planes.at(kBb, area.x0, y));
        }
        const int reach = blurReach_, taps = 2 * reach + 1;
        const std::size_t n = std::size_t(o.width());
        // The rows of one vertical pass: on the stack for every blur the filter asks for.
        const float* onStack[128];
        std::vector<const float*> onHeap(taps > 128 ? std::size_t(taps) : 0);
        const float** rows = taps > 128 ? onHeap.data() : onStack;
        float* vertical = planes.spare(0);
        float* blurred[2] = {planes.spare(1), planes.spare(2)};
        // The results go to planes nothing reads again.
        const int out = d == kFr ? kSr : kFr;
        dk::Combine c{};
        std::memcpy(c.luma, luma_, sizeof luma_);
        c.share = float(stages_.chromaShare);
        c.finalAmount = stages_.finalAmount >= 1 ? 1.0f : float(std::max(0.0, stages_.finalAmount));
        for (int y = o.y0; y < o.y1; ++y) {
            for (int channel = 0; channel < 2; ++channel) {
                const int plane = channel == 0 ? kBr : kBb;
                for (int k = 0; k < taps; ++k) rows[k] = planes.at(plane, area.x0, y - reach + k);
                dk::sumRows(rows, blur_.data(), taps, width, vertical);
                dk::correlateRow(vertical, blur_.data(), taps, n, blurred[channel]);
            }
            c.r = planes.at(d, o.x0, y), c.g = planes.at(d + 1, o.x0, y), c.b = planes.at(d + 2, o.x0, y);
            c.cr = blurred[0], c.cb = blurred[1];
            c.pr = planes.at(kPr, o.x0, y), c.pg = planes.at(kPg, o.x0, y), c.pb = planes.at(kPb, o.x0, y);
            float* outR = planes.at(out, o.x0, y);
            float* outG = planes.at(out + 1, o.x0, y);
            float* outB = planes.at(out + 2, o.x0, y);
            dk::combine(c, n, outR, outG, outB);
            kernels::interleave(outR, outG, outB, planes.ones(), n, tile.at(o.x0, y));
        }
    }

    NodePtr input_;
    DenoiseStages stages_;
    int blurReach_ = 0, margin_ = 0;
    std::vector<float> blur_;
    float smoothing_[25];
    float luma_[3][3];
};

}  // namespace

Image denoisedByStages(const Image& prepared, const Rect& extent, const DenoiseStages& stages) {
    const IRect e = IRect::rounded(extent);
    if (!prepared.node() || e.empty() || e.isInfinite()) return Image();
    return Image(std::make_shared<SpatialDenoiseNode>(prepared.node(), e, stages), prepared.colorSpace());
}

}  // namespace kelmo::pixel
