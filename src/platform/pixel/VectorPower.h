#pragma once
// The float power of the transfer curves and the gamma step on whole vector registers
// (four, eight or sixteen floats, as wide as the level the including file is compiled
// for). Written with the compiler's vector types rather than left to the vectoriser:
// the widened scalar form spent half its instructions on selects, stack reloads and a
// double-width exponent split, and the loops are bound by their instruction count.
//
// The polynomials are minimax fits (relative error 7·10^-10 for Q on s² ≤ 0.0295 and
// 1.6·10^-8 for 2^f on |f| ≤ ½, with the coefficients rounded to float), so a power
// is within a few units in the last place.
//
// Included by the kernels of every instruction-set level (KernelLevel.inc):
// everything has internal linkage, so each level keeps its own copy.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace kelmo::pixel::vmath {
namespace {

#if defined(__AVX512F__)
constexpr std::size_t kLanes = 16;
#elif defined(__AVX2__)
constexpr std::size_t kLanes = 8;
#else
constexpr std::size_t kLanes = 4;
#endif

typedef float VF __attribute__((vector_size(kLanes * 4)));
typedef std::int32_t VI __attribute__((vector_size(kLanes * 4)));

inline VF load(const float* p) {
    VF v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store(float* p, VF v) { std::memcpy(p, &v, sizeof v); }

inline VF splat(float x) {
#if defined(__AVX512F__)
    return _mm512_set1_ps(x);
#elif defined(__AVX2__)
    return _mm256_set1_ps(x);
#else
    return _mm_set1_ps(x);
#endif
}

inline VF fma(VF a, VF b, VF c) {
#if defined(__AVX512F__)
    return _mm512_fmadd_ps(a, b, c);
#elif defined(__FMA__)
    return _mm256_fmadd_ps(a, b, c);
#else
    return a * b + c;
#endif
}

inline VF min(VF a, VF b) {
#if defined(__AVX512F__)
    return _mm512_min_ps(a, b);
#elif defined(__AVX2__)
    return _mm256_min_ps(a, b);
#else
    return _mm_min_ps(a, b);
#endif
}
inline VF max(VF a, VF b) {
#if defined(__AVX512F__)
    return _mm512_max_ps(a, b);
#elif defined(__AVX2__)
    return _mm256_max_ps(a, b);
#else
    return _mm_max_ps(a, b);
#endif
}

// Round to the nearest integer (ties to even).
inline VF nearest(VF v) {
#if defined(__AVX512F__)
    return _mm512_roundscale_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
#elif defined(__AVX2__)
    return _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
#else
    return _mm_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
#endif
}

// A cast between vector types of one size keeps the bits.
inline VI bitsOf(VF v) { return (VI)v; }
inline VF floatsOf(VI v) { return (VF)v; }

// |x| and the sign bit of x.
inline VF magnitude(VF x) { return floatsOf(bitsOf(x) & 0x7fffffff); }
inline VF withSignOf(VF magnitude, VF like) {
    return floatsOf(bitsOf(magnitude) | (bitsOf(like) & std::int32_t(0x80000000u)));
}

// x^p for a fixed p: x = 2^k·m with m in [√½, √2) (integer work on the bits),
// log2 m = s·Q(s²) with s = (m − 1)/(m + 1), y = p·k + p·log2 m with p·k split into an
// exact head and a tail, and x^p = 2^round(y)·2^(y − round(y)), the last by a
// polynomial. (A division-free form, x = 2^k·m0·(1 + δ) with m0 one of eight centres
// looked up by a register permute and (1 + δ)^p by its series, runs no faster: the
// loops are bound by the number of instructions, not by the division's latency.)
struct Power {
    float head, tail;  // p split: head has 12 significant bits, so head·k is exact
    float q[4];        // p·Q(u), Q(u) = log2((1 + √u)/(1 − √u))/√u
    bool wide;         // p·log2 x may leave the range of float exponents: clamp it

    explicit Power(double p) {
        const float pf = float(p);
        std::uint32_t bits;
        std::memcpy(&bits, &pf, 4);
        bits &= 0xfffff000u;
        std::memcpy(&head, &bits, 4);
        tail = float(p - double(head));
        constexpr double Q[4] = {2.885390043258667, 0.9617988467216492, 0.5767143964767456, 0.4317358732223511};
        for (int i = 0; i < 4; ++i) q[i] = float(p * Q[i]);
        // Only powers in [0, 0.98] keep p·log2 x inside the float exponents for every
        // normal x.
        wide = !(p >= 0 && p <= 0.98);
    }

    // For x ≥ the smallest normal float (other inputs give a finite value that
    // callers select away); infinity from 2^128 up. `Wide` must be `wide`: callers
    // pick the form once per run (withRange). Callers whose x^p cannot fall below
    // 2^-126 (the curves' decodings of their upper pieces) leave out that clamp.
    template <bool Wide, bool Small = Wide>
    VF raise(VF x) const {
        const VI bits = bitsOf(x);
        // The bits of √½ move the binade's boundary there.
        const VI k = (bits - 0x3f3504f3) >> 23;
        const VF m = floatsOf(bits - (k << 23));
        const VF s = (m - 1.0f) / (m + 1.0f);
        const VF u = s * s;
        const VF pq = fma(fma(fma(splat(q[3]), u, splat(q[2])), u, splat(q[1])), u, splat(q[0]));
        const VF e = __builtin_convertvector(k, VF);
        const VF yHead = e * head;                 // exact
        const VF yTail = fma(s, pq, e * tail);     // p·log2 m and the rest of p·k
        VF n = nearest(yHead + yTail);
        if constexpr (Wide) n = min(n, splat(127.0f));
        if constexpr (Small) n = max(n, splat(-126.0f));
        VF f = (yHead - n) + yTail;  // within ½ (more where clamped)
        if constexpr (Small) f = max(f, splat(-1.0f));  // below 2^-126: a value as small
        // 2^f, minimax over [−½, ½].
        const VF f2 = f * f;
        const VF lo = fma(fma(splat(0.24022646248340607f), f, splat(0.6931471824645996f)), f, splat(1.0f));
        const VF mid = fma(splat(0.009618489071726799f), f, splat(0.05550328642129898f));
        const VF hi = fma(splat(0.0001534581242594868f), f, splat(0.0013399930903688073f));
        const VF r = fma(fma(hi, f2, mid), f2 * f, lo);
        const VI scale = (__builtin_convertvector(n, VI) + 127) << 23;
        return r * floatsOf(scale);
    }
};

// Calls body(std::bool_constant<power.wide>).
template <class Body>
inline void withRange(const Power& power, Body body) {
    if (power.wide)
        body(std::true_type{});
    else
        body(std::false_type{});
}

// Runs `body` over whole registers of v, the last few values through one padded register.
template <class Body>
inline void overRegisters(float* v, std::size_t n, Body body) {
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) store(v + i, body(load(v + i)));
    if (i == n) return;
    float rest[kLanes] = {};
    std::memcpy(rest, v + i, (n - i) * sizeof(float));
    store(rest, body(load(rest)));
    std::memcpy(v + i, rest, (n - i) * sizeof(float));
}

}  // namespace
}  // namespace kelmo::pixel::vmath
