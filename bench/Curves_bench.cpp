// The transfer curves and powers of the pixel kernels beside two vector maths
// libraries on the same loops, at every instruction-set level this processor runs:
// the sRGB encoding and decoding and a signed power (the contrast step's), each over
// a run of 512 values in the first-level cache, as the renderer drives them.
//
// - ours_precise, ours_float: kernels::at::encode / decode, and powSigned (float only).
// - sleef_float: SLEEF's 1-ULP powf (Sleef_powf4_u10sse4, _powf8_u10avx2,
//   _powf16_u10avx512f) with the curve's linear piece and mirroring around it.
// - sleef_double: the same curve in double lanes with SLEEF's 1-ULP pow (powd2_u10sse4,
//   powd4_u10avx2, powd8_u10avx512f); sleef_exp2log2 with its cheaper 3.5-ULP exp2 and
//   log2 instead (exp2(p·log2 x)), both as accurate as the precise kernels need.
// - highway: Highway's contrib maths, Exp(p·Log(x)) in float and in double precision
//   (it has no pow), at its SSE4, AVX2 and AVX-512 targets.
//
// Each row reports nanoseconds per value and, as `worst`, the largest relative error
// against the double-precision curve over [−1, 16] (the accuracy the kernels'
// tests hold the precise curves to is 2e-7).
#undef HWY_TARGET_INCLUDE
// The name has to be set before foreach_target.h is included, because that header uses it to
// include this source again for the other targets. The #undef ahead of it clears a value left by
// an earlier definition, so the define does not clash when the source is read again.
#define HWY_TARGET_INCLUDE "Curves_bench.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per Highway target

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <cmath>
#include <cstddef>

// Functions from here to HWY_AFTER_NAMESPACE are built for the target of the current pass.
// HWY_NAMESPACE expands to a different name on each pass, such as N_SSE4, N_AVX2 or N_AVX3, so the
// copies do not collide and registerRows can pick each one by name.
HWY_BEFORE_NAMESPACE();
namespace curves_bench {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Linear magnitude where the encoding changes from its straight piece to its power piece. Decoding
// changes over at 12.92 times this, about 0.04045. The second kBreak below has to hold the same
// value, or the Highway and SLEEF rows would change pieces at different points.
constexpr double kBreak = 0.0031306684425005367;

// The curve on one vector of magnitudes, in float or double lanes.
template <class D, class V>
V encodeMagnitude(D d, V ax) {
    using T = hn::TFromD<D>;
    // The power is formed as exp(log(ax) / 2.4), then scaled and offset in one multiply-add. For
    // ax = 0.5 the power is about 0.7492, and 1.055 · 0.7492 − 0.055 gives about 0.7354.
    const V p = hn::MulAdd(hn::Set(d, T(1.055)), hn::Exp(d, hn::Mul(hn::Set(d, T(1 / 2.4)), hn::Log(d, ax))),
                           hn::Set(d, T(-0.055)));
    // Both pieces are computed for every lane and the comparison picks one. A magnitude of zero
    // takes the linear piece, so whatever the logarithm of zero produced in p is discarded.
    return hn::IfThenElse(hn::Le(ax, hn::Set(d, T(kBreak))), hn::Mul(ax, hn::Set(d, T(12.92))), p);
}
template <class D, class V>
V decodeMagnitude(D d, V av) {
    using T = hn::TFromD<D>;
    // Undoes the offset and scale of the encoding before the power is taken. For av = 0.5 the base
    // is 0.555 / 1.055, about 0.5261, and its 2.4th power is about 0.2140.
    const V base = hn::Mul(hn::Add(av, hn::Set(d, T(0.055))), hn::Set(d, T(1 / 1.055)));
    const V p = hn::Exp(d, hn::Mul(hn::Set(d, T(2.4)), hn::Log(d, base)));
    // The threshold is the encoded value of kBreak, since av is on the encoded side here. Taking
    // kBreak itself would send values between 0.0031 and 0.0404 through the wrong piece.
    return hn::IfThenElse(hn::Le(av, hn::Set(d, T(12.92 * kBreak))), hn::Mul(av, hn::Set(d, T(1 / 12.92))), p);
}
template <class D, class V>
V powerMagnitude(D d, V ax, double power) {
    using T = hn::TFromD<D>;
    // The exponent arrives as a double and is rounded to the lane type here, so the float version
    // works with a float exponent and the double version with the full one.
    const V r = hn::Exp(d, hn::Mul(hn::Set(d, T(power)), hn::Log(d, ax)));
    // Zero has no finite logarithm, so lanes that are not above zero are set to 0 instead of
    // relying on what Exp and Log return for them.
    return hn::IfThenElse(hn::Gt(ax, hn::Zero(d)), r, hn::Zero(d));
}

// kind: 0 encode, 1 decode, 2 power. Runs whole vectors; n is a multiple of 16.
template <int kind>
void floatLoop(float* v, std::size_t n, double power) {
    // The widest float vector of the current target: 4, 8 or 16 lanes at SSE4, AVX2 and AVX-512.
    // That is why n must be a multiple of 16: there is no loop for a remainder, and a partial last
    // vector would read and write past the end of v.
    const hn::ScalableTag<float> d;
    for (std::size_t i = 0; i < n; i += hn::Lanes(d)) {
        const auto x = hn::LoadU(d, v + i);
        const auto ax = hn::Abs(x);
        // kind is a template argument, so the choice is settled at compile time and does not cost
        // a branch per vector. The helpers see magnitudes only.
        auto r = kind == 0 ? encodeMagnitude(d, ax) : kind == 1 ? decodeMagnitude(d, ax) : powerMagnitude(d, ax, power);
        // The sign of the input goes back onto the result, which mirrors the curve around zero:
        // −0.5 encodes to about −0.7354. The result overwrites its own input, so a caller that
        // needs the original values must keep a copy.
        hn::StoreU(hn::CopySign(r, x), d, v + i);
    }
}
template <int kind>
void doubleLoop(float* v, std::size_t n, double power) {
    const hn::ScalableTag<double> dd;
    // A float vector with as many lanes as the double vector, so half the width. Each step
    // therefore reads and writes only 2, 4 or 8 floats at the three targets, and i advances by the
    // double lane count.
    const hn::Rebind<float, decltype(dd)> df;
    for (std::size_t i = 0; i < n; i += hn::Lanes(dd)) {
        const auto x = hn::PromoteTo(dd, hn::LoadU(df, v + i));
        const auto ax = hn::Abs(x);
        auto r = kind == 0 ? encodeMagnitude(dd, ax) : kind == 1 ? decodeMagnitude(dd, ax) : powerMagnitude(dd, ax, power);
        // The sign is restored while still in double, and the demotion is the single rounding to
        // float.
        hn::StoreU(hn::DemoteTo(df, hn::CopySign(r, x)), df, v + i);
    }
}

// Turns the run-time kind into the template argument of floatLoop, which gives it the same
// signature as the other loops in the table. Values other than 0 and 1 run the power. The bare
// numbers must match the Kind enum, which is declared further down and outside the per-target
// part.
void HighwayFloat(int kind, float* v, std::size_t n, double power) {
    if (kind == 0) return floatLoop<0>(v, n, power);
    if (kind == 1) return floatLoop<1>(v, n, power);
    floatLoop<2>(v, n, power);
}
void HighwayDouble(int kind, float* v, std::size_t n, double power) {
    if (kind == 0) return doubleLoop<0>(v, n, power);
    if (kind == 1) return doubleLoop<1>(v, n, power);
    doubleLoop<2>(v, n, power);
}

}  // namespace HWY_NAMESPACE
}  // namespace curves_bench
// Ends the per-target build settings. What follows sits under HWY_ONCE and is compiled in one pass
// only, for the baseline, with wider code enabled function by function through target attributes.
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

// The SLEEF rows pass AVX vectors between functions that are each built for their
// width and always inlined into one loop of that width; GCC's note that such vectors
// would change the calling convention of a baseline caller does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Kernels.h"

#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

// SLEEF's functions for each instruction set, declared here so that this file, built
// for the baseline, can call the wider ones from functions built for them.
extern "C" {
// These prototypes must match SLEEF's own exactly: with C linkage, a wrong vector type would still
// link and would pass arguments in the wrong registers. The power functions take the base first
// and the exponent second.
__m128 Sleef_powf4_u10sse4(__m128, __m128);
__m256 Sleef_powf8_u10avx2(__m256, __m256);
__m512 Sleef_powf16_u10avx512f(__m512, __m512);
__m128d Sleef_powd2_u10sse4(__m128d, __m128d);
__m256d Sleef_powd4_u10avx2(__m256d, __m256d);
__m512d Sleef_powd8_u10avx512f(__m512d, __m512d);
__m128d Sleef_exp2d2_u35sse4(__m128d);
__m256d Sleef_exp2d4_u35avx2(__m256d);
__m512d Sleef_exp2d8_u35avx512f(__m512d);
__m128d Sleef_log2d2_u35sse4(__m128d);
__m256d Sleef_log2d4_u35avx2(__m256d);
__m512d Sleef_log2d8_u35avx512f(__m512d);
}

namespace curves_bench {
namespace {

using kelmo::pixel::TransferCurve;
namespace kernels = kelmo::pixel::kernels;
using kernels::Level;

// Declared again because the first kBreak lives inside the per-target namespace and is not visible
// by its plain name here.
constexpr double kBreak = 0.0031306684425005367;
// About 1.085. The timed loops, the accuracy loops and the reference all use this one value, so a
// change here keeps them comparable.
const double kPower = std::exp2(20 / 170.0);  // the contrast step at +20

// The numbers are part of the contract with HighwayFloat and HighwayDouble, which test for 0 and 1
// literally.
enum Kind { encodeKind = 0, decodeKind = 1, powerKind = 2 };

// The expected value for one input, computed in double on the magnitude and then mirrored, in the
// same way as the loops treat sign. The loops' float results are measured against it in
// worstError.
double reference(int kind, double x) {
    const TransferCurve srgb{TransferCurve::Kind::sRGB};
    const double a = std::fabs(x);
    const double r = kind == encodeKind ? srgb.encode(a) : kind == decodeKind ? srgb.decode(a) : std::pow(a, kPower);
    return x < 0 ? -r : r;
}

// ---- SLEEF: the curve around its powf, per instruction set --------------------------

__attribute__((target("sse4.1"))) void sleefSse(int kind, float* v, std::size_t n, double power) {
    // Negative zero has only the sign bit set. AND with it extracts the sign of x, and AND-NOT
    // leaves the magnitude, so the power function is never given a negative base.
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (std::size_t i = 0; i < n; i += 4) {
        const __m128 x = _mm_loadu_ps(v + i), s = _mm_and_ps(x, sign), ax = _mm_andnot_ps(sign, x);
        __m128 r;
        if (kind == encodeKind) {
            // Multiply and subtract are separate steps because SSE4.1 has no fused multiply-add.
            // The wider versions below fuse them and so round once less.
            const __m128 p = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(1.055f), Sleef_powf4_u10sse4(ax, _mm_set1_ps(float(1 / 2.4)))),
                                        _mm_set1_ps(0.055f));
            // blendv takes its second argument where the mask is set, so the linear piece comes
            // second and is chosen for ax at or below the break.
            r = _mm_blendv_ps(p, _mm_mul_ps(ax, _mm_set1_ps(12.92f)), _mm_cmple_ps(ax, _mm_set1_ps(float(kBreak))));
        } else if (kind == decodeKind) {
            const __m128 base = _mm_mul_ps(_mm_add_ps(ax, _mm_set1_ps(0.055f)), _mm_set1_ps(float(1 / 1.055)));
            const __m128 p = Sleef_powf4_u10sse4(base, _mm_set1_ps(2.4f));
            r = _mm_blendv_ps(p, _mm_mul_ps(ax, _mm_set1_ps(float(1 / 12.92))),
                              _mm_cmple_ps(ax, _mm_set1_ps(float(12.92 * kBreak))));
        } else {
            // No mask is needed for zero here, unlike in the Highway version: a power function
            // returns 0 for a zero base and a positive exponent.
            r = Sleef_powf4_u10sse4(ax, _mm_set1_ps(float(power)));
        }
        // OR can restore the sign only because r is not negative and its sign bit is clear.
        _mm_storeu_ps(v + i, _mm_or_ps(r, s));
    }
}

__attribute__((target("avx2,fma"))) void sleefAvx2(int kind, float* v, std::size_t n, double power) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    for (std::size_t i = 0; i < n; i += 8) {
        const __m256 x = _mm256_loadu_ps(v + i), s = _mm256_and_ps(x, sign), ax = _mm256_andnot_ps(sign, x);
        __m256 r;
        if (kind == encodeKind) {
            const __m256 p = _mm256_fmadd_ps(_mm256_set1_ps(1.055f), Sleef_powf8_u10avx2(ax, _mm256_set1_ps(float(1 / 2.4))),
                                             _mm256_set1_ps(-0.055f));
            r = _mm256_blendv_ps(p, _mm256_mul_ps(ax, _mm256_set1_ps(12.92f)),
                                 _mm256_cmp_ps(ax, _mm256_set1_ps(float(kBreak)), _CMP_LE_OQ));
        } else if (kind == decodeKind) {
            // The division by 1.055 is distributed over the sum so that the base takes one fused
            // step: ax / 1.055 + 0.055 / 1.055. For ax = 0.5 that is about 0.4739 + 0.0521 =
            // 0.5261, as in the SSE version.
            const __m256 base = _mm256_fmadd_ps(ax, _mm256_set1_ps(float(1 / 1.055)), _mm256_set1_ps(float(0.055 / 1.055)));
            const __m256 p = Sleef_powf8_u10avx2(base, _mm256_set1_ps(2.4f));
            r = _mm256_blendv_ps(p, _mm256_mul_ps(ax, _mm256_set1_ps(float(1 / 12.92))),
                                 _mm256_cmp_ps(ax, _mm256_set1_ps(float(12.92 * kBreak)), _CMP_LE_OQ));
        } else {
            r = Sleef_powf8_u10avx2(ax, _mm256_set1_ps(float(power)));
        }
        _mm256_storeu_ps(v + i, _mm256_or_ps(r, s));
    }
}

__attribute__((target("avx512f"))) void sleefAvx512(int kind, float* v, std::size_t n, double power) {
    for (std::size_t i = 0; i < n; i += 16) {
        const __m512 x = _mm512_loadu_ps(v + i);
        const __m512 ax = _mm512_abs_ps(x);
        __m512 r;
        if (kind == encodeKind) {
            const __m512 p = _mm512_fmadd_ps(_mm512_set1_ps(1.055f), Sleef_powf16_u10avx512f(ax, _mm512_set1_ps(float(1 / 2.4))),
                                             _mm512_set1_ps(-0.055f));
            const __mmask16 low = _mm512_cmp_ps_mask(ax, _mm512_set1_ps(float(kBreak)), _CMP_LE_OQ);
            // The mask blend takes its last operand where the bit is set, so low selects the
            // linear piece.
            r = _mm512_mask_blend_ps(low, p, _mm512_mul_ps(ax, _mm512_set1_ps(12.92f)));
        } else if (kind == decodeKind) {
            const __m512 base = _mm512_fmadd_ps(ax, _mm512_set1_ps(float(1 / 1.055)), _mm512_set1_ps(float(0.055 / 1.055)));
            const __m512 p = Sleef_powf16_u10avx512f(base, _mm512_set1_ps(2.4f));
            const __mmask16 low = _mm512_cmp_ps_mask(ax, _mm512_set1_ps(float(12.92 * kBreak)), _CMP_LE_OQ);
            r = _mm512_mask_blend_ps(low, p, _mm512_mul_ps(ax, _mm512_set1_ps(float(1 / 12.92))));
        } else {
            r = Sleef_powf16_u10avx512f(ax, _mm512_set1_ps(float(power)));
        }
        // The floating-point AND and OR on 512-bit vectors belong to AVX-512DQ, and this function
        // is built for AVX-512F only, so the sign is restored by computing 0 − r in the negative
        // lanes. An input of −0.0 does not compare below zero and comes out as +0.0.
        const __mmask16 negative = _mm512_cmp_ps_mask(x, _mm512_setzero_ps(), _CMP_LT_OQ);
        _mm512_storeu_ps(v + i, _mm512_mask_sub_ps(r, negative, _mm512_setzero_ps(), r));
    }
}

// ---- SLEEF in double lanes: the curve computed in double, rounded once to float ------

// One form for every width: `D` is the double vector, `Ops` its operations.
// Always inlined into the loops below, which are built for the width's instructions.
template <class Ops, bool viaExp2>
__attribute__((always_inline)) inline typename Ops::D sleefDoubleCurve(int kind, typename Ops::D ax, double power) {
    using D = typename Ops::D;
    // Raises x to p, either directly or as 2^(p · log2 x), chosen at compile time so that the two
    // sets of rows share the rest of the curve. For x = 0.25 and p = 2.4, log2 gives −2, the
    // product is −4.8 and the result is about 0.0359.
    auto pw = [](D x, double p) __attribute__((always_inline)) -> D {
        if constexpr (viaExp2) return Ops::exp2(Ops::mul(Ops::set(p), Ops::log2(x)));
        else return Ops::pow(x, Ops::set(p));
    };
    if (kind == encodeKind) {
        const D p = Ops::sub(Ops::mul(Ops::set(1.055), pw(ax, 1 / 2.4)), Ops::set(0.055));
        return Ops::select(Ops::le(ax, Ops::set(kBreak)), Ops::mul(ax, Ops::set(12.92)), p);
    }
    if (kind == decodeKind) {
        const D p = pw(Ops::mul(Ops::add(ax, Ops::set(0.055)), Ops::set(1 / 1.055)), 2.4);
        return Ops::select(Ops::le(ax, Ops::set(12.92 * kBreak)), Ops::mul(ax, Ops::set(1 / 12.92)), p);
    }
    // Zero magnitudes give exactly 0 with either form of pw, without depending on how exp2 handles
    // the infinite logarithm of zero.
    return Ops::select(Ops::le(ax, Ops::set(0.0)), Ops::set(0.0), pw(ax, power));
}

// The operations that sleefDoubleCurve needs, for two double lanes. Each function carries the
// target attribute itself, since the surrounding code is built for the baseline. A comparison
// returns a vector whose lanes are all ones or all zeros, and select expects such a mask.
struct Sse4 {
    using D = __m128d;
    __attribute__((target("sse4.1"))) static D set(double x) { return _mm_set1_pd(x); }
    __attribute__((target("sse4.1"))) static D add(D a, D b) { return _mm_add_pd(a, b); }
    __attribute__((target("sse4.1"))) static D sub(D a, D b) { return _mm_sub_pd(a, b); }
    __attribute__((target("sse4.1"))) static D mul(D a, D b) { return _mm_mul_pd(a, b); }
    __attribute__((target("sse4.1"))) static D le(D a, D b) { return _mm_cmple_pd(a, b); }
    // The order turns round here: select names the chosen value first, while blendv expects the
    // fallback first.
    __attribute__((target("sse4.1"))) static D select(D m, D yes, D no) { return _mm_blendv_pd(no, yes, m); }
    __attribute__((target("sse4.1"))) static D pow(D x, D p) { return Sleef_powd2_u10sse4(x, p); }
    __attribute__((target("sse4.1"))) static D exp2(D x) { return Sleef_exp2d2_u35sse4(x); }
    __attribute__((target("sse4.1"))) static D log2(D x) { return Sleef_log2d2_u35sse4(x); }
};

// Four floats become two pairs of doubles, each pair goes through the curve, and the results are
// joined again. Stepping by four keeps the load and store the same as in the float version.
template <bool viaExp2>
__attribute__((target("sse4.1"))) void sleefDoubleSse(int kind, float* v, std::size_t n, double power) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (std::size_t i = 0; i < n; i += 4) {
        const __m128 x = _mm_loadu_ps(v + i), ax = _mm_andnot_ps(sign, x);
        const __m128d lo = sleefDoubleCurve<Sse4, viaExp2>(kind, _mm_cvtps_pd(ax), power);
        // The conversion reads only the two low floats, so movehl first brings the two high ones
        // down.
        const __m128d hi = sleefDoubleCurve<Sse4, viaExp2>(kind, _mm_cvtps_pd(_mm_movehl_ps(ax, ax)), power);
        // Each conversion back fills the two low floats, and movelh puts the pair from hi above
        // the pair from lo.
        const __m128 r = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
        _mm_storeu_ps(v + i, _mm_or_ps(r, _mm_and_ps(x, sign)));
    }
}

// The same set of operations for four double lanes. The FMA target is enabled to match the loop
// below, because a function can be inlined only into a caller that has at least its instruction
// sets.
struct Avx2 {
    using D = __m256d;
    __attribute__((target("avx2,fma"))) static D set(double x) { return _mm256_set1_pd(x); }
    __attribute__((target("avx2,fma"))) static D add(D a, D b) { return _mm256_add_pd(a, b); }
    __attribute__((target("avx2,fma"))) static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
    __attribute__((target("avx2,fma"))) static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
    __attribute__((target("avx2,fma"))) static D le(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    __attribute__((target("avx2,fma"))) static D select(D m, D yes, D no) { return _mm256_blendv_pd(no, yes, m); }
    __attribute__((target("avx2,fma"))) static D pow(D x, D p) { return Sleef_powd4_u10avx2(x, p); }
    __attribute__((target("avx2,fma"))) static D exp2(D x) { return Sleef_exp2d4_u35avx2(x); }
    __attribute__((target("avx2,fma"))) static D log2(D x) { return Sleef_log2d4_u35avx2(x); }
};

template <bool viaExp2>
__attribute__((target("avx2,fma"))) void sleefDoubleAvx2(int kind, float* v, std::size_t n, double power) {
    const __m256 sign = _mm256_set1_ps(-0.0f);
    for (std::size_t i = 0; i < n; i += 8) {
        const __m256 x = _mm256_loadu_ps(v + i), ax = _mm256_andnot_ps(sign, x);
        // The cast merely views the low four floats and costs no instruction, while the high four
        // need an extract on the next line.
        const __m256d lo = sleefDoubleCurve<Avx2, viaExp2>(kind, _mm256_cvtps_pd(_mm256_castps256_ps128(ax)), power);
        const __m256d hi = sleefDoubleCurve<Avx2, viaExp2>(kind, _mm256_cvtps_pd(_mm256_extractf128_ps(ax, 1)), power);
        const __m256 r = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
        _mm256_storeu_ps(v + i, _mm256_or_ps(r, _mm256_and_ps(x, sign)));
    }
}

struct Avx512 {
    using D = __m512d;
    __attribute__((target("avx512f"))) static D set(double x) { return _mm512_set1_pd(x); }
    __attribute__((target("avx512f"))) static D add(D a, D b) { return _mm512_add_pd(a, b); }
    __attribute__((target("avx512f"))) static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
    __attribute__((target("avx512f"))) static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
    // Masks as all-ones lanes, so that select works as it does at the other widths.
    __attribute__((target("avx512f"))) static D le(D a, D b) {
        // AVX-512 comparisons yield a bit mask instead of a vector. Each set bit is spread into a
        // 64-bit lane of ones, each clear bit into a lane of zeros.
        return _mm512_castsi512_pd(_mm512_maskz_set1_epi64(_mm512_cmp_pd_mask(a, b, _CMP_LE_OQ), -1));
    }
    __attribute__((target("avx512f"))) static D select(D m, D yes, D no) {
        // Testing m against itself sets a bit for each nonzero lane, which turns the vector mask
        // back into the bit mask that the blend needs.
        return _mm512_mask_blend_pd(_mm512_test_epi64_mask(_mm512_castpd_si512(m), _mm512_castpd_si512(m)), no, yes);
    }
    __attribute__((target("avx512f"))) static D pow(D x, D p) { return Sleef_powd8_u10avx512f(x, p); }
    __attribute__((target("avx512f"))) static D exp2(D x) { return Sleef_exp2d8_u35avx512f(x); }
    __attribute__((target("avx512f"))) static D log2(D x) { return Sleef_log2d8_u35avx512f(x); }
};

template <bool viaExp2>
__attribute__((target("avx512f"))) void sleefDoubleAvx512(int kind, float* v, std::size_t n, double power) {
    // Held as integers because the integer AND and OR are part of AVX-512F, while the
    // floating-point forms are not.
    const __m512i sign = _mm512_set1_epi32(int(0x80000000u));
    for (std::size_t i = 0; i < n; i += 16) {
        const __m512 x = _mm512_loadu_ps(v + i), ax = _mm512_abs_ps(x);
        const __m512d lo = sleefDoubleCurve<Avx512, viaExp2>(kind, _mm512_cvtps_pd(_mm512_castps512_ps256(ax)), power);
        // The upper eight floats are extracted as four doubles, purely as a bit copy: the extract
        // of eight floats needs AVX-512DQ. The insert that rejoins the halves below goes through
        // double casts for the same reason.
        const __m512d hi = sleefDoubleCurve<Avx512, viaExp2>(
            kind, _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(ax), 1))), power);
        const __m512 r = _mm512_castpd_ps(_mm512_insertf64x4(
            _mm512_castps_pd(_mm512_castps256_ps512(_mm512_cvtpd_ps(lo))), _mm256_castps_pd(_mm512_cvtpd_ps(hi)), 1));
        const __m512i s = _mm512_and_si512(_mm512_castps_si512(x), sign);
        _mm512_storeu_ps(v + i, _mm512_castsi512_ps(_mm512_or_si512(_mm512_castps_si512(r), s)));
    }
}

// ---- The rows ------------------------------------------------------------------------

using Loop = void (*)(int kind, float* v, std::size_t n, double power);

// The inputs of the accuracy check, built on first use and shared by later calls. The list is
// padded with 0.5 to a multiple of 16, because the loops run whole vectors and the widest holds 16
// floats.
const std::vector<float>& accuracyValues() {
    static const std::vector<float> values = [] {
        std::vector<float> v;
        // Walks the bit patterns of positive floats from the smallest normal one towards 16. Equal
        // steps in the bits give about 16,480 samples in each power of two, so tiny magnitudes are
        // covered as densely as large ones, some 2.1 million in all.
        for (std::uint32_t bits = 0x00800000u; bits <= std::bit_cast<std::uint32_t>(16.0f); bits += 509) {
            const float x = std::bit_cast<float>(bits);
            v.push_back(x);
            // Negative inputs are sampled only down to −1, while positive ones go on towards 16.
            if (x <= 1) v.push_back(-x);
        }
        while (v.size() % 16) v.push_back(0.5f);
        return v;
    }();
    return values;
}

double worstError(Loop loop, int kind) {
    // A copy, because the loop overwrites its input. The shared list stays unchanged and supplies
    // the original value at the same index below.
    std::vector<float> v = accuracyValues();
    loop(kind, v.data(), v.size(), kPower);
    double worst = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double want = reference(kind, accuracyValues()[i]);
        // Leaves out expected results below twice the smallest normal float. Beneath the normal
        // range floats lose digits, so a relative error would measure the format and not the
        // curve. Decoding the smallest input, for example, gives about 9.1e-40, which is
        // subnormal.
        if (std::fabs(want) < 2.350988701644575e-38) continue;
        worst = std::max(worst, std::fabs(double(v[i]) - want) / std::fabs(want));
    }
    return worst;
}

void timeLoop(benchmark::State& state, Loop loop, int kind) {
    // 512 floats take 2 KiB, and 512 is a multiple of the widest vector's 16 lanes, as the loops
    // require. The alignment keeps vectors from straddling cache lines.
    alignas(64) float run[512];
    auto refill = [&] {
        // An even ramp from −0.2 to about 1.197, so one run holds negative values, values above 1
        // and a few on the linear piece: i = 73 gives about −0.0004.
        for (int i = 0; i < 512; ++i) run[i] = -0.2f + 1.4f * float(i) / 512;
    };
    refill();
    for (auto _ : state) {
        loop(kind, run, 512, kPower);
        // Makes the compiler treat the results as used, so that it cannot drop the work.
        benchmark::DoNotOptimize(run);
        if (!(std::fabs(run[300]) < 8)) refill();  // keeps powers from running away
        // The loop works in place, so without fresh inputs the next iteration would apply the
        // curve to its own output.
        refill();
    }
    // An inverted rate: elapsed seconds divided by the number of values. One million iterations in
    // 0.512 s make 512 million values and 1e-9 s each, which the console shows with the suffix n.
    state.counters["ns_per_value"] =
        benchmark::Counter(double(state.iterations()) * 512, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Runs after the timed loop has ended, so the pass over millions of values does not enter the
    // timing.
    state.counters["worst"] = worstError(loop, kind);
}

// Fits the kernels to the Loop signature. Level and precision are template arguments because a
// plain function pointer has no room for them. The power ignores precise, so both variants would
// run the same code there.
template <Level level, bool precise>
void ours(int kind, float* v, std::size_t n, double power) {
    const TransferCurve srgb{TransferCurve::Kind::sRGB};
    if (kind == encodeKind) kernels::at::encode(level, srgb, precise, v, n);
    else if (kind == decodeKind) kernels::at::decode(level, srgb, precise, v, n);
    else kernels::at::powSigned(level, v, n, power);
}

const char* kindName(int kind) { return kind == encodeKind ? "encode" : kind == decodeKind ? "decode" : "power"; }

bool registerRows() {
    struct Row {
        std::string name;
        Loop loop;
        bool runs;
    };
    // Highway reports the supported targets as a bit set, tested per row below. The kernels' own
    // levels decide the SLEEF rows too: x86-64-v3 includes AVX2 and FMA, and v4 includes AVX-512F.
    const std::int64_t hwy = hwy::SupportedTargets();
    const bool v3 = kernels::runs(Level::v3), v4 = kernels::runs(Level::v4);
    const std::vector<Row> rows = {
        {"ours_precise/x86-64-v2", ours<Level::v2, true>, true},
        {"ours_float/x86-64-v2", ours<Level::v2, false>, true},
        {"ours_precise/x86-64-v3", ours<Level::v3, true>, v3},
        {"ours_float/x86-64-v3", ours<Level::v3, false>, v3},
        {"ours_precise/x86-64-v4", ours<Level::v4, true>, v4},
        {"ours_float/x86-64-v4", ours<Level::v4, false>, v4},
        {"sleef_float/sse4", sleefSse, true},
        {"sleef_float/avx2", sleefAvx2, v3},
        {"sleef_float/avx512", sleefAvx512, v4},
        {"sleef_double/sse4", sleefDoubleSse<false>, true},
        {"sleef_double/avx2", sleefDoubleAvx2<false>, v3},
        {"sleef_double/avx512", sleefDoubleAvx512<false>, v4},
        {"sleef_exp2log2/sse4", sleefDoubleSse<true>, true},
        {"sleef_exp2log2/avx2", sleefDoubleAvx2<true>, v3},
        {"sleef_exp2log2/avx512", sleefDoubleAvx512<true>, v4},
        {"highway_float/sse4", N_SSE4::HighwayFloat, (hwy & HWY_SSE4) != 0},
        {"highway_double/sse4", N_SSE4::HighwayDouble, (hwy & HWY_SSE4) != 0},
        {"highway_float/avx2", N_AVX2::HighwayFloat, (hwy & HWY_AVX2) != 0},
        {"highway_double/avx2", N_AVX2::HighwayDouble, (hwy & HWY_AVX2) != 0},
        {"highway_float/avx512", N_AVX3::HighwayFloat, (hwy & HWY_AVX3) != 0},
        {"highway_double/avx512", N_AVX3::HighwayDouble, (hwy & HWY_AVX3) != 0},
    };
    // Rows are grouped by curve, so the competing implementations of one curve are listed
    // together, with names such as encode/sleef_float/avx2.
    for (int kind : {encodeKind, decodeKind, powerKind})
        for (const Row& row : rows) {
            // The power has one form, in float.
            if (!row.runs || (kind == powerKind && row.name.rfind("ours_precise", 0) == 0)) continue;
            // The pointer is copied out of the row because the benchmark runs long after rows has
            // been destroyed. The lambda captures it and kind by value for the same reason.
            const Loop loop = row.loop;
            benchmark::RegisterBenchmark((std::string(kindName(kind)) + "/" + row.name).c_str(),
                                         [loop, kind](benchmark::State& s) { timeLoop(s, loop, kind); });
        }
    return true;
}

// Exists for its initializer, which registers the rows during static initialization, before main
// starts.
const bool registered = registerRows();

}  // namespace
}  // namespace curves_bench

#endif  // HWY_ONCE
