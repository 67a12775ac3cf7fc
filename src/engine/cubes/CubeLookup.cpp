#include "engine/cubes/CubeLookup.h"

#include "engine/cubes/Cube.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

// The lookup runs in two stages per block of pixels. First, for the whole block at
// once in vector registers: clamp, scale to lattice coordinates, split into the cell
// index and the fractions. Then per pixel: an RGBA entry is one 4-float register and
// the red neighbour of an entry is the next 16 bytes, so the eight corners of a cell
// are four 32-byte loads (AVX2) or eight 16-byte loads (baseline), with no gathers;
// the interpolation runs on all four channels of a corner at once. The per-pixel
// results are transposed back into the planes.
//
// Each step along an axis is a + t·(b − a): exact at t = 0, so lattice points give
// their entries. The highest cell index is dimension − 2 with t = 1 at the top edge,
// so an input of exactly 1 reads the last entry (to rounding) and nothing past the
// lattice.

namespace kelmo {
namespace {

struct Layout {
    float scale;        // dimension − 1
    float topCell;      // dimension − 2
    float n, n2;        // dimension, dimension²
    std::ptrdiff_t sg;  // floats from an entry to its green neighbour
    std::ptrdiff_t sb;  // floats from an entry to its blue neighbour
};

Layout layoutOf(int dimension) {
    const float n = float(dimension);
    return {n - 1, n - 2, n, n * n, std::ptrdiff_t(4) * dimension, std::ptrdiff_t(4) * dimension * dimension};
}

// ---------------------------------------------------------------- baseline (SSE4.1)

constexpr std::size_t kSseBlock = 4;

inline __m128 lerp128(__m128 a, __m128 b, __m128 t) { return _mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(b, a))); }

__attribute__((always_inline)) inline void blockSse(const float* lattice, const Layout& l, float* r, float* g, float* b) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(l.scale), top = _mm_set1_ps(l.topCell);
    // max(x, 0) answers 0 for a NaN x: the second operand wins when either is NaN.
    __m128 x = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(r), zero), one), scale);
    __m128 y = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(g), zero), one), scale);
    __m128 z = _mm_mul_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(b), zero), one), scale);
    const __m128 cx = _mm_min_ps(_mm_floor_ps(x), top);
    const __m128 cy = _mm_min_ps(_mm_floor_ps(y), top);
    const __m128 cz = _mm_min_ps(_mm_floor_ps(z), top);
    alignas(16) float fr[4], fg[4], fb[4];
    alignas(16) std::int32_t offset[4];
    _mm_store_ps(fr, _mm_sub_ps(x, cx));
    _mm_store_ps(fg, _mm_sub_ps(y, cy));
    _mm_store_ps(fb, _mm_sub_ps(z, cz));
    // Entry index in float is exact: below 65³.
    const __m128 index = _mm_add_ps(_mm_add_ps(cx, _mm_mul_ps(cy, _mm_set1_ps(l.n))), _mm_mul_ps(cz, _mm_set1_ps(l.n2)));
    _mm_store_si128(reinterpret_cast<__m128i*>(offset), _mm_slli_epi32(_mm_cvttps_epi32(index), 2));

    __m128 out[4];
    for (int p = 0; p < 4; ++p) {
        const float* c = lattice + offset[p];
        const __m128 tr = _mm_set1_ps(fr[p]), tg = _mm_set1_ps(fg[p]), tb = _mm_set1_ps(fb[p]);
        const __m128 c00 = lerp128(_mm_loadu_ps(c), _mm_loadu_ps(c + 4), tr);
        const __m128 c10 = lerp128(_mm_loadu_ps(c + l.sg), _mm_loadu_ps(c + l.sg + 4), tr);
        const __m128 c01 = lerp128(_mm_loadu_ps(c + l.sb), _mm_loadu_ps(c + l.sb + 4), tr);
        const __m128 c11 = lerp128(_mm_loadu_ps(c + l.sg + l.sb), _mm_loadu_ps(c + l.sg + l.sb + 4), tr);
        out[p] = lerp128(lerp128(c00, c10, tg), lerp128(c01, c11, tg), tb);
    }
    _MM_TRANSPOSE4_PS(out[0], out[1], out[2], out[3]);
    _mm_storeu_ps(r, out[0]);
    _mm_storeu_ps(g, out[1]);
    _mm_storeu_ps(b, out[2]);
}

void runSse(const float* lattice, const Layout& l, float* r, float* g, float* b, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i, r += kSseBlock, g += kSseBlock, b += kSseBlock)
        blockSse(lattice, l, r, g, b);
}

// ---------------------------------------------------------------- AVX2 with FMA

constexpr std::size_t kAvxBlock = 8;

#if defined(__GNUC__) && defined(__x86_64__)
#define KELMO_AVX2 __attribute__((target("avx2,fma")))
#define KELMO_HAVE_AVX2 1
#else
#define KELMO_HAVE_AVX2 0
#endif

#if KELMO_HAVE_AVX2
KELMO_AVX2 inline __m256 fetch(__m256 v, __m256 zero, __m256 one, __m256 scale) {
    return _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(v, zero), one), scale);
}

// a and c hold pixels 0–3 and 4–7, each [low side | high side] of the cell in red.
KELMO_AVX2 inline __m256 alongRed(__m256 a, __m256 c, __m256 t) {
    const __m256 low = _mm256_permute2f128_ps(a, c, 0x20), high = _mm256_permute2f128_ps(a, c, 0x31);
    return _mm256_fmadd_ps(t, _mm256_sub_ps(high, low), low);
}

KELMO_AVX2 __attribute__((always_inline)) inline void blockAvx2(const float* lattice, const Layout& l, float* r, float* g, float* b) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 scale = _mm256_set1_ps(l.scale), top = _mm256_set1_ps(l.topCell);
    const __m256 x = fetch(_mm256_loadu_ps(r), zero, one, scale);
    const __m256 y = fetch(_mm256_loadu_ps(g), zero, one, scale);
    const __m256 z = fetch(_mm256_loadu_ps(b), zero, one, scale);
    const __m256 cx = _mm256_min_ps(_mm256_floor_ps(x), top);
    const __m256 cy = _mm256_min_ps(_mm256_floor_ps(y), top);
    const __m256 cz = _mm256_min_ps(_mm256_floor_ps(z), top);
    const __m256 tx = _mm256_sub_ps(x, cx), ty = _mm256_sub_ps(y, cy), tz = _mm256_sub_ps(z, cz);
    alignas(32) float fg[8], fb[8];
    alignas(32) std::int32_t offset[8];
    _mm256_store_ps(fg, ty);
    _mm256_store_ps(fb, tz);
    const __m256 index = _mm256_fmadd_ps(cz, _mm256_set1_ps(l.n2), _mm256_fmadd_ps(cy, _mm256_set1_ps(l.n), cx));
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset), _mm256_slli_epi32(_mm256_cvttps_epi32(index), 2));

    // Per pixel, green and blue: each load is an entry and its red neighbour, so the
    // result holds the colour at both red sides of the cell.
    __m256 s[8];
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p) {
        const float* c = lattice + offset[p];
        const __m256 p00 = _mm256_loadu_ps(c);
        const __m256 p10 = _mm256_loadu_ps(c + l.sg);
        const __m256 p01 = _mm256_loadu_ps(c + l.sb);
        const __m256 p11 = _mm256_loadu_ps(c + l.sg + l.sb);
        const __m256 tg = _mm256_broadcast_ss(fg + p);
        const __m256 q0 = _mm256_fmadd_ps(tg, _mm256_sub_ps(p10, p00), p00);
        const __m256 q1 = _mm256_fmadd_ps(tg, _mm256_sub_ps(p11, p01), p01);
        s[p] = _mm256_fmadd_ps(_mm256_broadcast_ss(fb + p), _mm256_sub_ps(q1, q0), q0);
    }
    // Transpose the eight [low side RGBA | high side RGBA] results into planes of
    // both sides, then red for the whole block at once.
    const __m256 t0 = _mm256_unpacklo_ps(s[0], s[1]), t1 = _mm256_unpackhi_ps(s[0], s[1]);
    const __m256 t2 = _mm256_unpacklo_ps(s[2], s[3]), t3 = _mm256_unpackhi_ps(s[2], s[3]);
    const __m256 t4 = _mm256_unpacklo_ps(s[4], s[5]), t5 = _mm256_unpackhi_ps(s[4], s[5]);
    const __m256 t6 = _mm256_unpacklo_ps(s[6], s[7]), t7 = _mm256_unpackhi_ps(s[6], s[7]);
    const __m256 rA = _mm256_shuffle_ps(t0, t2, 0x44), rB = _mm256_shuffle_ps(t4, t6, 0x44);
    const __m256 gA = _mm256_shuffle_ps(t0, t2, 0xEE), gB = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 bA = _mm256_shuffle_ps(t1, t3, 0x44), bB = _mm256_shuffle_ps(t5, t7, 0x44);
    _mm256_storeu_ps(r, alongRed(rA, rB, tx));
    _mm256_storeu_ps(g, alongRed(gA, gB, tx));
    _mm256_storeu_ps(b, alongRed(bA, bB, tx));
}

KELMO_AVX2 void runAvx2(const float* lattice, const Layout& l, float* r, float* g, float* b, std::size_t blocks) {
    for (std::size_t i = 0; i < blocks; ++i, r += kAvxBlock, g += kAvxBlock, b += kAvxBlock)
        blockAvx2(lattice, l, r, g, b);
}
#endif

// Runs whole blocks of `width` pixels.
using RunFunction = void (*)(const float*, const Layout&, float*, float*, float*, std::size_t blocks);

struct Kernel {
    RunFunction run;
    std::size_t width;
};

Kernel chooseKernel() {
#if KELMO_HAVE_AVX2
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return {runAvx2, kAvxBlock};
#endif
    return {runSse, kSseBlock};
}

const Kernel& kernel() {
    static const Kernel chosen = chooseKernel();
    return chosen;
}

void lookupWith(const Kernel& k, const float* lattice, int dimension, float* r, float* g, float* b,
                std::size_t count) {
    if (dimension < 2 || count == 0) return;
    const Layout layout = layoutOf(dimension);
    const std::size_t blocks = count / k.width;
    k.run(lattice, layout, r, g, b, blocks);
    const std::size_t i = blocks * k.width;
    if (i == count) return;
    // The last few pixels go through one padded block.
    float tr[kAvxBlock] = {}, tg[kAvxBlock] = {}, tb[kAvxBlock] = {};
    const std::size_t rest = count - i;
    std::memcpy(tr, r + i, rest * sizeof(float));
    std::memcpy(tg, g + i, rest * sizeof(float));
    std::memcpy(tb, b + i, rest * sizeof(float));
    k.run(lattice, layout, tr, tg, tb, (rest + k.width - 1) / k.width);
    std::memcpy(r + i, tr, rest * sizeof(float));
    std::memcpy(g + i, tg, rest * sizeof(float));
    std::memcpy(b + i, tb, rest * sizeof(float));
}

}  // namespace

void cubeLookup(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t count) {
    lookupWith(kernel(), lattice, dimension, r, g, b, count);
}

void detail::cubeLookupBaseline(const float* lattice, int dimension, float* r, float* g, float* b,
                                std::size_t count) {
    lookupWith({runSse, kSseBlock}, lattice, dimension, r, g, b, count);
}

CubeLookupOp::CubeLookupOp(std::shared_ptr<const CubeLattice> lattice, int dimension)
    : lattice_(std::move(lattice)), dimension_(dimension) {}

void CubeLookupOp::apply(const pixel::PixelSpan& pixels) const {
    if (!lattice_ || lattice_->size() < Cube::entryCount(dimension_) * 4) return;
    cubeLookup(lattice_->data(), dimension_, pixels.r, pixels.g, pixels.b, pixels.count);
}

}  // namespace kelmo
