#include "platform/media/PixelKernel.h"

#include "platform/media/ColorMath.h"

#include <immintrin.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace kelmo::media {

TransferTable::TransferTable(ColorTransfer transfer)
    : transfer_(transfer), identity_(transfer == ColorTransfer::linear) {
    if (identity_) return;
    base_.resize(kSegments + 1);
    slope_.resize(kSegments + 1);
    for (int i = 0; i <= kSegments; ++i) base_[i] = static_cast<float>(ColorMath::decode(transfer, kLow + i / double(kScale)));
    for (int i = 0; i < kSegments; ++i) slope_[i] = base_[i + 1] - base_[i];
    slope_[kSegments] = 0;
}

const TransferTable& TransferTable::forTransfer(ColorTransfer transfer) {
    constexpr int kinds = static_cast<int>(ColorTransfer::other) + 1;
    static std::array<std::unique_ptr<TransferTable>, kinds> tables;
    static std::array<std::once_flag, kinds> once;
    const int k = static_cast<int>(transfer);
    std::call_once(once[k], [&] { tables[k].reset(new TransferTable(transfer)); });
    return *tables[k];
}

float TransferTable::exact(float code) const { return static_cast<float>(ColorMath::decode(transfer_, code)); }

float TransferTable::lookup(float code) const {
    if (identity_) return code;
    const float t = (code - kLow) * kScale;
    if (!(t >= 0.0f && t < float(kSegments))) return exact(code);  // also NaN
    const int i = static_cast<int>(t);
    return base_[i] + (t - float(i)) * slope_[i];
}

namespace {

void convertScalar(const PixelKernel& k, const float* a, const float* b, const float* c, const float* alpha, int count,
                   float* out) {
    const float* m = k.matrix;
    const float* p = k.primaries;
    for (int x = 0; x < count; ++x) {
        const float u = a[x] - k.offset[0], v = b[x] - k.offset[1], w = c[x] - k.offset[2];
        float r = m[0] * u + m[1] * v + m[2] * w;
        float g = m[3] * u + m[4] * v + m[5] * w;
        float bl = m[6] * u + m[7] * v + m[8] * w;
        if (k.transfer) {
            r = k.transfer->lookup(r);
            g = k.transfer->lookup(g);
            bl = k.transfer->lookup(bl);
        }
        float* o = out + 4 * static_cast<std::ptrdiff_t>(x);
        if (k.convertPrimaries) {
            o[0] = p[0] * r + p[1] * g + p[2] * bl;
            o[1] = p[3] * r + p[4] * g + p[5] * bl;
            o[2] = p[6] * r + p[7] * g + p[8] * bl;
        } else {
            o[0] = r;
            o[1] = g;
            o[2] = bl;
        }
        o[3] = alpha ? alpha[x] * k.alphaScale : 1.0f;
    }
}

__attribute__((target("avx2,fma"))) inline __m256 lookup8(const TransferTable& table, __m256 v) {
    const __m256 t = _mm256_mul_ps(_mm256_sub_ps(v, _mm256_set1_ps(TransferTable::kLow)),
                                   _mm256_set1_ps(TransferTable::kScale));
    // Out-of-domain lanes (and NaN) are clamped for the gather and fixed afterwards.
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(t, _mm256_setzero_ps(), _CMP_GE_OQ),
                                        _mm256_cmp_ps(t, _mm256_set1_ps(float(TransferTable::kSegments)), _CMP_LT_OQ));
    const __m256 clamped = _mm256_and_ps(t, inside);
    const __m256 whole = _mm256_floor_ps(clamped);
    const __m256i index = _mm256_cvttps_epi32(whole);
    const __m256 frac = _mm256_sub_ps(clamped, whole);
    const __m256 lo = _mm256_i32gather_ps(table.base(), index, 4);
    const __m256 slope = _mm256_i32gather_ps(table.slope(), index, 4);
    __m256 result = _mm256_fmadd_ps(frac, slope, lo);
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

__attribute__((target("avx2,fma"))) void convertAVX2(const PixelKernel& k, const float* a, const float* b,
                                                     const float* c, const float* alpha, int count, float* out,
                                                     bool streaming) {
    const __m256 m0 = _mm256_set1_ps(k.matrix[0]), m1 = _mm256_set1_ps(k.matrix[1]), m2 = _mm256_set1_ps(k.matrix[2]);
    const __m256 m3 = _mm256_set1_ps(k.matrix[3]), m4 = _mm256_set1_ps(k.matrix[4]), m5 = _mm256_set1_ps(k.matrix[5]);
    const __m256 m6 = _mm256_set1_ps(k.matrix[6]), m7 = _mm256_set1_ps(k.matrix[7]), m8 = _mm256_set1_ps(k.matrix[8]);
    const __m256 o0 = _mm256_set1_ps(k.offset[0]), o1 = _mm256_set1_ps(k.offset[1]), o2 = _mm256_set1_ps(k.offset[2]);
    const __m256 p0 = _mm256_set1_ps(k.primaries[0]), p1 = _mm256_set1_ps(k.primaries[1]),
                 p2 = _mm256_set1_ps(k.primaries[2]);
    const __m256 p3 = _mm256_set1_ps(k.primaries[3]), p4 = _mm256_set1_ps(k.primaries[4]),
                 p5 = _mm256_set1_ps(k.primaries[5]);
    const __m256 p6 = _mm256_set1_ps(k.primaries[6]), p7 = _mm256_set1_ps(k.primaries[7]),
                 p8 = _mm256_set1_ps(k.primaries[8]);
    const __m256 alphaScale = _mm256_set1_ps(k.alphaScale);
    const __m256 one = _mm256_set1_ps(1.0f);
    const bool useTable = k.transfer && !k.transfer->isIdentity();

    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256 u = _mm256_sub_ps(_mm256_loadu_ps(a + x), o0);
        const __m256 v = _mm256_sub_ps(_mm256_loadu_ps(b + x), o1);
        const __m256 w = _mm256_sub_ps(_mm256_loadu_ps(c + x), o2);
        __m256 r = _mm256_fmadd_ps(m2, w, _mm256_fmadd_ps(m1, v, _mm256_mul_ps(m0, u)));
        __m256 g = _mm256_fmadd_ps(m5, w, _mm256_fmadd_ps(m4, v, _mm256_mul_ps(m3, u)));
        __m256 bl = _mm256_fmadd_ps(m8, w, _mm256_fmadd_ps(m7, v, _mm256_mul_ps(m6, u)));
        if (useTable) {
            r = lookup8(*k.transfer, r);
            g = lookup8(*k.transfer, g);
            bl = lookup8(*k.transfer, bl);
        }
        if (k.convertPrimaries) {
            const __m256 rr = _mm256_fmadd_ps(p2, bl, _mm256_fmadd_ps(p1, g, _mm256_mul_ps(p0, r)));
            const __m256 gg = _mm256_fmadd_ps(p5, bl, _mm256_fmadd_ps(p4, g, _mm256_mul_ps(p3, r)));
            const __m256 bb = _mm256_fmadd_ps(p8, bl, _mm256_fmadd_ps(p7, g, _mm256_mul_ps(p6, r)));
            r = rr;
            g = gg;
            bl = bb;
        }
        const __m256 al = alpha ? _mm256_mul_ps(_mm256_loadu_ps(alpha + x), alphaScale) : one;

        // Planar to interleaved RGBA, eight pixels into four registers.
        const __m256 rgLo = _mm256_unpacklo_ps(r, g), rgHi = _mm256_unpackhi_ps(r, g);
        const __m256 baLo = _mm256_unpacklo_ps(bl, al), baHi = _mm256_unpackhi_ps(bl, al);
        const __m256 q0 = _mm256_shuffle_ps(rgLo, baLo, 0x44), q1 = _mm256_shuffle_ps(rgLo, baLo, 0xEE);
        const __m256 q2 = _mm256_shuffle_ps(rgHi, baHi, 0x44), q3 = _mm256_shuffle_ps(rgHi, baHi, 0xEE);
        const __m256 px01 = _mm256_permute2f128_ps(q0, q1, 0x20), px23 = _mm256_permute2f128_ps(q2, q3, 0x20);
        const __m256 px45 = _mm256_permute2f128_ps(q0, q1, 0x31), px67 = _mm256_permute2f128_ps(q2, q3, 0x31);
        float* o = out + 4 * static_cast<std::ptrdiff_t>(x);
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
    if (x < count)
        convertScalar(k, a + x, b + x, c + x, alpha ? alpha + x : nullptr, count - x,
                      out + 4 * static_cast<std::ptrdiff_t>(x));
}

bool hasAVX2() {
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}

}  // namespace

void convertPixels(const PixelKernel& kernel, const float* a, const float* b, const float* c, const float* alpha,
                   int count, float* out, bool streaming) {
    if (hasAVX2()) convertAVX2(kernel, a, b, c, alpha, count, out, streaming);
    else convertScalar(kernel, a, b, c, alpha, count, out);
}

void finishStreaming() { _mm_sfence(); }

}  // namespace kelmo::media
