#pragma once
// The kernels that are compiled once per x86-64 level (KernelsV2.cpp, KernelsV3.cpp,
// KernelsV4.cpp, each built with that level's -march from one source,
// KernelLevel.inc). Kernels.cpp picks the set the processor runs when the program
// loads; tests and benchmarks reach every set through kernels::at.
//
// Only plain types cross this boundary, so the level files include no header with
// inline functions of their own: an inline function compiled for a higher level and
// chosen by the linker for every caller would run its instructions on processors
// that lack them.
#include <cstddef>
#include <cstdint>

namespace kelmo::pixel::kernels::levels {

// Transfer curve kinds as TransferCurve::Kind numbers them, and the curves' constants
// (Kernels.cpp checks both against ColorSpace.h).
enum CurveKind : int { linear = 0, sRGB = 1, rec709 = 2, gamma = 3 };
inline constexpr double kRec709Alpha = 1.09929682680944;
inline constexpr double kRec709Beta = 0.018053968510807;
inline constexpr double kSRGBBreakPoint = 0.0031306684425005367;

struct Set {
    // Each on `count` planes of n values in turn.
    void (*encode)(int kind, double gamma, bool precise, float* const* planes, int count, std::size_t n);
    void (*decode)(int kind, double gamma, bool precise, float* const* planes, int count, std::size_t n);
    void (*powSigned)(float* const* planes, int count, std::size_t n, double power);
    // Trilinear lookups (see Kernels.h); `gathers` is null where the level has none.
    void (*cubeLoads)(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t n, bool unit);
    void (*cubeGathers)(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t n, bool unit);
    // Interleaved RGB (3 floats a pixel) or RGBA floats to planes.
    void (*deinterleave3)(const float* rgb, std::size_t n, float* r, float* g, float* b, float* a);
    void (*deinterleave4)(const float* rgba, std::size_t n, float* r, float* g, float* b, float* a);
    // Planes to interleaved RGBA with stores that bypass the cache (rgba 16-byte
    // aligned); a fence follows the last one.
    void (*interleaveStreaming)(const float* r, const float* g, const float* b, const float* a, std::size_t n,
                                float* rgba);
    // The highlight-and-shadow curve (Kernels.h); null where the plain loop serves.
    void (*highlightShadow)(float* r, float* g, float* b, std::size_t n, const float* gain, float highlight,
                            float shadow);
};

// The bytes a loader reads next (kernels::readAhead), for this thread: a kernel that
// spends many cycles on each pixel asks for them a few lines per block and moves
// `next` on; `next` at `end` when nothing is left to ask for.
struct ReadAhead {
    const char* start = nullptr;
    const char* next = nullptr;
    const char* end = nullptr;
};
ReadAhead& readAhead();

extern const Set v2;
extern const Set v3;
extern const Set v4;

}  // namespace kelmo::pixel::kernels::levels
