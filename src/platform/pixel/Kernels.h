#pragma once
// The vectorised inner loops of the pixel engine. Each is compiled for three x86-64
// levels (x86-64-v2, the baseline; v3 with AVX2 and FMA; v4 with AVX-512), and the
// one the processor runs is picked when the program loads; nothing above this file
// knows about instruction sets. Most loops are cloned by the compiler
// (KELMO_PIXEL_KERNEL); the curves, the cube lookup and the interleaving are built
// once per level from KernelLevel.inc, so that tests can run every level the
// processor has (kernels::at).
#include <cstddef>
#include <cstdint>

#include "platform/pixel/ColorSpace.h"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define KELMO_PIXEL_KERNEL __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define KELMO_PIXEL_KERNEL
#endif

namespace kelmo::pixel::kernels {

enum class Level { v2, v3, v4 };
// The level the loader picked for this processor (or the lower one KELMO_PIXEL_LEVEL
// names), and its name ("x86-64-v3").
Level level();
const char* levelName(Level level);
// Whether this processor runs a level's instructions.
bool runs(Level level);

// Colour steps on planes of n floats. The signed power sign(x)·|x|^power is evaluated
// in float, within 10^-6 relative from 2^-100 up.
void powSigned(float* v, std::size_t n, double power);
// Transfer curves, mirrored for negative values. `precise` evaluates the power in
// double precision: within 2·10^-7 relative of the double-precision curve over
// [−1, 16], and round trips return their input to float precision. Otherwise in float:
// within 10^-6 from 2^-100 up, plenty for 8- and 16-bit output and a lattice's input.
void encode(const TransferCurve& curve, bool precise, float* v, std::size_t n);
void decode(const TransferCurve& curve, bool precise, float* v, std::size_t n);
// The same on the three colour planes of a run, the curve's tables set up once.
void powSigned(float* r, float* g, float* b, std::size_t n, double power);
void encode(const TransferCurve& curve, bool precise, float* r, float* g, float* b, std::size_t n);
void decode(const TransferCurve& curve, bool precise, float* r, float* g, float* b, std::size_t n);
void scaleBias3(float* r, float* g, float* b, std::size_t n, const float* gain, const float* bias);
void matrix3(float* r, float* g, float* b, std::size_t n, const float* m, const float* bias);
void matrix4(float* r, float* g, float* b, float* a, std::size_t n, const float* m, const float* bias);
// The highlight-and-shadow curve (ColorOps.h) on the colours first scaled by gain[0..2]
// (gains of 1 leave them exactly as they are).
void highlightShadow(float* r, float* g, float* b, std::size_t n, const float* gain, float highlight, float shadow);
// Each plane mixed towards a second set: r = top_r·k + r·(1 − k), and so for g and b.
void mixTowards(float* r, float* g, float* b, const float* topR, const float* topG, const float* topB, std::size_t n,
                float k);
void clamp4(float* r, float* g, float* b, float* a, std::size_t n, const float* lo, const float* hi);
void premultiply(float* r, float* g, float* b, const float* a, std::size_t n);
void unpremultiply(float* r, float* g, float* b, const float* a, std::size_t n);
void alphaToOne(float* r, float* g, float* b, float* a, std::size_t n);
// Whether every one of n values is exactly 1 (an opaque run, where multiplying by
// alpha or dividing by it changes nothing).
bool allOnes(const float* a, std::size_t n);

// Trilinear lookup of `n` pixels held in three planes, in place, in a lattice of
// dimension³ RGBA float entries (red index fastest, then green, then blue; dimension
// 2 or more). Each channel is clamped to the lattice's domain 0..1 (a value that is
// not a number counts as 0), scaled to lattice coordinates and interpolated between
// the eight surrounding entries; alpha is not looked up. `inUnitRange`: every value
// is known to lie in 0..1 already (an encoding for a lookup wrote them), so the clamp
// is left out, to the same bits.
void cubeLookup(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t n,
                bool inUnitRange = false);
// How the lookup fetches the corners of a cell: a vector load per entry pair (every
// level), or a vector gather per corner and channel (v3 and v4). Both give the same
// bits at a level; the loader times them once on this processor and keeps the faster
// (KELMO_CUBE_LOOKUP=loads or gathers in the environment decides instead).
enum class CubePath { loads, gathers };
CubePath cubePath();
const char* cubePathName(CubePath path);

// Interleaved RGBA floats to planes and back.
void deinterleave(const float* rgba, std::size_t n, float* r, float* g, float* b, float* a);
void interleave(const float* r, const float* g, const float* b, const float* a, std::size_t n, float* rgba);
// The same with streaming stores that bypass the cache, for output rows that are not
// read again (rgba must be 16-byte aligned). Call storeFence() after the last one.
void interleaveStreaming(const float* r, const float* g, const float* b, const float* a, std::size_t n, float* rgba);
void storeFence();

// Names the bytes the next load of this thread will read (the next run of a source
// row). The cube lookup, which spends several cycles on every pixel, asks for those
// lines a few per block while it works, so that they arrive spread over its run rather
// than in one burst that stalls the loads; where no such kernel runs before the next
// load (the range was not taken), the lines are asked for at once here, as the load
// would otherwise find them late. Null or 0 bytes: nothing is known.
void readAhead(const void* bytes, std::size_t count);

// Source loading: code values to planes. `lut` maps each integer code to its value
// (normalised, possibly decoded); `premultiplyByAlpha` multiplies the colour by
// alpha afterwards (straight-alpha sources). Alpha is always code/max.
void load8(const std::uint8_t* p, std::size_t n, int channels, int order, const float* lut, bool premultiplyByAlpha,
           float* r, float* g, float* b, float* a);
void load16(const std::uint16_t* p, std::size_t n, int channels, const float* lut, bool premultiplyByAlpha, float* r,
            float* g, float* b, float* a);
void loadHalf(const std::uint16_t* p, std::size_t n, bool premultiplyByAlpha, float* r, float* g, float* b, float* a);
void loadFloat(const float* p, std::size_t n, int channels, bool premultiplyByAlpha, float* r, float* g, float* b,
               float* a);

// Stores planes as interleaved RGBA; integer formats are clamped to 0..1 and rounded.
void store8(const float* r, const float* g, const float* b, const float* a, std::size_t n, std::uint8_t* out);
void store16(const float* r, const float* g, const float* b, const float* a, std::size_t n, std::uint16_t* out);
void storeHalf(const float* r, const float* g, const float* b, const float* a, std::size_t n, std::uint16_t* out);
// Interleaved floats to the same formats.
void store8(const float* rgba, std::size_t n, std::uint8_t* out);
void store16(const float* rgba, std::size_t n, std::uint16_t* out);
void storeHalf(const float* rgba, std::size_t n, std::uint16_t* out);

// Interleaved RGBA rows (n pixels, 4n floats): out = Σ weight[k]·in[k].
void weightedSum(const float* const* rows, const float* weights, int taps, std::size_t floats, float* out);
// out[x] = Σ_k w[k]·in[x + k·step] for x in 0..floats (horizontal filtering of an
// interleaved row with step 4).
void correlate(const float* in, const float* weights, int taps, std::size_t step, std::size_t floats, float* out);
// Median of nine rows, element-wise.
void median9(const float* const* rows, std::size_t floats, float* out);

// Bilinear samples of an interleaved RGBA picture `src` of width × height pixels
// (rows `stride` floats apart, the first row at the lowest y; pixels beyond it read as
// 0): output pixel i is (1−fx)(1−fy)·p(x, y) + fx(1−fy)·p(x+1, y) + (1−fx)fy·p(x, y+1)
// + fx·fy·p(x+1, y+1) with x = x[i], fx = fx[i] and so on.
void bilinear(const float* src, std::ptrdiff_t stride, int width, int height, const int* x, const int* y,
              const float* fx, const float* fy, std::size_t n, float* out);

// Rec.709 luma of planes: y = 0.2126·r + 0.7152·g + 0.0722·b.
void luma(const float* r, const float* g, const float* b, std::size_t n, float* y);

// Five source rows of planar pixels with their luma, for the edge-keeping smoothing;
// row k is picture row (output row + k − 2), and every plane starts two pixels left of
// the first output pixel.
struct SmoothingRows {
    const float* y[5];
    const float* r[5];
    const float* g[5];
    const float* b[5];
    const float* a[5];
};
// The edge-keeping 5 × 5 smoothing of n pixels (see Image::noiseReduced): each output
// is Σ w·p / Σ w over the 25 neighbours p, w = weight[k]·max(0, 1 − |Y(p) − Y(c)|·
// inverseLevel) (k = 5·row + column, rows as above); then sharpness × (c − the 3 × 3
// mean) is added. Works in blocks of 8 pixels: the source planes must hold
// roundUp(n, 8) + 4 readable floats and the outputs roundUp(n, 8). Rows without alpha
// planes (all null) are opaque: alpha is neither read nor written.
void edgeKeepingSmooth(const SmoothingRows& rows, std::size_t n, const float* weights, float inverseLevel,
                       float sharpness, float* r, float* g, float* b, float* a);

// The kernels of a given level and path, for tests and benchmarks that compare them.
// The level must be one the processor runs; a level without gathers uses loads.
namespace at {
void encode(Level level, const TransferCurve& curve, bool precise, float* v, std::size_t n);
void decode(Level level, const TransferCurve& curve, bool precise, float* v, std::size_t n);
void powSigned(Level level, float* v, std::size_t n, double power);
void highlightShadow(Level level, float* r, float* g, float* b, std::size_t n, const float* gain, float highlight,
                     float shadow);
void cubeLookup(Level level, CubePath path, const float* lattice, int dimension, float* r, float* g, float* b,
                std::size_t n, bool inUnitRange = false);
// RGB (channels 3, alpha set to 1) or RGBA floats to planes.
void deinterleave(Level level, int channels, const float* p, std::size_t n, float* r, float* g, float* b, float* a);
void interleaveStreaming(Level level, const float* r, const float* g, const float* b, const float* a, std::size_t n,
                         float* rgba);
}  // namespace at

}  // namespace kelmo::pixel::kernels
