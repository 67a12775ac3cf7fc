#include "platform/pixel/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pixel/Half.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "platform/pixel/PixelMath.h"

// Loops are written as plain element-wise code over restrict pointers, with selects
// in place of branches, so the vectoriser turns each into SIMD code.

namespace kelmo::pixel::kernels {

namespace {

using TK = TransferCurve::Kind;
constexpr double kA = TransferCurve::kRec709Alpha;
constexpr double kB = TransferCurve::kRec709Beta;
constexpr double kBreak = TransferCurve::kSRGBBreak;

inline float withSign(float magnitude, float like) { return like < 0 ? -magnitude : magnitude; }

template <TK kind>
inline float encodePrecise(float x, double g) {
    const double ax = x < 0 ? -double(x) : double(x);
    double r;
    if constexpr (kind == TK::sRGB) {
        const double p = 1.055 * math::powPositive(ax, 1 / 2.4) - 0.055;
        r = ax <= kBreak ? 12.92 * ax : p;
    } else if constexpr (kind == TK::rec709) {
        const double p = kA * math::powPositive(ax, 0.45) - (kA - 1);
        r = ax < kB ? 4.5 * ax : p;
    } else {
        r = math::powPositive(ax, 1 / g);
    }
    return withSign(static_cast<float>(r), x);
}

template <TK kind>
inline float decodePrecise(float v, double g) {
    const double av = v < 0 ? -double(v) : double(v);
    double r;
    if constexpr (kind == TK::sRGB) {
        const double p = math::powPositive((av + 0.055) / 1.055, 2.4);
        r = av <= 12.92 * kBreak ? av / 12.92 : p;
    } else if constexpr (kind == TK::rec709) {
        const double p = math::powPositive((av + (kA - 1)) / kA, 1 / 0.45);
        r = av < 4.5 * kB ? av / 4.5 : p;
    } else {
        r = math::powPositive(av, g);
    }
    return withSign(static_cast<float>(r), v);
}

template <TK kind>
inline float encodeFast(float x, const math::FloatPower& pw) {
    const float ax = std::fabs(x);
    float r;
    if constexpr (kind == TK::sRGB) {
        const float p = 1.055f * pw(ax) - 0.055f;
        r = ax <= float(kBreak) ? 12.92f * ax : p;
    } else if constexpr (kind == TK::rec709) {
        const float p = float(kA) * pw(ax) - float(kA - 1);
        r = ax < float(kB) ? 4.5f * ax : p;
    } else {
        r = pw(ax);
    }
    return withSign(r, x);
}

template <TK kind>
inline float decodeFast(float v, const math::FloatPower& pw) {
    const float av = std::fabs(v);
    float r;
    if constexpr (kind == TK::sRGB) {
        const float p = pw((av + 0.055f) * float(1 / 1.055));
        r = av <= float(12.92 * kBreak) ? av * float(1 / 12.92) : p;
    } else if constexpr (kind == TK::rec709) {
        const float p = pw((av + float(kA - 1)) * float(1 / kA));
        r = av < float(4.5 * kB) ? av * float(1 / 4.5) : p;
    } else {
        r = pw(av);
    }
    return withSign(r, v);
}

// The loops themselves, one instantiation per curve so each vectorises on its own.
template <TK kind>
void encodePreciseLoop(float* __restrict v, std::size_t n, double g) {
    for (std::size_t i = 0; i < n; ++i) v[i] = encodePrecise<kind>(v[i], g);
}
template <TK kind>
void decodePreciseLoop(float* __restrict v, std::size_t n, double g) {
    for (std::size_t i = 0; i < n; ++i) v[i] = decodePrecise<kind>(v[i], g);
}
template <TK kind>
void encodeFastLoop(float* __restrict v, std::size_t n, const math::FloatPower pw) {
    for (std::size_t i = 0; i < n; ++i) v[i] = encodeFast<kind>(v[i], pw);
}
template <TK kind>
void decodeFastLoop(float* __restrict v, std::size_t n, const math::FloatPower pw) {
    for (std::size_t i = 0; i < n; ++i) v[i] = decodeFast<kind>(v[i], pw);
}

float encodeExponent(const TransferCurve& c) {
    return c.kind == TK::sRGB ? float(1 / 2.4) : c.kind == TK::rec709 ? 0.45f : float(1 / c.gamma);
}
float decodeExponent(const TransferCurve& c) {
    return c.kind == TK::sRGB ? 2.4f : c.kind == TK::rec709 ? float(1 / 0.45) : float(c.gamma);
}

}  // namespace

KELMO_PIXEL_KERNEL void powSigned(float* __restrict v, std::size_t n, float power) {
    const math::FloatPower pw(power);
    for (std::size_t i = 0; i < n; ++i) v[i] = withSign(pw(std::fabs(v[i])), v[i]);
}

KELMO_PIXEL_KERNEL void encode(const TransferCurve& c, bool precise, float* __restrict v, std::size_t n) {
    if (c.isLinear()) return;
    if (precise) {
        switch (c.kind) {
        case TK::sRGB: return encodePreciseLoop<TK::sRGB>(v, n, 0);
        case TK::rec709: return encodePreciseLoop<TK::rec709>(v, n, 0);
        default: return encodePreciseLoop<TK::gamma>(v, n, c.gamma);
        }
    }
    const math::FloatPower pw(encodeExponent(c));
    switch (c.kind) {
    case TK::sRGB: return encodeFastLoop<TK::sRGB>(v, n, pw);
    case TK::rec709: return encodeFastLoop<TK::rec709>(v, n, pw);
    default: return encodeFastLoop<TK::gamma>(v, n, pw);
    }
}

KELMO_PIXEL_KERNEL void decode(const TransferCurve& c, bool precise, float* __restrict v, std::size_t n) {
    if (c.isLinear()) return;
    if (precise) {
        switch (c.kind) {
        case TK::sRGB: return decodePreciseLoop<TK::sRGB>(v, n, 0);
        case TK::rec709: return decodePreciseLoop<TK::rec709>(v, n, 0);
        default: return decodePreciseLoop<TK::gamma>(v, n, c.gamma);
        }
    }
    const math::FloatPower pw(decodeExponent(c));
    switch (c.kind) {
    case TK::sRGB: return decodeFastLoop<TK::sRGB>(v, n, pw);
    case TK::rec709: return decodeFastLoop<TK::rec709>(v, n, pw);
    default: return decodeFastLoop<TK::gamma>(v, n, pw);
    }
}

KELMO_PIXEL_KERNEL void scaleBias3(float* __restrict r, float* __restrict g, float* __restrict b, std::size_t n,
                                   const float* gain, const float* bias) {
    const float kr = gain[0], kg = gain[1], kb = gain[2], br = bias[0], bg = bias[1], bb = bias[2];
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = r[i] * kr + br;
        g[i] = g[i] * kg + bg;
        b[i] = b[i] * kb + bb;
    }
}

KELMO_PIXEL_KERNEL void matrix3(float* __restrict r, float* __restrict g, float* __restrict b, std::size_t n,
                                const float* m, const float* bias) {
    const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8];
    const float b0 = bias[0], b1 = bias[1], b2 = bias[2];
    for (std::size_t i = 0; i < n; ++i) {
        const float x = r[i], y = g[i], z = b[i];
        r[i] = m0 * x + m1 * y + m2 * z + b0;
        g[i] = m3 * x + m4 * y + m5 * z + b1;
        b[i] = m6 * x + m7 * y + m8 * z + b2;
    }
}

KELMO_PIXEL_KERNEL void matrix4(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                                std::size_t n, const float* m, const float* bias) {
    float k[16], o[4];
    std::copy(m, m + 16, k);
    std::copy(bias, bias + 4, o);
    for (std::size_t i = 0; i < n; ++i) {
        const float x = r[i], y = g[i], z = b[i], w = a[i];
        r[i] = k[0] * x + k[1] * y + k[2] * z + k[3] * w + o[0];
        g[i] = k[4] * x + k[5] * y + k[6] * z + k[7] * w + o[1];
        b[i] = k[8] * x + k[9] * y + k[10] * z + k[11] * w + o[2];
        a[i] = k[12] * x + k[13] * y + k[14] * z + k[15] * w + o[3];
    }
}

KELMO_PIXEL_KERNEL void highlightShadow(float* __restrict r, float* __restrict g, float* __restrict b, std::size_t n,
                                        float highlight, float shadow) {
    // See ColorOps.h: a tone curve on the square root of luminance, applied as a
    // gain so the colour's chromaticity is kept.
    const float k = highlight <= 1 ? 1.5f * (1 - highlight) : 0.75f * (1 - highlight);
    const float s = shadow;
    for (std::size_t i = 0; i < n; ++i) {
        const float y = 0.2126f * r[i] + 0.7152f * g[i] + 0.0722f * b[i];
        const float t = std::sqrt(y > 0 ? y : 0.0f);
        const float c = t < 1 ? t : 1.0f;
        const float u = 1 - c;
        const float t2 = t + s * c * u * u - k * c * c * u;
        const float gain = y > 0 ? (t2 * t2) / y : 1.0f;
        r[i] *= gain;
        g[i] *= gain;
        b[i] *= gain;
    }
}

KELMO_PIXEL_KERNEL void clamp4(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                               std::size_t n, const float* lo, const float* hi) {
    const float l0 = lo[0], l1 = lo[1], l2 = lo[2], l3 = lo[3], h0 = hi[0], h1 = hi[1], h2 = hi[2], h3 = hi[3];
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = std::min(std::max(r[i], l0), h0);
        g[i] = std::min(std::max(g[i], l1), h1);
        b[i] = std::min(std::max(b[i], l2), h2);
        a[i] = std::min(std::max(a[i], l3), h3);
    }
}

KELMO_PIXEL_KERNEL void premultiply(float* __restrict r, float* __restrict g, float* __restrict b,
                                    const float* __restrict a, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        r[i] *= a[i];
        g[i] *= a[i];
        b[i] *= a[i];
    }
}

KELMO_PIXEL_KERNEL void unpremultiply(float* __restrict r, float* __restrict g, float* __restrict b,
                                      const float* __restrict a, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const float k = a[i] != 0 ? 1.0f / a[i] : 0.0f;
        r[i] *= k;
        g[i] *= k;
        b[i] *= k;
    }
}

KELMO_PIXEL_KERNEL void alphaToOne(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                                   std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        r[i] *= a[i];
        g[i] *= a[i];
        b[i] *= a[i];
        a[i] = 1.0f;
    }
}

KELMO_PIXEL_KERNEL void deinterleave(const float* __restrict p, std::size_t n, float* __restrict r,
                                     float* __restrict g, float* __restrict b, float* __restrict a) {
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = p[4 * i];
        g[i] = p[4 * i + 1];
        b[i] = p[4 * i + 2];
        a[i] = p[4 * i + 3];
    }
}

KELMO_PIXEL_KERNEL void interleave(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                                   const float* __restrict a, std::size_t n, float* __restrict p) {
    for (std::size_t i = 0; i < n; ++i) {
        p[4 * i] = r[i];
        p[4 * i + 1] = g[i];
        p[4 * i + 2] = b[i];
        p[4 * i + 3] = a[i];
    }
}

void interleaveStreaming(const float* r, const float* g, const float* b, const float* a, std::size_t n,
                         float* rgba) {
#if defined(__SSE2__)
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128 x0 = _mm_loadu_ps(r + i), x1 = _mm_loadu_ps(g + i), x2 = _mm_loadu_ps(b + i), x3 = _mm_loadu_ps(a + i);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        _mm_stream_ps(rgba + 4 * i, x0);
        _mm_stream_ps(rgba + 4 * i + 4, x1);
        _mm_stream_ps(rgba + 4 * i + 8, x2);
        _mm_stream_ps(rgba + 4 * i + 12, x3);
    }
    if (i < n) interleave(r + i, g + i, b + i, a + i, n - i, rgba + 4 * i);
#else
    interleave(r, g, b, a, n, rgba);
#endif
}

void storeFence() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

KELMO_PIXEL_KERNEL void load8(const std::uint8_t* __restrict p, std::size_t n, int channels, int order,
                              const float* __restrict lut, bool premultiplyByAlpha, float* __restrict r,
                              float* __restrict g, float* __restrict b, float* __restrict a) {
    const int ri = order == 1 ? 2 : 0, bi = order == 1 ? 0 : 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* q = p + i * channels;
        const float alpha = channels == 4 ? q[3] * (1.0f / 255.0f) : 1.0f;
        const float k = premultiplyByAlpha ? alpha : 1.0f;
        r[i] = lut[q[ri]] * k;
        g[i] = lut[q[1]] * k;
        b[i] = lut[q[bi]] * k;
        a[i] = alpha;
    }
}

KELMO_PIXEL_KERNEL void load16(const std::uint16_t* __restrict p, std::size_t n, int channels,
                               const float* __restrict lut, bool premultiplyByAlpha, float* __restrict r,
                               float* __restrict g, float* __restrict b, float* __restrict a) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t* q = p + i * channels;
        const float alpha = channels == 4 ? q[3] * (1.0f / 65535.0f) : 1.0f;
        const float k = premultiplyByAlpha ? alpha : 1.0f;
        r[i] = lut[q[0]] * k;
        g[i] = lut[q[1]] * k;
        b[i] = lut[q[2]] * k;
        a[i] = alpha;
    }
}

void loadHalf(const std::uint16_t* p, std::size_t n, bool premultiplyByAlpha, float* r, float* g, float* b,
              float* a) {
    // Converted a run at a time (by the processor's instructions where it has them),
    // then split into planes.
    alignas(64) float rgba[4 * 256];
    for (std::size_t i = 0; i < n; i += 256) {
        const std::size_t m = std::min<std::size_t>(256, n - i);
        halvesToFloats(p + 4 * i, rgba, 4 * m);
        deinterleave(rgba, m, r + i, g + i, b + i, a + i);
        if (premultiplyByAlpha) premultiply(r + i, g + i, b + i, a + i, m);
    }
}

KELMO_PIXEL_KERNEL void loadFloat(const float* __restrict p, std::size_t n, int channels, bool premultiplyByAlpha,
                                  float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a) {
    if (channels == 4 && !premultiplyByAlpha) return deinterleave(p, n, r, g, b, a);
    for (std::size_t i = 0; i < n; ++i) {
        const float* q = p + i * channels;
        const float alpha = channels == 4 ? q[3] : 1.0f;
        const float k = premultiplyByAlpha ? alpha : 1.0f;
        r[i] = q[0] * k;
        g[i] = q[1] * k;
        b[i] = q[2] * k;
        a[i] = alpha;
    }
}

namespace {
inline std::uint8_t to8(float v) {
    v = v > 0 ? v : 0.0f;  // also NaN to 0
    v = v < 1 ? v : 1.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
}
inline std::uint16_t to16(float v) {
    v = v > 0 ? v : 0.0f;
    v = v < 1 ? v : 1.0f;
    return static_cast<std::uint16_t>(static_cast<int>(v * 65535.0f + 0.5f));
}
}  // namespace

KELMO_PIXEL_KERNEL void store8(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                               const float* __restrict a, std::size_t n, std::uint8_t* __restrict out) {
    for (std::size_t i = 0; i < n; ++i) {
        out[4 * i] = to8(r[i]);
        out[4 * i + 1] = to8(g[i]);
        out[4 * i + 2] = to8(b[i]);
        out[4 * i + 3] = to8(a[i]);
    }
}

KELMO_PIXEL_KERNEL void store16(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                                const float* __restrict a, std::size_t n, std::uint16_t* __restrict out) {
    for (std::size_t i = 0; i < n; ++i) {
        out[4 * i] = to16(r[i]);
        out[4 * i + 1] = to16(g[i]);
        out[4 * i + 2] = to16(b[i]);
        out[4 * i + 3] = to16(a[i]);
    }
}

void storeHalf(const float* r, const float* g, const float* b, const float* a, std::size_t n, std::uint16_t* out) {
    alignas(64) float rgba[4 * 256];
    for (std::size_t i = 0; i < n; i += 256) {
        const std::size_t m = std::min<std::size_t>(256, n - i);
        interleave(r + i, g + i, b + i, a + i, m, rgba);
        floatsToHalves(rgba, out + 4 * i, 4 * m);
    }
}

KELMO_PIXEL_KERNEL void store8(const float* __restrict p, std::size_t n, std::uint8_t* __restrict out) {
    for (std::size_t i = 0; i < 4 * n; ++i) out[i] = to8(p[i]);
}

KELMO_PIXEL_KERNEL void store16(const float* __restrict p, std::size_t n, std::uint16_t* __restrict out) {
    for (std::size_t i = 0; i < 4 * n; ++i) out[i] = to16(p[i]);
}

void storeHalf(const float* p, std::size_t n, std::uint16_t* out) { floatsToHalves(p, out, 4 * n); }

namespace {
// Sixteen floats as one value: the compiler maps it onto whatever vector registers
// the instruction set has (four SSE, two AVX or one AVX-512 register).
using Float16 = float __attribute__((vector_size(64)));
using Float4 = float __attribute__((vector_size(16)));
template <class V>
inline V loadV(const float* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V>
inline void storeV(float* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// out[i] = Σ_k weights[k]·row(k)[i] over blocks of floats: blocks of 64 stay in
// registers while every tap is added, instead of streaming the output through the
// cache once per tap. The rest (floats come in whole pixels of four) is done four at a
// time by the same vector arithmetic, so that a value is computed the same way
// wherever it lies in the run and never depends on where tiles were cut.
template <class Row>
__attribute__((always_inline)) inline void sumTaps(Row row, const float* weights, int taps, std::size_t floats, float* __restrict out) {
    std::size_t i0 = 0;
    for (; i0 + 64 <= floats; i0 += 64) {
        const float w0 = weights[0];
        const float* in = row(0) + i0;
        Float16 a0 = w0 * loadV<Float16>(in), a1 = w0 * loadV<Float16>(in + 16), a2 = w0 * loadV<Float16>(in + 32),
                a3 = w0 * loadV<Float16>(in + 48);
        for (int k = 1; k < taps; ++k) {
            const float w = weights[k];
            in = row(k) + i0;
            a0 += w * loadV<Float16>(in);
            a1 += w * loadV<Float16>(in + 16);
            a2 += w * loadV<Float16>(in + 32);
            a3 += w * loadV<Float16>(in + 48);
        }
        storeV(out + i0, a0);
        storeV(out + i0 + 16, a1);
        storeV(out + i0 + 32, a2);
        storeV(out + i0 + 48, a3);
    }
    for (; i0 + 4 <= floats; i0 += 4) {
        Float4 a = weights[0] * loadV<Float4>(row(0) + i0);
        for (int k = 1; k < taps; ++k) a += weights[k] * loadV<Float4>(row(k) + i0);
        storeV(out + i0, a);
    }
    for (std::size_t i = i0; i < floats; ++i) {
        float acc = weights[0] * row(0)[i];
        for (int k = 1; k < taps; ++k) acc += weights[k] * row(k)[i];
        out[i] = acc;
    }
}
}  // namespace

KELMO_PIXEL_KERNEL void weightedSum(const float* const* rows, const float* weights, int taps, std::size_t floats,
                                    float* __restrict out) {
    sumTaps([rows](int k) { return rows[k]; }, weights, taps, floats, out);
}

KELMO_PIXEL_KERNEL void correlate(const float* __restrict in, const float* weights, int taps, std::size_t step,
                                  std::size_t floats, float* __restrict out) {
    sumTaps([in, step](int k) { return in + std::size_t(k) * step; }, weights, taps, floats, out);
}

namespace {
inline void sort2(float& a, float& b) {
    const float lo = std::min(a, b), hi = std::max(a, b);
    a = lo;
    b = hi;
}
}  // namespace

KELMO_PIXEL_KERNEL void median9(const float* const* rows, std::size_t floats, float* __restrict out) {
    const float* __restrict p0 = rows[0];
    const float* __restrict p1 = rows[1];
    const float* __restrict p2 = rows[2];
    const float* __restrict p3 = rows[3];
    const float* __restrict p4 = rows[4];
    const float* __restrict p5 = rows[5];
    const float* __restrict p6 = rows[6];
    const float* __restrict p7 = rows[7];
    const float* __restrict p8 = rows[8];
    for (std::size_t i = 0; i < floats; ++i) {
        // The classic 19-exchange median-of-nine network.
        float v0 = p0[i], v1 = p1[i], v2 = p2[i], v3 = p3[i], v4 = p4[i], v5 = p5[i], v6 = p6[i], v7 = p7[i],
              v8 = p8[i];
        sort2(v1, v2); sort2(v4, v5); sort2(v7, v8);
        sort2(v0, v1); sort2(v3, v4); sort2(v6, v7);
        sort2(v1, v2); sort2(v4, v5); sort2(v7, v8);
        v3 = std::max(v0, v3); v5 = std::min(v5, v8); sort2(v4, v7);
        v6 = std::max(v3, v6); v4 = std::max(v1, v4); v2 = std::min(v2, v5);
        v4 = std::min(v4, v7); sort2(v4, v2); v4 = std::max(v6, v4);
        out[i] = std::min(v4, v2);
    }
}

KELMO_PIXEL_KERNEL void bilinear(const float* src, std::ptrdiff_t stride, int width, int height, const int* x,
                                 const int* y, const float* fx, const float* fy, std::size_t n, float* __restrict out) {
    auto at = [&](int px, int py) {
        const bool inside = unsigned(px) < unsigned(width) && unsigned(py) < unsigned(height);
        return inside ? loadV<Float4>(src + py * stride + 4 * std::ptrdiff_t(px)) : Float4{};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const int x0 = x[i], y0 = y[i];
        const float ax = fx[i], ay = fy[i];
        const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
        Float4 p00, p10, p01, p11;
        if (unsigned(x0) < unsigned(width - 1) && unsigned(y0) < unsigned(height - 1)) {
            const float* p = src + y0 * stride + 4 * std::ptrdiff_t(x0);
            p00 = loadV<Float4>(p), p10 = loadV<Float4>(p + 4);
            p01 = loadV<Float4>(p + stride), p11 = loadV<Float4>(p + stride + 4);
        } else {
            p00 = at(x0, y0), p10 = at(x0 + 1, y0), p01 = at(x0, y0 + 1), p11 = at(x0 + 1, y0 + 1);
        }
        storeV(out + 4 * i, w00 * p00 + w10 * p10 + w01 * p01 + w11 * p11);
    }
}

KELMO_PIXEL_KERNEL void luma(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                             std::size_t n, float* __restrict y) {
    for (std::size_t i = 0; i < n; ++i) y[i] = 0.2126f * r[i] + 0.7152f * g[i] + 0.0722f * b[i];
}

namespace {
// Eight floats as one value (one AVX register, two SSE registers).
using Float8 = float __attribute__((vector_size(32)));
inline Float8 loadV8(const float* p) {
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storeV8(float* p, Float8 v) { std::memcpy(p, &v, sizeof v); }

template <bool sharpen>
__attribute__((always_inline)) inline void smoothBlocks(const SmoothingRows& s, std::size_t n, const float* weights, float inverseLevel,
                         float sharpness, float* __restrict ro, float* __restrict go, float* __restrict bo,
                         float* __restrict ao) {
    const Float8 zero = {}, one = zero + 1.0f, level = zero + inverseLevel, ninth = zero + 1 / 9.f;
    for (std::size_t i = 0; i < n; i += 8) {
        const Float8 yc = loadV8(s.y[2] + i + 2);
        Float8 ar = zero, ag = zero, ab = zero, aa = zero, total = zero;
        Float8 mr = zero, mg = zero, mb = zero, ma = zero;
        // Rows, then columns, as the reference sums them.
        for (int k = 0; k < 5; ++k) {
            const float* py = s.y[k] + i;
            const float* pr = s.r[k] + i;
            const float* pg = s.g[k] + i;
            const float* pb = s.b[k] + i;
            const float* pa = s.a[k] + i;
            for (int j = 0; j < 5; ++j) {
                Float8 d = loadV8(py + j) - yc;
                d = d < zero ? -d : d;
                // Neighbours whose luma differs by the noise level or more take no part
                // (NaN differences neither).
                const Float8 t = one - d * level;
                const Float8 w = weights[5 * k + j] * (t > zero ? t : zero);
                const Float8 r = loadV8(pr + j), g = loadV8(pg + j), b = loadV8(pb + j), a = loadV8(pa + j);
                ar += w * r;
                ag += w * g;
                ab += w * b;
                aa += w * a;
                total += w;
                if constexpr (sharpen) {
                    if (k >= 1 && k <= 3 && j >= 1 && j <= 3) {
                        mr += r * ninth;
                        mg += g * ninth;
                        mb += b * ninth;
                        ma += a * ninth;
                    }
                }
            }
        }
        Float8 r = ar / total, g = ag / total, b = ab / total, a = aa / total;
        if constexpr (sharpen) {
            r += sharpness * (loadV8(s.r[2] + i + 2) - mr);
            g += sharpness * (loadV8(s.g[2] + i + 2) - mg);
            b += sharpness * (loadV8(s.b[2] + i + 2) - mb);
            a += sharpness * (loadV8(s.a[2] + i + 2) - ma);
        }
        storeV8(ro + i, r);
        storeV8(go + i, g);
        storeV8(bo + i, b);
        storeV8(ao + i, a);
    }
}
}  // namespace

KELMO_PIXEL_KERNEL void edgeKeepingSmooth(const SmoothingRows& rows, std::size_t n, const float* weights,
                                          float inverseLevel, float sharpness, float* r, float* g, float* b,
                                          float* a) {
    if (sharpness != 0)
        smoothBlocks<true>(rows, n, weights, inverseLevel, sharpness, r, g, b, a);
    else
        smoothBlocks<false>(rows, n, weights, inverseLevel, sharpness, r, g, b, a);
}

const char* level() {
#if KELMO_PIXEL_KERNEL_CLONES
    // The same tests, in the same order, as the loader's choice among the clones.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return "x86-64-v4";
    if (__builtin_cpu_supports("x86-64-v3")) return "x86-64-v3";
#endif
#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
    return "x86-64-v4";
#elif defined(__AVX2__) && defined(__FMA__)
    return "x86-64-v3";
#elif defined(__SSE4_2__) && defined(__POPCNT__)
    return "x86-64-v2";
#elif defined(__x86_64__)
    return "x86-64";
#else
    return "generic";
#endif
}

}  // namespace kelmo::pixel::kernels
