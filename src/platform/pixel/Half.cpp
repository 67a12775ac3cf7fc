/*
 * Converts whole arrays between float and half, choosing the loop at run time. Each public
 * function asks hasF16C once, then hands its arrays either to the eight-wide loop or to the plain
 * one, which calls the scalar converters for each element.
 */
#include "platform/pixel/Half.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// Left undefined elsewhere, so the #if tests read it as 0 and just the plain loops are built.
#define KELMO_HALF_F16C 1
#endif

namespace kelmo::pixel {

namespace {

// __restrict promises that in and out don't overlap, so callers must pass separate arrays.
void floatsToHalvesPlain(const float* __restrict in, std::uint16_t* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = floatToHalf(in[i]);
}

void halvesToFloatsPlain(const std::uint16_t* __restrict in, float* __restrict out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = halfToFloat(in[i]);
}

#if KELMO_HALF_F16C
// The processor's conversion instructions: the same values as the portable code
// (round to nearest, ties to even), eight at a time.
__attribute__((target("avx2,f16c"))) void floatsToHalvesF16C(const float* __restrict in,
                                                               std::uint16_t* __restrict out, std::size_t count) {
    std::size_t i = 0;
    // With count 19, blocks start at 0 and 8, and the scalar loop finishes 16 to 18; nothing past
    // count is touched.
    for (; i + 8 <= count; i += 8) {
        const __m128i h = _mm256_cvtps_ph(_mm256_loadu_ps(in + i), _MM_FROUND_TO_NEAREST_INT);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), h);
    }
    for (; i < count; ++i) out[i] = floatToHalf(in[i]);
}

__attribute__((target("avx2,f16c"))) void halvesToFloatsF16C(const std::uint16_t* __restrict in,
                                                               float* __restrict out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
    for (; i < count; ++i) out[i] = halfToFloat(in[i]);
}

bool hasF16C() {
    __builtin_cpu_init();
    // Both are required, since the target attribute lets the compiler emit either set anywhere in
    // those functions.
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("f16c");
}
#endif

}  // namespace

void floatsToHalves(const float* in, std::uint16_t* out, std::size_t count) {
#if KELMO_HALF_F16C
    static const bool fast = hasF16C();
    if (fast) return floatsToHalvesF16C(in, out, count);
#endif
    floatsToHalvesPlain(in, out, count);
}

void halvesToFloats(const std::uint16_t* in, float* out, std::size_t count) {
#if KELMO_HALF_F16C
    // Initialised once, even with several threads making the first call.
    static const bool fast = hasF16C();
    if (fast) return halvesToFloatsF16C(in, out, count);
#endif
    halvesToFloatsPlain(in, out, count);
}

}  // namespace kelmo::pixel
