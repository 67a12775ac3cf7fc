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

// The same taps, every pixel given the same number, `width`: runs are padded with
// zero weights inside the range read, which leaves every sum exactly as it was, so
// that pixels can be summed side by side. A pixel without taps reads nothing
// (`opaque` 0) and sums to 0.
struct EvenTaps {
    std::vector<int> first;
    std::vector<float> weights;  // width weights per pixel
    std::vector<float> opaque;   // its alpha: 1, or 0 without taps
    int width = 0;
    int lo = 0, hi = 0;
};

EvenTaps evened(const MemoryTaps& taps) {
    EvenTaps even;
    even.lo = taps.lo;
    even.hi = taps.hi;
    for (int n : taps.count) even.width = std::max(even.width, n);
    const std::size_t pixels = taps.first.size();
    even.first.resize(pixels, taps.lo);
    even.opaque.resize(pixels, 0);
    even.weights.resize(pixels * std::size_t(even.width), 0);
    for (std::size_t j = 0; j < pixels; ++j) {
        const int n = taps.count[j];
        if (n == 0) continue;
        const int first = std::min(taps.first[j], taps.hi - even.width);
        even.first[j] = first;
        even.opaque[j] = 1;
        std::copy_n(taps.weights.data() + taps.offset[j], n,
                    even.weights.data() + j * std::size_t(even.width) + std::size_t(taps.first[j] - first));
    }
    return even;
}

using Float8 = float __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Short8 = std::uint16_t __attribute__((vector_size(16)));

// Eight samples as floats; a reference rather than a return value, so that the
// vector never crosses a call boundary of the baseline build.
inline void floats8(const std::uint16_t* p, Float8& out) {
    Short8 v;
    std::memcpy(&v, p, sizeof v);
    out = __builtin_convertvector(v, Float8);
}

// out[i] = Σ_k weights[k]·rows[k][i]: blocks of 32 values stay in registers while
// every row is added.
KELMO_PIXEL_KERNEL void sumRows(const std::uint16_t* const* rows, const float* weights, int taps, std::size_t n,
                                float* __restrict out) {
    std::size_t i0 = 0;
    for (; i0 + 32 <= n; i0 += 32) {
        Float8 a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int k = 0; k < taps; ++k) {
            const float w = weights[k];
            const std::uint16_t* in = rows[k] + i0;
            Float8 v0, v1, v2, v3;
            floats8(in, v0);
            floats8(in + 8, v1);
            floats8(in + 16, v2);
            floats8(in + 24, v3);
            a0 += w * v0;
            a1 += w * v1;
            a2 += w * v2;
            a3 += w * v3;
        }
        std::memcpy(out + i0, &a0, sizeof a0);
        std::memcpy(out + i0 + 8, &a1, sizeof a1);
        std::memcpy(out + i0 + 16, &a2, sizeof a2);
        std::memcpy(out + i0 + 24, &a3, sizeof a3);
    }
    for (; i0 < n; ++i0) {
        float acc = 0;
        for (int k = 0; k < taps; ++k) acc += weights[k] * float(rows[k][i0]);
        out[i0] = acc;
    }
}

// Output pixels along a summed row of RGBA floats that starts at memory pixel `lo`:
// pixel j, stored `step` floats after pixel j − 1, is the taps' weighted sum of red,
// green and blue, with its alpha. Eight pixels at a time, so that their sums proceed
// side by side instead of each waiting on its last addition.
template <std::size_t lanes>
__attribute__((always_inline)) inline void sumPixels(const float* __restrict row, const EvenTaps& taps, std::size_t j,
                                                     std::size_t step, float* __restrict out) {
    const std::size_t width = std::size_t(taps.width);
    Float4 acc[lanes] = {};
    const float* p[lanes];
    const float* w[lanes];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < lanes; ++i) {
        p[i] = row + 4 * std::ptrdiff_t(taps.first[j + i] - taps.lo);
        w[i] = taps.weights.data() + (j + i) * width;
    }
    for (std::size_t k = 0; k < width; ++k)
#pragma GCC unroll 8
        for (std::size_t i = 0; i < lanes; ++i) {
            Float4 v;
            std::memcpy(&v, p[i] + 4 * k, sizeof v);
            acc[i] += w[i][k] * v;
        }
#pragma GCC unroll 8
    for (std::size_t i = 0; i < lanes; ++i) {
        acc[i][3] = taps.opaque[j + i];
        std::memcpy(out + (j + i) * step, &acc[i], sizeof acc[i]);
    }
}

KELMO_PIXEL_KERNEL void sumAcross(const float* __restrict row, const EvenTaps& taps, std::size_t step,
                                  float* __restrict out) {
    constexpr std::size_t lanes = 8;
    const std::size_t n = taps.first.size();
    std::size_t j = 0;
    for (; j + lanes <= n; j += lanes) sumPixels<lanes>(row, taps, j, step, out);
    for (; j < n; ++j) sumPixels<1>(row, taps, j, step, out);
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
    const EvenTaps along = evened(byColumns);
    const std::size_t lines = byRows.first.size(), pixels = along.first.size();
    const int lo = along.lo;
    const std::size_t rowFloats = 4 * std::size_t(along.hi - lo);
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
            sumAcross(sums.data(), along, step, line);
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
