/*
 * Turns rows of pixel samples into interleaved float RGBA: subtract an offset, apply a 3x3 matrix,
 * undo the transfer curve, then optionally convert primaries. The three row functions at the end
 * ask hasAVX2 which route to take. Eight pixels at a time go through finish8, and the pixels left
 * over go through pixel, which does the same steps in the same order. Both routes read the curve
 * from a shared TransferTable, built once per transfer and constant afterwards, so threads can
 * convert rows at the same time. After rows written with streaming stores, finishStreaming has to
 * run before another thread reads them.
 */
#include "platform/media/PixelKernel.h"

#include "platform/media/ColorMath.h"

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace kelmo::media {

// Samples the curve at kSegments + 1 evenly spaced codes starting at kLow, 1/kScale apart. A
// linear transfer leaves pairs_ empty, so nothing may index the pairs of an identity table.
TransferTable::TransferTable(ColorTransfer transfer)
    : transfer_(transfer), identity_(transfer == ColorTransfer::linear) {
    if (identity_) return;
    std::vector<float> base(kSegments + 1);
    for (int i = 0; i <= kSegments; ++i) base[i] = static_cast<float>(ColorMath::decode(transfer, kLow + i / double(kScale)));
    pairs_.resize(2 * (kSegments + 1));
    // Each value is stored beside the step to the next one, so a lookup needs one 8-byte read. The
    // last value has no right neighbour and gets slope 0 instead of a read past the end of base.
    for (int i = 0; i <= kSegments; ++i) {
        pairs_[2 * i] = base[i];
        pairs_[2 * i + 1] = i < kSegments ? base[i + 1] - base[i] : 0.0f;
    }
}

// One slot per enumerator, indexed by its number, so `other` has to stay the last one in
// ColorTransfer. Each slot has its own flag: building one curve does not block callers of another,
// and if a build throws, the next call tries again. The reference stays valid until static
// destruction.
const TransferTable& TransferTable::forTransfer(ColorTransfer transfer) {
    constexpr int kinds = static_cast<int>(ColorTransfer::other) + 1;
    static std::array<std::unique_ptr<TransferTable>, kinds> tables;
    static std::array<std::once_flag, kinds> once;
    const int k = static_cast<int>(transfer);
    std::call_once(once[k], [&] { tables[k].reset(new TransferTable(transfer)); });
    return *tables[k];
}

float TransferTable::exact(float code) const { return static_cast<float>(ColorMath::decode(transfer_, code)); }

// Linear interpolation between neighbouring entries. A code that lands at t = 5.25 gives entry 5
// plus a quarter of the step to entry 6. Codes outside the table are computed directly, so they
// are not clipped.
float TransferTable::lookup(float code) const {
    if (identity_) return code;
    const float t = (code - kLow) * kScale;
    // Has to come before the cast below, because converting NaN or an out-of-range float to int is
    // undefined. Past this test t is not negative, so truncation equals floor.
    if (!(t >= 0.0f && t < float(kSegments))) return exact(code);  // also NaN
    const int i = static_cast<int>(t);
    return pairs_[2 * i] + (t - float(i)) * pairs_[2 * i + 1];
}

namespace {

// One pixel of the general path.
inline void pixel(const PixelKernel& k, float a, float b, float c, float alpha, float* o) {
    const float* m = k.matrix;
    const float u = a - k.offset[0], v = b - k.offset[1], w = c - k.offset[2];
    float r = m[0] * u + m[1] * v + m[2] * w;
    float g = m[3] * u + m[4] * v + m[5] * w;
    float bl = m[6] * u + m[7] * v + m[8] * w;
    if (k.transfer) {
        r = k.transfer->lookup(r);
        g = k.transfer->lookup(g);
        bl = k.transfer->lookup(bl);
    }
    // Primaries are mixed after the curve, because the 3x3 conversion holds only for linear light.
    // Alpha passes through neither step.
    if (k.convertPrimaries) {
        const float* p = k.primaries;
        o[0] = p[0] * r + p[1] * g + p[2] * bl;
        o[1] = p[3] * r + p[4] * g + p[5] * bl;
        o[2] = p[6] * r + p[7] * g + p[8] * bl;
    } else {
        o[0] = r;
        o[1] = g;
        o[2] = bl;
    }
    o[3] = alpha;
}

// Handles any count, including 0 and the short tails convertAVX2 leaves. A null alpha means
// opaque, and alphaScale is then not used.
void convertScalar(const PixelKernel& k, const float* a, const float* b, const float* c, const float* alpha, int count,
                   float* out) {
    for (int x = 0; x < count; ++x)
        pixel(k, a[x], b[x], c[x], alpha ? alpha[x] * k.alphaScale : 1.0f, out + 4 * static_cast<std::ptrdiff_t>(x));
}

// Lets single functions use AVX2 and FMA while the rest of the file is built for a plainer
// processor. Such a function may run only after hasAVX2 has returned true, or the processor faults
// on an unknown instruction.
#define KELMO_AVX2 __attribute__((target("avx2,fma")))

// The kernel's constants, broadcast once per row.
struct Vectors {
    __m256 m[9], o[3], p[9];
    bool table, primaries;
    const TransferTable* transfer;
    KELMO_AVX2 explicit Vectors(const PixelKernel& k) {
        for (int i = 0; i < 9; ++i) m[i] = _mm256_set1_ps(k.matrix[i]);
        for (int i = 0; i < 3; ++i) o[i] = _mm256_set1_ps(k.offset[i]);
        for (int i = 0; i < 9; ++i) p[i] = _mm256_set1_ps(k.primaries[i]);
        transfer = k.transfer;
        // False for an identity table as well as for none: lookup8, unlike lookup, does not test
        // for identity and would read the empty pair array.
        table = k.transfer && !k.transfer->isIdentity();
        primaries = k.convertPrimaries;
    }
};

// [value_i, slope_i, value_j, slope_j] from the pair table.
KELMO_AVX2 inline __m128 twoPairs(const double* pairs, int i, int j) {
    // The pointer counts in doubles, so index i covers floats 2i and 2i + 1. The values are only
    // moved, never used as doubles.
    return _mm_castpd_ps(_mm_loadh_pd(_mm_load_sd(pairs + i), pairs + j));
}

// Left-sited chroma of luma columns 2j .. 2j + 7: samples j .. j + 3, each followed
// by its mean with the next one.
KELMO_AVX2 inline __m256 upsampleHalf(const float* plane, int j) {
    // Reads five samples, j to j + 4, so the caller must make sure that the fifth exists. Samples
    // 10, 20, 30, 40, 50 give 10, 15, 20, 25, 30, 35, 40, 45.
    const __m128 c0 = _mm_loadu_ps(plane + j), c1 = _mm_loadu_ps(plane + j + 1);
    const __m128 mid = _mm_mul_ps(_mm_add_ps(c0, c1), _mm_set1_ps(0.5f));
    return _mm256_set_m128(_mm_unpackhi_ps(c0, mid), _mm_unpacklo_ps(c0, mid));
}

// Eight table lookups with linear interpolation. The entries are fetched with plain
// 8-byte loads of (value, slope) pairs, not gather instructions: gathers are
// microcoded and many times slower on processors with the gather data sampling fix.
KELMO_AVX2 inline __m256 lookup8(const TransferTable& table, __m256 v) {
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(v, _mm256_set1_ps(TransferTable::kLow)),
                                   _mm256_set1_ps(TransferTable::kScale));
    // Out-of-domain lanes (and NaN) are clamped for the lookup and fixed afterwards.
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_GE_OQ),
                                        _mm256_cmp_ps(t, _mm256_set1_ps(float(TransferTable::kSegments)), _CMP_LT_OQ));
    // The mask zeroes lanes outside the table, so they fetch entry 0 and every index stays within
    // bounds. The ordered comparisons are false for NaN, which masks it too.
    const __m256 clamped = _mm256_and_ps(t, inside);
    const __m256 whole = _mm256_floor_ps(clamped);
    const __m256 frac = _mm256_sub_ps(clamped, whole);
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_cvttps_epi32(whole));
    const double* pairs = reinterpret_cast<const double*>(table.pairs());
    // Lanes 4 and 5 sit above 0 and 1 because the shuffles below work within each 128-bit half.
    // With this order they yield lanes 0 to 7 in sequence, and no further permute is needed.
    const __m256 q0 = _mm256_set_m128(twoPairs(pairs, at[4], at[5]), twoPairs(pairs, at[0], at[1]));
    const __m256 q1 = _mm256_set_m128(twoPairs(pairs, at[6], at[7]), twoPairs(pairs, at[2], at[3]));
    const __m256 base = _mm256_shuffle_ps(q0, q1, 0x88);   // values of lanes 0..7
    const __m256 slope = _mm256_shuffle_ps(q0, q1, 0xDD);  // slopes
    __m256 result = _mm256_fmadd_ps(frac, slope, base);
    // One bit per lane that still needs the true curve. The test keeps the slow path away from
    // groups that lie wholly inside the table.
    const int outside = ~_mm256_movemask_ps(inside) & 0xFF;
    if (outside) {
        alignas(32) float values[8], results[8];
        _mm256_store_ps(values, v);
        _mm256_store_ps(results, result);
        for (int i = 0; i < 8; ++i)
            if (outside & (1 << i)) results[i] = table.exact(values[i]);
        result = _mm256_load_ps(results);
    }
    return result;
}

// Matrix, curve, primaries and the store of eight RGBA pixels.
KELMO_AVX2 inline void finish8(const Vectors& k, __m256 a, __m256 b, __m256 c, __m256 alpha, float* o, bool streaming) {
    const __m256 u = _mm256_sub_ps(a, k.o[0]), v = _mm256_sub_ps(b, k.o[1]), w = _mm256_sub_ps(c, k.o[2]);
    __m256 r = _mm256_fmadd_ps(k.m[2], w, _mm256_fmadd_ps(k.m[1], v, _mm256_mul_ps(k.m[0], u)));
    __m256 g = _mm256_fmadd_ps(k.m[5], w, _mm256_fmadd_ps(k.m[4], v, _mm256_mul_ps(k.m[3], u)));
    __m256 bl = _mm256_fmadd_ps(k.m[8], w, _mm256_fmadd_ps(k.m[7], v, _mm256_mul_ps(k.m[6], u)));
    if (k.table) {
        r = lookup8(*k.transfer, r);
        g = lookup8(*k.transfer, g);
        bl = lookup8(*k.transfer, bl);
    }
    if (k.primaries) {
        const __m256 rr = _mm256_fmadd_ps(k.p[2], bl, _mm256_fmadd_ps(k.p[1], g, _mm256_mul_ps(k.p[0], r)));
        const __m256 gg = _mm256_fmadd_ps(k.p[5], bl, _mm256_fmadd_ps(k.p[4], g, _mm256_mul_ps(k.p[3], r)));
        const __m256 bb = _mm256_fmadd_ps(k.p[8], bl, _mm256_fmadd_ps(k.p[7], g, _mm256_mul_ps(k.p[6], r)));
        r = rr;
        g = gg;
        bl = bb;
    }
    // Planar to interleaved RGBA, eight pixels into four registers.
    const __m256 rgLo = _mm256_unpacklo_ps(r, g), rgHi = _mm256_unpackhi_ps(r, g);
    const __m256 baLo = _mm256_unpacklo_ps(bl, alpha), baHi = _mm256_unpackhi_ps(bl, alpha);
    // The shuffles pair pixels across the halves: q0 holds pixels 0 and 4, q1 holds 1 and 5, q2
    // holds 2 and 6, q3 holds 3 and 7. The permutes then join low halves into pixels 0 to 3 and
    // high halves into 4 to 7.
    const __m256 q0 = _mm256_shuffle_ps(rgLo, baLo, 0x44), q1 = _mm256_shuffle_ps(rgLo, baLo, 0xEE);
    const __m256 q2 = _mm256_shuffle_ps(rgHi, baHi, 0x44), q3 = _mm256_shuffle_ps(rgHi, baHi, 0xEE);
    const __m256 px01 = _mm256_permute2f128_ps(q0, q1, 0x20), px23 = _mm256_permute2f128_ps(q2, q3, 0x20);
    const __m256 px45 = _mm256_permute2f128_ps(q0, q1, 0x31), px67 = _mm256_permute2f128_ps(q2, q3, 0x31);
    // Streaming stores fault unless `o` is 32-byte aligned. Each group advances by 128 bytes, so
    // an aligned row start keeps every group aligned. The other branch takes any address.
    if (streaming) {
        _mm256_stream_ps(o, px01);
        _mm256_stream_ps(o + 8, px23);
        _mm256_stream_ps(o + 16, px45);
        _mm256_stream_ps(o + 24, px67);
    } else {
        _mm256_storeu_ps(o, px01);
        _mm256_storeu_ps(o + 8, px23);
        _mm256_storeu_ps(o + 16, px45);
        _mm256_storeu_ps(o + 24, px67);
    }
}

KELMO_AVX2 void convertAVX2(const PixelKernel& kernel, const float* a, const float* b, const float* c,
                            const float* alpha, int count, float* out, bool streaming) {
    const Vectors k(kernel);
    const __m256 alphaScale = _mm256_set1_ps(kernel.alphaScale);
    const __m256 one = _mm256_set1_ps(1.0f);
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256 al = alpha ? _mm256_mul_ps(_mm256_loadu_ps(alpha + x), alphaScale) : one;
        finish8(k, _mm256_loadu_ps(a + x), _mm256_loadu_ps(b + x), _mm256_loadu_ps(c + x), al,
                out + 4 * static_cast<std::ptrdiff_t>(x), streaming);
    }
    // The tail is written with ordinary stores even when streaming, since fewer than eight pixels
    // remain.
    if (x < count)
        convertScalar(kernel, a + x, b + x, c + x, alpha ? alpha + x : nullptr, count - x,
                      out + 4 * static_cast<std::ptrdiff_t>(x));
}

// Reads exactly eight samples of one or two bytes, zero-extended so that 65535 stays positive.
// Values keep their integer scale, so the kernel's offset and matrix must account for the bit
// depth.
KELMO_AVX2 inline __m256 loadSamples8(const void* row, bool wide, int x) {
    if (wide)
        return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const std::uint16_t*>(row) + x))));
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(static_cast<const std::uint8_t*>(row) + x))));
}

inline float sample(const void* row, bool wide, int x) {
    return wide ? static_cast<float>(static_cast<const std::uint16_t*>(row)[x])
                : static_cast<float>(static_cast<const std::uint8_t*>(row)[x]);
}

// Left-sited chroma for luma column x: on even columns the sample itself, on odd
// ones the mean of it and its right neighbour.
inline float halfChromaAt(const float* c, int chromaWidth, int x) {
    const int k = x >> 1;
    if (!(x & 1)) return c[k];
    // The last chroma sample has no right neighbour and is averaged with itself. With chromaWidth
    // 4, column 7 gives k = 3 and returns c[3].
    return 0.5f * (c[k] + c[std::min(k + 1, chromaWidth - 1)]);
}

KELMO_AVX2 void planarRowAVX2(const PixelKernel& kernel, const void* luma, bool wide, const float* cb, const float* cr,
                              int chromaWidth, bool half, int width, float* out, bool streaming) {
    const Vectors k(kernel);
    const __m256 one = _mm256_set1_ps(1.0f);
    int x = 0;
    // Whole groups of eight whose chroma neighbours all exist.
    const int vectorEnd = half ? std::min(width, 2 * chromaWidth - 2) : width;
    // For half-width chroma the bound keeps upsampleHalf's fifth sample inside the row. With width
    // 1920 and chromaWidth 960 it is 1918, so the last group starts at column 1904 and columns
    // 1912 to 1919 go to the scalar loop.
    for (; x + 8 <= vectorEnd; x += 8) {
        const __m256 y = loadSamples8(luma, wide, x);
        __m256 b, c;
        if (half) {
            b = upsampleHalf(cb, x >> 1);
            c = upsampleHalf(cr, x >> 1);
        } else {
            b = _mm256_loadu_ps(cb + x);
            c = _mm256_loadu_ps(cr + x);
        }
        finish8(k, y, b, c, one, out + 4 * static_cast<std::ptrdiff_t>(x), streaming);
    }
    for (; x < width; ++x) {
        const float b = half ? halfChromaAt(cb, chromaWidth, x) : cb[x];
        const float c = half ? halfChromaAt(cr, chromaWidth, x) : cr[x];
        pixel(kernel, sample(luma, wide, x), b, c, 1.0f, out + 4 * static_cast<std::ptrdiff_t>(x));
    }
}

// Writes row0 + weight1 * (row1 - row0): samples 100 and 200 with weight 0.25 give 125. At weight
// 0 row1 is never read.
KELMO_AVX2 void blendRowsAVX2(const void* row0, const void* row1, bool wide, float weight1, int count, float* out) {
    const __m256 w = _mm256_set1_ps(weight1);
    int i = 0;
    if (weight1 == 0.0f) {
        for (; i + 8 <= count; i += 8) _mm256_storeu_ps(out + i, loadSamples8(row0, wide, i));
    } else {
        for (; i + 8 <= count; i += 8) {
            const __m256 a = loadSamples8(row0, wide, i), b = loadSamples8(row1, wide, i);
            _mm256_storeu_ps(out + i, _mm256_fmadd_ps(w, _mm256_sub_ps(b, a), a));
        }
    }
    for (; i < count; ++i) {
        const float a = sample(row0, wide, i);
        out[i] = weight1 == 0.0f ? a : a + weight1 * (sample(row1, wide, i) - a);
    }
}

bool hasAVX2() {
    // The processor is asked once, on the first call; initialising a function-local static is
    // thread-safe.
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}

}  // namespace

// `streaming` matters only with AVX2, where `out` must then be 32-byte aligned; the scalar route
// ignores it.
void convertPixels(const PixelKernel& kernel, const float* a, const float* b, const float* c, const float* alpha,
                   int count, float* out, bool streaming) {
    if (hasAVX2()) convertAVX2(kernel, a, b, c, alpha, count, out, streaming);
    else convertScalar(kernel, a, b, c, alpha, count, out);
}

// Returns false with `out` untouched when AVX2 or FMA is absent, and the caller must then convert
// the row another way. Alpha is written as 1.
bool convertPlanarRow(const PixelKernel& kernel, const void* luma, bool wide, const float* cb, const float* cr,
                      int chromaWidth, bool halfChroma, int width, float* out, bool streaming) {
    if (!hasAVX2()) return false;
    planarRowAVX2(kernel, luma, wide, cb, cr, chromaWidth, halfChroma, width, out, streaming);
    return true;
}

void blendRows(const void* row0, const void* row1, bool wide, float weight1, int count, float* out) {
    if (hasAVX2()) {
        blendRowsAVX2(row0, row1, wide, weight1, count, out);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const float a = sample(row0, wide, i);
        out[i] = weight1 == 0.0f ? a : a + weight1 * (sample(row1, wide, i) - a);
    }
}

// Streaming stores may become visible after later ordinary ones, such as a flag saying the row is
// done. The fence covers only the calling thread's stores, so each thread that streamed must call
// it before it announces its rows.
void finishStreaming() { _mm_sfence(); }

}  // namespace kelmo::media
