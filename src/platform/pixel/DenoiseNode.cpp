// The node behind denoisedByStages (Denoise.h) and its planar inner loops.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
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
using detail::Planes;
using detail::kPreparedRows;
using detail::Node;
using detail::NodePtr;
using detail::Scratch;
using detail::Tile;
namespace dk = kernels::denoise;

// The chroma blur's reach; a blur of no width is no blur.
int blurReach(double sigma) { return sigma > 0 && std::isfinite(sigma) ? std::max(1, int(std::ceil(3 * sigma))) : 0; }

// A mix by nothing (or by NaN) leaves its stage out, as a dissolve returns its first
// picture then.
DenoiseStages withoutEmptyMixes(DenoiseStages s) {
    if (s.medianAmount && !(*s.medianAmount > 0)) s.medianAmount.reset();
    if (!(s.secondAmount > 0)) s.secondLevel.reset();
    return s;
}

// What the stages before the chroma blur read beyond their pixels: the median 1, each
// smoothing 2.
int innerReach(const DenoiseStages& s) { return (s.medianAmount ? 1 : 0) + 2 + (s.secondLevel ? 2 : 0); }

// A render whose picture, grown by the chroma blur's reach, has at most this many
// pixels prepares the filter for all of it (Node::preparedOver): five planes of floats
// over it and three more where the result is mixed back, 64 MB at most.
constexpr std::int64_t kPreparedPixels = std::int64_t(1) << 21;
// The tiles the stages up to the smoothed picture run in when preparing: a multiple of
// 8 wide, so that the smoothing's blocks of 8 end at a tile's edge and never write into
// the next tile's pixels; wide, so that the rows read from the source are long.
constexpr int kPreparedWidth = 256, kPreparedHeight = 64;

// The planes of one tile: the prepared picture, B (the median mixed in), the first and
// the second smoothing, and a luma plane.
enum Plane { kPr, kPg, kPb, kBr, kBg, kBb, kFr, kFg, kFb, kSr, kSg, kSb, kLuma, kPlaneCount };

// A plane of floats over a rectangle of picture space, rows `stride` floats apart.
struct PlaneView {
    float* origin = nullptr;  // the float of (x0, y0)
    std::size_t stride = 0;
    int x0 = 0, y0 = 0;
    float* at(int x, int y) const { return origin + std::ptrdiff_t(stride) * (y - y0) + (x - x0); }
};
using Planes3 = std::array<PlaneView, 3>;

// Planes over a rectangle (rows `stride` floats apart, padded so that blocks of 8 and
// the smoothing's reach stay inside the row), a row of ones and rows to spare. Floats
// beyond a stage's pixels in a row hold whatever was there and only ever feed values
// beyond its pixels in the next stage, which nothing keeps.
class TilePlanes {
public:
    static constexpr int kSpareRows = 7;
    explicit TilePlanes(const IRect& area, int count = kPlaneCount)
        : area_(area), stride_((std::size_t(area.width()) + 31) & ~std::size_t(15)),
          scratch_(stride_ * std::size_t(area.height()) * std::size_t(count) + (kSpareRows + 1) * stride_) {
        for (int i = 0; i < count; ++i) planes_[std::size_t(i)] = scratch_.data() + plane() * std::size_t(i);
        ones_ = scratch_.data() + plane() * std::size_t(count);
        std::fill(ones_, ones_ + stride_, 1.0f);
        spare_ = ones_ + stride_;
    }
    std::size_t plane() const { return stride_ * std::size_t(area_.height()); }
    std::size_t stride() const { return stride_; }
    float* at(int index, int x, int y) const { return view(index).at(x, y); }
    PlaneView view(int index) const { return {planes_[std::size_t(index)], stride_, area_.x0, area_.y0}; }
    Planes3 views(int first) const { return {view(first), view(first + 1), view(first + 2)}; }
    const float* ones() const { return ones_; }
    float* spare(int i) const { return spare_ + stride_ * std::size_t(i); }

private:
    IRect area_;
    std::size_t stride_;
    Scratch scratch_;
    std::array<float*, kPlaneCount> planes_{};
    float* ones_;
    float* spare_;
};

// What the last step reads: the smoothed picture D, its chroma (red and blue minus
// luma) over D's pixels grown by the blur's reach, and the prepared picture.
struct ChromaSources {
    Planes3 d;
    PlaneView cr, cb;
    Planes3 p;
};

// The last step: the chroma blurred, combined with the luma part of D, mixed into the
// prepared picture.
struct LastStep {
    int reach = 0;
    std::vector<float> blur;  // 2 · reach + 1 weights
    dk::Combine combine{};    // its matrix and amounts

    // The vertical pass of the blur over rows y0..y1 of the chroma, columns x0 − reach
    // to x0 + n + reach, a block of columns at a time so that the rows it reads stay in
    // the cache: into `sums` (red's rows, then blue's, `stride` floats apart, each at
    // least n + 2 · reach + 16).
    void vertical(const ChromaSources& c, int y0, int y1, int x0, std::size_t n, float* sums,
                  std::size_t stride) const {
        constexpr std::size_t kColumns = 256;
        const int taps = 2 * reach + 1;
        const std::size_t width = n + 2 * std::size_t(reach);
        // The rows of one vertical pass: on the stack for every blur the filter asks for.
        const float* onStack[128];
        std::vector<const float*> onHeap(taps > 128 ? std::size_t(taps) : 0);
        const float** rows = taps > 128 ? onHeap.data() : onStack;
        for (int channel = 0; channel < 2; ++channel) {
            const PlaneView& plane = channel == 0 ? c.cr : c.cb;
            float* first = sums + stride * std::size_t(channel) * std::size_t(y1 - y0);
            for (std::size_t x = 0; x < width; x += kColumns) {
                const std::size_t m = std::min(kColumns, width - x);
                for (int y = y0; y < y1; ++y) {
                    for (int k = 0; k < taps; ++k) rows[k] = plane.at(x0 - reach + int(x), y - reach + k);
                    dk::sumRows(rows, blur.data(), taps, m, first + stride * std::size_t(y - y0) + x);
                }
            }
        }
    }

    // Row y from x0 on, n pixels, into the three planes `out`, from the vertical sums
    // of its red and blue chroma; each of `blurred` holds n + 8 floats.
    void finish(const ChromaSources& c, int y, int x0, std::size_t n, const float* const* sums,
                float* const* blurred, float* const* out) const {
        const int taps = 2 * reach + 1;
        for (int channel = 0; channel < 2; ++channel)
            dk::correlateRow(sums[channel], blur.data(), taps, n, blurred[channel]);
        dk::Combine m = combine;
        m.r = c.d[0].at(x0, y), m.g = c.d[1].at(x0, y), m.b = c.d[2].at(x0, y);
        m.cr = blurred[0], m.cb = blurred[1];
        m.pr = c.p[0].at(x0, y), m.pg = c.p[1].at(x0, y), m.pb = c.p[2].at(x0, y);
        dk::combine(m, n, out[0], out[1], out[2]);
    }
};

// The squares of an area, computed by the rows that read them: the first row a thread
// is asked for has it claim the squares no thread has claimed yet, in order from one
// counter, and a row then waits only for the squares it reads. So the squares and the
// rows run in one pass over the threads: the rows over the first squares start while
// the last ones are still being computed.
class SquareQueue {
public:
    using Compute = std::function<void(const IRect&)>;
    SquareQueue(const IRect& area, int width, int height, Compute compute)
        : area_(area), width_(width), height_(height), columns_(std::size_t((area.width() + width - 1) / width)),
          count_(columns_ * std::size_t((area.height() + height - 1) / height)), compute_(std::move(compute)),
          state_(std::make_unique<std::atomic<int>[]>(count_)) {}

    // Every square over rows y0 to y1 computed, after this thread has computed the
    // squares left unclaimed; throws when one of them failed.
    void ready(int y0, int y1) const {
        for (std::size_t i = next_.load(); i < count_;)
            if (next_.compare_exchange_weak(i, i + 1)) {
                run(i);
                i = next_.load();
            }
        y0 = std::max(y0, area_.y0), y1 = std::min(y1, area_.y1);
        if (y1 <= y0) return;
        const std::size_t first = std::size_t((y0 - area_.y0) / height_) * columns_;
        const std::size_t last = std::size_t((y1 - 1 - area_.y0) / height_ + 1) * columns_;
        for (std::size_t i = first; i < last; ++i) {
            run(i);
            int state;
            while ((state = state_[i].load(std::memory_order_acquire)) == kRunning)
                state_[i].wait(kRunning, std::memory_order_acquire);
            if (state == kFailed) throw std::runtime_error("the noise filter could not prepare its picture");
        }
    }

private:
    enum : int { kWaiting, kRunning, kDone, kFailed };
    void run(std::size_t i) const {
        int expected = kWaiting;
        if (!state_[i].compare_exchange_strong(expected, kRunning)) return;
        const int cx = int(i % columns_), cy = int(i / columns_);
        const IRect square{area_.x0 + cx * width_, area_.y0 + cy * height_, std::min(area_.x1, area_.x0 + (cx + 1) * width_),
                           std::min(area_.y1, area_.y0 + (cy + 1) * height_)};
        try {
            compute_(square);
        } catch (...) {
            state_[i].store(kFailed, std::memory_order_release);
            state_[i].notify_all();
            throw;
        }
        state_[i].store(kDone, std::memory_order_release);
        state_[i].notify_all();
    }

    IRect area_;
    int width_, height_;
    std::size_t columns_, count_;
    Compute compute_;
    std::unique_ptr<std::atomic<int>[]> state_;
    mutable std::atomic<std::size_t> next_{0};
};

// The filter prepared for a region: D and its chroma over the region grown by the
// blur's reach (and the prepared picture where it is mixed back), computed in squares
// as the rows ask for them, from which each row runs the last step alone.
class PreparedDenoiseNode final : public Node {
public:
    // `square` computes D and the chroma of a square of the grown region (and copies
    // the prepared picture inside the region) into sources().
    PreparedDenoiseNode(const IRect& region, std::shared_ptr<const LastStep> last,
                        const std::function<void(const PreparedDenoiseNode&, const IRect&)>& square)
        : Node(region, true), last_(std::move(last)),
          chroma_(region.outset(last_->reach, last_->reach), 5),
          squares_(region.outset(last_->reach, last_->reach), kPreparedWidth, kPreparedHeight,
                   [this, square](const IRect& t) { square(*this, t); }) {
        if (last_->combine.finalAmount < 1) prepared_.emplace(region, 3);
        const Planes3 d = chroma_.views(0);
        sources_ = {d, chroma_.view(3), chroma_.view(4), prepared_ ? prepared_->views(0) : d};
    }
    bool rowCapable() const override { return true; }
    // Where the stages before write: D, the chroma, and the prepared picture or none.
    const ChromaSources& sources() const { return sources_; }
    bool keepsPrepared() const { return prepared_.has_value(); }

    // Rows come in runs of one strip, top to bottom: the blur's vertical pass runs for
    // kPreparedRows whole rows at a time and is kept per thread for the runs after.
    void fetchRowInside(int x, int y, int n, const Planes& out) const override {
        const IRect& e = extent();
        const auto width = std::size_t(e.width()), count = std::size_t(n);
        const std::size_t stride = (width + 2 * std::size_t(last_->reach) + 31) & ~std::size_t(15);
        thread_local KeptSums band;
        if (!(band.owner == serial_ && band.y0 <= y && y < band.y1)) {
            band = {serial_, y, std::min(e.y1, y + kPreparedRows), std::move(band.sums)};
            squares_.ready(band.y0 - last_->reach, band.y1 + last_->reach);
            band.sums.resize(2 * std::size_t(kPreparedRows) * stride + 2 * std::size_t(detail::kChunk + 8));
            last_->vertical(sources_, band.y0, band.y1, e.x0, width, band.sums.data(), stride);
        }
        const auto rows = std::size_t(band.y1 - band.y0), row = std::size_t(y - band.y0);
        // The sums from the first tap of the run's first pixel on.
        const float* sums[2] = {band.sums.data() + stride * row + std::size_t(x - e.x0),
                                band.sums.data() + stride * (rows + row) + std::size_t(x - e.x0)};
        float* blurred[2] = {band.sums.data() + 2 * std::size_t(kPreparedRows) * stride, nullptr};
        blurred[1] = blurred[0] + detail::kChunk + 8;
        float* planes[3] = {out.r, out.g, out.b};
        last_->finish(sources_, y, x, count, sums, blurred, planes);
        std::fill(out.a, out.a + count, 1.0f);
    }

private:
    // The vertical sums of a band of whole rows, for the prepared node `owner`.
    struct KeptSums {
        std::uint64_t owner = 0;
        int y0 = 0, y1 = 0;
        std::vector<float> sums;
    };
    static std::uint64_t nextSerial() {
        static std::atomic<std::uint64_t> serial{0};
        return ++serial;
    }

    std::uint64_t serial_ = nextSerial();  // never 0, never reused
    std::shared_ptr<const LastStep> last_;
    TilePlanes chroma_;
    SquareQueue squares_;
    std::optional<TilePlanes> prepared_;
    ChromaSources sources_;
};

class SpatialDenoiseNode final : public Node, public std::enable_shared_from_this<SpatialDenoiseNode> {
public:
    SpatialDenoiseNode(NodePtr prepared, const IRect& extent, const DenoiseStages& s)
        : Node(extent, true), input_(std::move(prepared)), stages_(withoutEmptyMixes(s)) {
        auto last = std::make_shared<LastStep>();
        const double sigma = s.chromaSigma;
        const int reach = blurReach(sigma);
        last->reach = reach;
        innerReach_ = innerReach(stages_);
        margin_ = innerReach_ + reach;
        // The Gaussian's weights as the blur filter takes them.
        std::vector<double> w(std::size_t(2 * reach + 1), 1.0);
        double sum = reach == 0 ? 1 : 0;
        for (int i = -reach; reach > 0 && i <= reach; ++i)
            sum += w[std::size_t(i + reach)] = std::exp(-0.5 * i * i / (sigma * sigma));
        for (double v : w) last->blur.push_back(float(v / sum));
        // The smoothing's binomial weights.
        static constexpr float kBinomial[5] = {1 / 16.f, 4 / 16.f, 6 / 16.f, 4 / 16.f, 1 / 16.f};
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 5; ++j) smoothing_[5 * k + j] = kBinomial[k] * kBinomial[j];
        // The luma part: each channel becomes (1 − F)·channel + F·Y.
        const double f = s.chromaShare, y[3] = {0.2126, 0.7152, 0.0722};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) last->combine.luma[r][c] = float((r == c ? 1 - f : 0) + y[c] * f);
        last->combine.share = float(stages_.chromaShare);
        last->combine.finalAmount = stages_.finalAmount >= 1 ? 1.0f : float(std::max(0.0, stages_.finalAmount));
        last_ = std::move(last);
    }

    double footprint() const override { return input_->footprint(); }
    std::size_t inputCount() const override { return 1; }
    const Node* inputAt(std::size_t) const override { return input_.get(); }
    IRect inputRegion(std::size_t, const IRect& rect) const override { return rect.outset(margin_, margin_); }

    void renderInside(const Tile& tile) const override {
        const IRect o = tile.rect;
        const IRect read = o.outset(margin_, margin_);
        TilePlanes planes(read);
        const Planes3 d = smoothed(planes, read, nullptr);
        // The chroma goes into the planes B used, which are free by now.
        const ChromaSources c{d, planes.view(kBr), planes.view(kBb), planes.views(kPr)};
        splitChroma(c, o.outset(last_->reach, last_->reach), planes.spare(0));
        float* blurred[2] = {planes.spare(2), planes.spare(3)};
        float* out[3] = {planes.spare(4), planes.spare(5), planes.spare(6)};
        const std::size_t n = std::size_t(o.width());
        const float* sums[2] = {planes.spare(0), planes.spare(0) + planes.stride()};
        for (int y = o.y0; y < o.y1; ++y) {
            last_->vertical(c, y, y + 1, o.x0, n, planes.spare(0), planes.stride());
            last_->finish(c, y, o.x0, n, sums, blurred, out);
            kernels::interleave(out[0], out[1], out[2], planes.ones(), n, tile.at(o.x0, y));
        }
    }

    // Over a small region, the stages up to the smoothed picture and its chroma run
    // once over the region grown by the blur's reach, in squares that pay only the
    // small reach of those stages; the blur's wide reach is then paid by no square.
    // The squares are computed by the rows that read them, so nothing runs here.
    NodePtr preparedOver(const IRect& region, const ParallelFor&) const override {
        const int reach = last_->reach;
        if (region.outset(reach, reach).area() > kPreparedPixels) return nullptr;
        return std::make_shared<PreparedDenoiseNode>(
            region, last_, [self = shared_from_this()](const PreparedDenoiseNode& prepared, const IRect& t) {
                self->prepareSquare(prepared, t);
            });
    }

private:
    // D and the chroma over the square `t` of the prepared node's grown region, and
    // the prepared picture where it lies inside the region.
    void prepareSquare(const PreparedDenoiseNode& prepared, const IRect& t) const {
        const ChromaSources& c = prepared.sources();
        const IRect read = t.outset(innerReach_, innerReach_);
        TilePlanes planes(read);
        smoothed(planes, read, &c.d);
        splitChroma({c.d, c.cr, c.cb, {}}, t, planes.spare(0));
        const IRect kept = t.intersect(prepared.extent());
        if (!prepared.keepsPrepared() || kept.empty()) return;
        const std::size_t bytes = sizeof(float) * std::size_t(kept.width());
        for (int y = kept.y0; y < kept.y1; ++y)
            for (int k = 0; k < 3; ++k) std::memcpy(c.p[std::size_t(k)].at(kept.x0, y), planes.at(kPr + k, kept.x0, y), bytes);
    }

    // The stages up to the smoothed picture D over `read` shrunk by their reach: B, the
    // first smoothing, then the second mixed in. D goes to `out` when given, else to
    // the tile's planes; gives where it went.
    Planes3 smoothed(const TilePlanes& planes, const IRect& read, const Planes3* out) const {
        loadPrepared(planes, read);
        IRect area = read;
        int b = kPr;
        if (stages_.medianAmount) {
            area = area.outset(-1, -1);
            median(planes, area);
            b = kBr;
        }
        area = area.outset(-2, -2);
        if (!stages_.secondLevel) {
            const Planes3 d = out ? *out : planes.views(kFr);
            smooth(planes, planes.views(b), d, area, float(stages_.noiseLevel));
            return d;
        }
        smooth(planes, planes.views(b), planes.views(kFr), area, float(stages_.noiseLevel));
        area = area.outset(-2, -2);
        const Planes3 d = out ? *out : planes.views(kSr);
        smooth(planes, planes.views(kFr), d, area, float(*stages_.secondLevel));
        const double t = stages_.secondAmount;
        if (!(t >= 1)) mix(planes.views(kFr), d, area, t > 0 ? float(t) : 0.0f);
        return d;
    }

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

    // The edge-keeping smoothing of `from` into `to` over `area` (luma in the tile's
    // luma plane).
    void smooth(const TilePlanes& planes, const Planes3& from, const Planes3& to, const IRect& area,
                float level) const {
        const IRect source = area.outset(2, 2);
        const std::size_t sourceWidth = std::size_t(source.width());
        for (int y = source.y0; y < source.y1; ++y)
            kernels::luma(from[0].at(source.x0, y), from[1].at(source.x0, y), from[2].at(source.x0, y),
                          sourceWidth + 8, planes.at(kLuma, source.x0, y));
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
                rows.r[k] = from[0].at(source.x0, sy);
                rows.g[k] = from[1].at(source.x0, sy);
                rows.b[k] = from[2].at(source.x0, sy);
                rows.a[k] = nullptr;  // opaque
            }
            kernels::edgeKeepingSmooth(rows, std::size_t(area.width()), weights, inverseLevel, 0,
                                       to[0].at(area.x0, y), to[1].at(area.x0, y), to[2].at(area.x0, y), nullptr);
        }
    }

    // (1 − t)·first + t·second into the second's planes.
    static void mix(const Planes3& first, const Planes3& second, const IRect& area, float t) {
        for (std::size_t c = 0; c < 3; ++c)
            for (int y = area.y0; y < area.y1; ++y)
                dk::mixInto(first[c].at(area.x0, y), second[c].at(area.x0, y), std::size_t(area.width()), t);
    }

    // The chroma of D over `area` into the chroma planes; `luma` holds a row.
    static void splitChroma(const ChromaSources& c, const IRect& area, float* luma) {
        const std::size_t width = std::size_t(area.width());
        for (int y = area.y0; y < area.y1; ++y) {
            const float* r = c.d[0].at(area.x0, y);
            const float* b = c.d[2].at(area.x0, y);
            kernels::luma(r, c.d[1].at(area.x0, y), b, width, luma);
            dk::chroma(r, b, luma, width, c.cr.at(area.x0, y), c.cb.at(area.x0, y));
        }
    }

    NodePtr input_;
    DenoiseStages stages_;
    int innerReach_ = 0, margin_ = 0;
    std::shared_ptr<const LastStep> last_;
    float smoothing_[25];
};

}  // namespace

int denoiseReach(const DenoiseStages& stages) {
    return innerReach(withoutEmptyMixes(stages)) + blurReach(stages.chromaSigma);
}

Image denoisedByStages(const Image& prepared, const Rect& extent, const DenoiseStages& stages) {
    const IRect e = IRect::rounded(extent);
    if (!prepared.node() || e.empty() || e.isInfinite()) return Image();
    return Image(std::make_shared<SpatialDenoiseNode>(prepared.node(), e, stages), prepared.colorSpace());
}

}  // namespace kelmo::pixel
