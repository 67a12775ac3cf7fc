#include "platform/raw/RawPreviewFit.h"

#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/Fit.h"
#include "platform/pixel/Kernels.h"
#include "platform/pixel/LanczosTaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kelmo {

namespace {

// The taps of one output axis in the memory order of LibRaw's picture: output pixel J
// (counted as bitmaps count, from the top or the left) reads memory pixels first[J] …
// first[J] + count[J] − 1 along that axis with the weights at offset[J].
struct MemoryTaps {
    std::vector<int> first, count;
    std::vector<std::size_t> offset;
    std::vector<float> weights;
    int lo = 0, hi = 0;  // memory pixels read along the axis
};

// The taps of an upright axis of `length` pixels fitted to `outLength` by `scale`.
// The filter is the engine's, worked out in picture coordinates, which count the
// rows from the bottom (`upward`), then moved to memory: upright pixel i is memory
// pixel border + i, counted from the far end when the axis is mirrored. A box
// reduction before the filter is folded into its weights; every weight is multiplied
// by `gain`.
MemoryTaps axisTaps(int length, int outLength, double scale, bool upward, int border, int memoryLength, bool mirror,
                    float gain) {
    MemoryTaps taps;
    taps.first.resize(std::size_t(outLength));
    taps.count.resize(std::size_t(outLength));
    taps.offset.resize(std::size_t(outLength));
    const auto memory = [&](int picture) {
        const int upright = upward ? length - 1 - picture : picture;
        return mirror ? memoryLength - 1 - (border + upright) : border + upright;
    };
    // Moving to memory keeps the order of the pixels or reverses it.
    const bool reversed = upward != mirror;

    const int box = scale < 1 ? pixel::lanczosBoxFactor(scale) : 1;
    const int boxed = (length + box - 1) / box;
    pixel::LanczosAxis axis;
    if (scale < 1) axis = pixel::lanczosTaps(0, outLength, scale * box, 0, 0, boxed, 0, length * scale);
    bool any = false;
    std::vector<float> dense;
    for (int J = 0; J < outLength; ++J) {
        const int j = upward ? outLength - 1 - J : J;
        dense.clear();
        int p0 = j;  // first picture pixel read
        if (scale >= 1) {
            dense.push_back(1);
        } else {
            const std::size_t n = std::size_t(axis.count[std::size_t(j)]);
            const int b0 = axis.first[std::size_t(j)];
            p0 = b0 * box;
            for (std::size_t b = 0; b < n; ++b) {
                const int from = (b0 + int(b)) * box, to = std::min(length, from + box);
                const float w = axis.weights[axis.offset[std::size_t(j)] + b] / float(to - from);
                dense.insert(dense.end(), std::size_t(to - from), w);
            }
        }
        taps.offset[std::size_t(J)] = taps.weights.size();
        taps.count[std::size_t(J)] = int(dense.size());
        if (dense.empty()) {
            taps.first[std::size_t(J)] = 0;
            continue;
        }
        const int p1 = p0 + int(dense.size()) - 1;
        if (reversed) std::reverse(dense.begin(), dense.end());
        const int first = std::min(memory(p0), memory(p1)), last = std::max(memory(p0), memory(p1));
        taps.first[std::size_t(J)] = first;
        for (float w : dense) taps.weights.push_back(w * gain);
        taps.lo = any ? std::min(taps.lo, first) : first;
        taps.hi = any ? std::max(taps.hi, last + 1) : last + 1;
        any = true;
    }
    return taps;
}

using Float16 = float __attribute__((vector_size(64)));
using Float4 = float __attribute__((vector_size(16)));
using Short16 = std::uint16_t __attribute__((vector_size(32)));

// out[i] = Σ_k weights[k]·rows[k][i]: blocks of 64 values stay in registers while
// every row is added.
KELMO_PIXEL_KERNEL void sumRows(const std::uint16_t* const* rows, const float* weights, int taps, std::size_t n,
                                float* __restrict out) {
    std::size_t i0 = 0;
    for (; i0 + 64 <= n; i0 += 64) {
        Float16 a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int k = 0; k < taps; ++k) {
            const float w = weights[k];
            Short16 in[4];
            std::memcpy(in, rows[k] + i0, sizeof in);
            a0 += w * __builtin_convertvector(in[0], Float16);
            a1 += w * __builtin_convertvector(in[1], Float16);
            a2 += w * __builtin_convertvector(in[2], Float16);
            a3 += w * __builtin_convertvector(in[3], Float16);
        }
        std::memcpy(out + i0, &a0, sizeof a0);
        std::memcpy(out + i0 + 16, &a1, sizeof a1);
        std::memcpy(out + i0 + 32, &a2, sizeof a2);
        std::memcpy(out + i0 + 48, &a3, sizeof a3);
    }
    for (; i0 < n; ++i0) {
        float acc = 0;
        for (int k = 0; k < taps; ++k) acc += weights[k] * float(rows[k][i0]);
        out[i0] = acc;
    }
}

// One RGBA pixel from a row of RGBA floats that starts at memory pixel `lo`: the taps'
// weighted sum of red, green and blue, alpha 1.
inline void sumPixel(const float* row, int lo, const MemoryTaps& taps, std::size_t j, float* out) {
    Float4 acc = {};
    const float* w = taps.weights.data() + taps.offset[j];
    const float* p = row + 4 * std::ptrdiff_t(taps.first[j] - lo);
    for (int k = 0, n = taps.count[j]; k < n; ++k) {
        Float4 v;
        std::memcpy(&v, p + 4 * k, sizeof v);
        acc += w[k] * v;
    }
    acc[3] = 1;
    std::memcpy(out, &acc, sizeof acc);
}

}  // namespace

pixel::Bitmap fittedHalfFloat(const RawLinearPicture& picture, int border, double longEdge) {
    if (!picture.samples || picture.width <= 0 || picture.height <= 0 || border < 0) return {};
    const int width = picture.orientedWidth() - 2 * border, height = picture.orientedHeight() - 2 * border;
    if (width <= 0 || height <= 0) return {};
    const double scale = pixel::fitLongEdgeScale(width, height, longEdge);
    const pixel::Size size = pixel::fitLongEdgeSize(width, height, longEdge);
    const int outWidth = int(size.width), outHeight = int(size.height);
    if (outWidth <= 0 || outHeight <= 0) return {};

    // Upright columns run along memory rows unless the picture is turned a quarter;
    // bit 1 mirrors memory columns, bit 2 memory rows.
    const int flip = picture.flip & 7;
    const bool quarter = flip & 4;
    const bool columnsMirrored = quarter ? (flip & 2) : (flip & 1);
    const bool rowsMirrored = quarter ? (flip & 1) : (flip & 2);
    constexpr float gain = 1.0f / 65535.0f;
    const MemoryTaps across = axisTaps(width, outWidth, scale, false, border, quarter ? picture.height : picture.width,
                                       columnsMirrored, quarter ? gain : 1.0f);
    const MemoryTaps down = axisTaps(height, outHeight, scale, true, border, quarter ? picture.width : picture.height,
                                     rowsMirrored, quarter ? 1.0f : gain);
    // First whole memory rows are summed (one output line a per sum), then along the
    // summed row (one output pixel b per sum).
    const MemoryTaps& byRows = quarter ? across : down;
    const MemoryTaps& byColumns = quarter ? down : across;
    const std::size_t lines = byRows.first.size(), pixels = byColumns.first.size();
    const int lo = byColumns.lo;
    const std::size_t rowFloats = 4 * std::size_t(byColumns.hi - lo);
    const std::size_t stride = 4 * std::size_t(picture.width);

    pixel::Bitmap bitmap(outWidth, outHeight, pixel::PixelFormat::RGBAh);
    // Lines go in groups, so that a quarter-turned picture writes whole runs of
    // output pixels.
    constexpr std::size_t group = 8;
    ThreadPool::shared().parallelFor((lines + group - 1) / group, [&](std::size_t task) {
        thread_local std::vector<float> sums, out;
        thread_local std::vector<const std::uint16_t*> rows;
        sums.resize(rowFloats);
        out.resize(4 * pixels * group);
        const std::size_t a0 = task * group, a1 = std::min(lines, a0 + group), n = a1 - a0;
        for (std::size_t a = a0; a < a1; ++a) {
            const int taps = byRows.count[a];
            float* line = out.data() + (quarter ? 4 * (a - a0) : 4 * pixels * (a - a0));
            const std::size_t step = quarter ? 4 * n : 4;
            if (taps == 0) {
                for (std::size_t b = 0; b < pixels; ++b) std::fill(line + b * step, line + b * step + 4, 0.0f);
                continue;
            }
            rows.resize(std::size_t(taps));
            for (int k = 0; k < taps; ++k)
                rows[std::size_t(k)] = picture.samples + std::size_t(byRows.first[a] + k) * stride + 4 * std::size_t(lo);
            sumRows(rows.data(), byRows.weights.data() + byRows.offset[a], taps, rowFloats, sums.data());
            for (std::size_t b = 0; b < pixels; ++b) {
                float* px = line + b * step;
                if (byColumns.count[b] == 0)
                    std::fill(px, px + 4, 0.0f);
                else
                    sumPixel(sums.data(), lo, byColumns, b, px);
            }
        }
        if (quarter) {
            // Line a is output column a: each output row gets the group's run.
            for (std::size_t b = 0; b < pixels; ++b)
                pixel::kernels::storeHalf(out.data() + 4 * n * b, n, bitmap.row<std::uint16_t>(int(b)) + 4 * a0);
        } else {
            for (std::size_t a = a0; a < a1; ++a)
                pixel::kernels::storeHalf(out.data() + 4 * pixels * (a - a0), pixels, bitmap.row<std::uint16_t>(int(a)));
        }
    });
    return bitmap;
}

}  // namespace kelmo
