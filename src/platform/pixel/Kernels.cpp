/*
 * Works on separate planes of floats: transfer curves, cube lookups, matrices, alpha, resampling,
 * a median and a smoothing filter, with loads from and stores to interleaved pixels of several
 * formats. Kernels that exist once per x86-64 level are called through a table of function
 * pointers, which the first call that needs it selects and chosen() keeps for the life of the
 * program. The functions in at:: take the level from their caller and bypass that choice. The
 * remaining kernels are plain loops in the file itself, mostly marked KELMO_PIXEL_KERNEL. Apart
 * from the selected table, the one piece of lasting state is a read-ahead range per thread, which
 * readAhead() sets and a kernel may use up.
 */
#include "platform/pixel/Kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pixel/Float8.h"
#include "platform/pixel/Half.h"
#include "platform/pixel/KernelLevels.h"

#include <chrono>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Loops are written as plain element-wise code over restrict pointers, with selects
// in place of branches, so the vectoriser turns each into SIMD code.

namespace kelmo::pixel::kernels {

namespace {

using levels::Set;

// The kind crosses to the level files as a bare int, so a renumbering on one side alone would
// quietly run the wrong curve; here it stops the build.
static_assert(int(TransferCurve::Kind::linear) == levels::linear && int(TransferCurve::Kind::sRGB) == levels::sRGB &&
              int(TransferCurve::Kind::rec709) == levels::rec709 && int(TransferCurve::Kind::gamma) == levels::gamma);
// The constants are written out twice, and compared exactly, so that a digit changed in one place
// cannot make the levels disagree with ColorSpace.h.
static_assert(TransferCurve::kRec709Alpha == levels::kRec709Alpha && TransferCurve::kRec709Beta == levels::kRec709Beta &&
              TransferCurve::kSRGBBreak == levels::kSRGBBreakPoint);

// Does not ask whether the processor can run the set. Callers that pass a level of their own must
// check runs() first, or the kernel may meet an instruction the processor lacks.
const Set& setOf(Level level) {
    switch (level) {
    case Level::v4: return levels::v4;
    case Level::v3: return levels::v3;
    default: return levels::v2;
    }
}

// Asks for the highest level first, because a processor with v4 also answers yes to v3. On other
// architectures the answer is v2.
Level chooseLevel() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("x86-64-v4")) return Level::v4;
    if (__builtin_cpu_supports("x86-64-v3")) return Level::v3;
#endif
    return Level::v2;
}

// The level the kernels run at: the processor's highest, or a lower one named in
// KELMO_PIXEL_LEVEL ("x86-64-v2" or "x86-64-v3"), so that one machine can time the
// curves, the cube lookup and the interleaving of a lower level in place. The loops
// the compiler clones keep the processor's own level; a level above it is ignored.
Level runningLevel() {
    const Level best = chooseLevel();
    if (const char* forced = std::getenv("KELMO_PIXEL_LEVEL")) {
        // v4 is left out of the list since forcing it could never lower anything. The comparison
        // relies on Level's values rising with the level: "x86-64-v3" takes effect on a v4
        // processor, while on a v2 one it fails the test and the result stays v2.
        for (Level l : {Level::v2, Level::v3})
            if (std::strcmp(forced, levelName(l)) == 0 && int(l) < int(best)) return l;
    }
    return best;
}

// Everything decided at first use. `cube` repeats one of the two lookup pointers of `set`, the one
// `cubePath` names, so that a lookup needs no test of the path.
struct Chosen {
    Level level;
    const Set* set;
    CubePath cubePath;
    void (*cube)(const float*, int, float*, float*, float*, std::size_t, bool);
};

// Times both ways of the lookup on a small lattice that stays in the second-level
// cache and a run of pixels that wander through it as a photograph's do, a few rounds
// each in turn, and keeps gathers only when they are clearly faster.
CubePath timeCubePaths(const Set& set) {
    // 33 points a side with four floats each make 143748 floats, about 575 kB.
    constexpr int n = 33;
    constexpr std::size_t pixels = 2048;
    std::vector<float> lattice(std::size_t(n) * n * n * 4);
    // Only a repeatable spread of values from 0 to 0.999 is needed; entry 1, for example, is
    // 0.761.
    for (std::size_t i = 0; i < lattice.size(); ++i) lattice[i] = float((i * 2654435761u) % 1000) / 1000.0f;
    std::vector<float> source(3 * pixels), work(3 * pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const float t = float(i) / pixels;
        // Red and green drift smoothly between 0.05 and 0.95, so neighbouring pixels mostly fall
        // in nearby cells, while blue jumps about: its first values are 0, 0.62 and 0.25.
        source[i] = 0.5f + 0.45f * std::sin(9 * t);
        source[pixels + i] = 0.5f + 0.45f * std::cos(7 * t);
        source[2 * pixels + i] = float((i * 40503u) % 997) / 997.0f;
    }
    auto once = [&](auto* lookup) {
        // The lookup writes its result over its input, so each run starts from a fresh copy, made
        // before the clock starts so that it is not timed.
        std::copy(source.begin(), source.end(), work.begin());
        const auto start = std::chrono::steady_clock::now();
        lookup(lattice.data(), n, work.data(), work.data() + pixels, work.data() + 2 * pixels, pixels, false);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // The smallest time of five counts, since interruptions only ever add to a run. Taking turns
    // lets a change of clock speed touch both ways alike.
    double loads = 1e9, gathers = 1e9;
    for (int round = 0; round < 5; ++round) {
        loads = std::min(loads, once(set.cubeLoads));
        gathers = std::min(gathers, once(set.cubeGathers));
    }
    // If loads take 10 µs, gathers must come in under 9 µs to be kept; at 9.5 µs the difference
    // could be noise and loads stay.
    return gathers < 0.9 * loads ? CubePath::gathers : CubePath::loads;
}

CubePath chooseCubePath(const Set& set) {
    // Comes before the environment is read, so that even a forced "gathers" cannot select a null
    // pointer. Any value other than the two names below falls through to the timing.
    if (!set.cubeGathers) return CubePath::loads;
    if (const char* forced = std::getenv("KELMO_CUBE_LOOKUP")) {
        if (std::strcmp(forced, "loads") == 0) return CubePath::loads;
        if (std::strcmp(forced, "gathers") == 0) return CubePath::gathers;
    }
    return timeCubePaths(set);
}

const Chosen& chosen() {
    // A function-local static is initialised once even when several threads arrive together; the
    // others wait. The first caller therefore pays for the timing, and later changes to the
    // environment variables have no effect. Nothing called from this initialiser may call chosen()
    // again, which is why the set is handed down as an argument.
    static const Chosen c = [] {
        const Level level = runningLevel();
        const Set& set = setOf(level);
        const CubePath path = chooseCubePath(set);
        return Chosen{level, &set, path, path == CubePath::gathers ? set.cubeGathers : set.cubeLoads};
    }();
    return c;
}

}  // namespace

// May be lower than what the processor offers, when KELMO_PIXEL_LEVEL has forced it down.
Level level() { return chosen().level; }

// runningLevel() compares the environment variable with these strings, so changing one also
// changes the value a user has to set.
const char* levelName(Level level) {
    switch (level) {
    case Level::v4: return "x86-64-v4";
    case Level::v3: return "x86-64-v3";
    default: return "x86-64-v2";
    }
}

// Compares with the processor's own level and not with level(), so a forced lower level does not
// keep tests and benchmarks from the higher sets.
bool runs(Level level) { return int(level) <= int(chooseLevel()); }

CubePath cubePath() { return chosen().cubePath; }

const char* cubePathName(CubePath path) { return path == CubePath::gathers ? "gathers" : "loads"; }

void cubeLookup(const float* lattice, int dimension, float* r, float* g, float* b, std::size_t n, bool inUnitRange) {
    chosen().cube(lattice, dimension, r, g, b, n, inUnitRange);
}

// A single plane is passed as a list of one, through the address of the parameter itself.
void powSigned(float* v, std::size_t n, double power) { chosen().set->powSigned(&v, 1, n, power); }

void powSigned(float* r, float* g, float* b, std::size_t n, double power) {
    // Three planes go through one indirect call instead of three.
    float* const planes[3] = {r, g, b};
    chosen().set->powSigned(planes, 3, n, power);
}

void encode(const TransferCurve& c, bool precise, float* v, std::size_t n) {
    chosen().set->encode(int(c.kind), c.gamma, precise, &v, 1, n);
}

void decode(const TransferCurve& c, bool precise, float* v, std::size_t n) {
    chosen().set->decode(int(c.kind), c.gamma, precise, &v, 1, n);
}

void encode(const TransferCurve& c, bool precise, float* r, float* g, float* b, std::size_t n) {
    float* const planes[3] = {r, g, b};
    chosen().set->encode(int(c.kind), c.gamma, precise, planes, 3, n);
}

void decode(const TransferCurve& c, bool precise, float* r, float* g, float* b, std::size_t n) {
    float* const planes[3] = {r, g, b};
    chosen().set->decode(int(c.kind), c.gamma, precise, planes, 3, n);
}

namespace at {

// As with the other functions in at::, the caller must know that the processor runs `level`.
void encode(Level level, const TransferCurve& c, bool precise, float* v, std::size_t n) {
    setOf(level).encode(int(c.kind), c.gamma, precise, &v, 1, n);
}

void decode(Level level, const TransferCurve& c, bool precise, float* v, std::size_t n) {
    setOf(level).decode(int(c.kind), c.gamma, precise, &v, 1, n);
}

void powSigned(Level level, float* v, std::size_t n, double power) { setOf(level).powSigned(&v, 1, n, power); }

void cubeLookup(Level level, CubePath path, const float* lattice, int dimension, float* r, float* g, float* b,
                std::size_t n, bool inUnitRange) {
    const Set& set = setOf(level);
    // A level without gathers falls back to loads silently, so a benchmark that asks for gathers
    // there measures loads.
    const auto run = path == CubePath::gathers && set.cubeGathers ? set.cubeGathers : set.cubeLoads;
    run(lattice, dimension, r, g, b, n, inUnitRange);
}

// Any channel count other than 3 is read as four floats a pixel.
void deinterleave(Level level, int channels, const float* p, std::size_t n, float* r, float* g, float* b, float* a) {
    (channels == 3 ? setOf(level).deinterleave3 : setOf(level).deinterleave4)(p, n, r, g, b, a);
}

void interleaveStreaming(Level level, const float* r, const float* g, const float* b, const float* a, std::size_t n,
                         float* rgba) {
    setOf(level).interleaveStreaming(r, g, b, a, n, rgba);
}

}  // namespace at

KELMO_PIXEL_KERNEL void scaleBias3(float* __restrict r, float* __restrict g, float* __restrict b, std::size_t n,
                                   const float* gain, const float* bias) {
    // Gains and biases are read once up front, so the loop works with fixed values that can stay
    // in registers.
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
        // All three inputs are read before the first write, because the result replaces them:
        // otherwise the second row would see the new r in place of the old one. The matrix is
        // stored row by row, one row per output plane.
        const float x = r[i], y = g[i], z = b[i];
        r[i] = m0 * x + m1 * y + m2 * z + b0;
        g[i] = m3 * x + m4 * y + m5 * z + b1;
        b[i] = m6 * x + m7 * y + m8 * z + b2;
    }
}

KELMO_PIXEL_KERNEL void matrix4(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                                std::size_t n, const float* m, const float* bias) {
    // Local copies of the matrix and bias that no write to a plane can alter. Every fourth entry
    // (k[3], k[7], k[11]) carries alpha into a colour; the last row makes the new alpha.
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

namespace {
KELMO_PIXEL_KERNEL void highlightShadowLoop(float* __restrict r, float* __restrict g, float* __restrict b,
                                            std::size_t n, const float* gain, float highlight, float shadow) {
    // See ColorOps.h: a tone curve on the square root of luminance, applied as a
    // gain so the colour's chromaticity is kept.
    const float k = highlight <= 1 ? 1.5f * (1 - highlight) : 0.75f * (1 - highlight);
    // Highlight 1 with shadow 0 gives k = 0 and s = 0, so only the channel gains act. Highlight
    // 0.5 gives k = 0.75 and highlight 2 gives k = -0.75: the slope halves above 1 and both halves
    // meet at 0.
    const float s = shadow;
    // Below white c = t, so the new t is t·(1 + s·u² − k·c·u) and the gain, its square
    // over t² = Y, is (1 + s·u² − k·c·u)² with no division; at and above white u = 0
    // and the gain is 1.
    const float gr = gain[0], gg = gain[1], gb = gain[2];
    for (std::size_t i = 0; i < n; ++i) {
        const float ri = r[i] * gr, gi = g[i] * gg, bi = b[i] * gb;
        // Measured after the channel gains, so the curve responds to the picture as already
        // scaled.
        const float y = 0.2126f * ri + 0.7152f * gi + 0.0722f * bi;
        // The select sends negative luminance and NaN to 0 before the root is taken.
        const float t = std::sqrt(y > 0 ? y : 0.0f);
        const float c = t < 1 ? t : 1.0f;
        const float u = 1 - c;
        // With s = 0, k = 0.75 and Y = 0.25: t = c = u = 0.5, the factor is 1 - 0.375 · 0.5 =
        // 0.8125 and its square 0.66, so Y falls to about 0.165.
        const float factor = 1 + (s * u - k * c) * u;
        // This `gain` hides the parameter of the same name, whose values are already in gr, gg and
        // gb. Pixels without positive luminance keep the channel gains alone.
        const float gain = y > 0 ? factor * factor : 1.0f;
        r[i] = ri * gain;
        g[i] = gi * gain;
        b[i] = bi * gain;
    }
}
}  // namespace

void highlightShadow(float* r, float* g, float* b, std::size_t n, const float* gain, float highlight, float shadow) {
    at::highlightShadow(level(), r, g, b, n, gain, highlight, shadow);
}

void at::highlightShadow(Level level, float* r, float* g, float* b, std::size_t n, const float* gain,
                         float highlight, float shadow) {
    // The fallback loop is not told the level: it runs in whichever clone suits the processor, so
    // timing it at a lower level shows no difference.
    if (auto* loop = setOf(level).highlightShadow) return loop(r, g, b, n, gain, highlight, shadow);
    highlightShadowLoop(r, g, b, n, gain, highlight, shadow);
}

KELMO_PIXEL_KERNEL void mixTowards(float* __restrict r, float* __restrict g, float* __restrict b,
                                   const float* __restrict topR, const float* __restrict topG,
                                   const float* __restrict topB, std::size_t n, float k) {
    // Weighting both sides gives exactly the top value at k = 1 for finite inputs. With k = 0.25,
    // a top of 1 over 0.2 gives 0.25 + 0.15 = 0.4.
    const float j = 1 - k;
    for (std::size_t i = 0; i < n; ++i) {
        r[i] = topR[i] * k + r[i] * j;
        g[i] = topG[i] * k + g[i] * j;
        b[i] = topB[i] * k + b[i] * j;
    }
}

KELMO_PIXEL_KERNEL void clamp4(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                               std::size_t n, const float* lo, const float* hi) {
    const float l0 = lo[0], l1 = lo[1], l2 = lo[2], l3 = lo[3], h0 = hi[0], h1 = hi[1], h2 = hi[2], h3 = hi[3];
    for (std::size_t i = 0; i < n; ++i) {
        // The upper bound is applied last and wins if the two bounds cross. With the arguments in
        // this order both comparisons are false for NaN, which passes through unchanged.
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
        // Where alpha is 0 the colour becomes 0 instead of infinity or NaN, so whatever colour the
        // pixel held is gone. At alpha 0.5 a value of 0.2 becomes 0.4.
        const float k = a[i] != 0 ? 1.0f / a[i] : 0.0f;
        r[i] *= k;
        g[i] *= k;
        b[i] *= k;
    }
}

KELMO_PIXEL_KERNEL void alphaToOne(float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a,
                                   std::size_t n) {
    // For colours not yet multiplied by alpha this lays the pixel over black. Alpha may be set to
    // 1 only after the three products have used it.
    for (std::size_t i = 0; i < n; ++i) {
        r[i] *= a[i];
        g[i] *= a[i];
        b[i] *= a[i];
        a[i] = 1.0f;
    }
}

KELMO_PIXEL_KERNEL bool allOnes(const float* __restrict a, std::size_t n) {
    // Differences are gathered with an OR and no early exit, which keeps the loop fit for SIMD.
    // NaN counts as a difference, and an empty run returns true.
    int others = 0;
    for (std::size_t i = 0; i < n; ++i) others |= a[i] != 1.0f;
    return others == 0;
}

void deinterleave(const float* p, std::size_t n, float* r, float* g, float* b, float* a) {
    chosen().set->deinterleave4(p, n, r, g, b, a);
}

// Uses ordinary stores, so unlike interleaveStreaming() it needs no alignment and no fence.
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
    chosen().set->interleaveStreaming(r, g, b, a, n, rgba);
}

namespace levels {
ReadAhead& readAhead() {
    // One range per thread, so loaders on different threads do not overwrite each other's.
    thread_local ReadAhead ahead;
    return ahead;
}
}  // namespace levels

void readAhead(const void* bytes, std::size_t count) {
    levels::ReadAhead& ahead = levels::readAhead();
    // Must be read before the range is replaced. `next` still at `start` means no kernel asked for
    // any of the previous range, so this call fetches the new one itself. The first call on a
    // thread finds null and only records its range.
    const bool untaken = ahead.next && ahead.next == ahead.start;
    // From the start of the first line, so that stepping a line at a time meets every one.
    const auto first = reinterpret_cast<std::uintptr_t>(bytes);
    // Rounds down to a 64-byte line. For 10 bytes at address 190, steps from 190 would go on to
    // 254 and miss the line at 192; from 128 they meet 128 and 192, both below the end at 200. A
    // null pointer or a count of zero clears the range.
    ahead.next = bytes && count ? reinterpret_cast<const char*>(first & ~std::uintptr_t(63)) : nullptr;
    ahead.end = ahead.next ? static_cast<const char*>(bytes) + count : nullptr;
    ahead.start = ahead.next;
#if defined(__SSE2__)
    // A prefetch is only a hint and cannot fault, so touching bytes before the caller's first one,
    // in the same line, is harmless.
    if (untaken)
        for (const char* line = ahead.next; line < ahead.end; line += 64) _mm_prefetch(line, _MM_HINT_T0);
#else
    (void)untaken;
#endif
}

void storeFence() {
#if defined(__SSE2__)
    // Stores that bypass the cache are not ordered with later ordinary ones. Without the fence
    // another thread could see a "finished" flag before the pixels it announces.
    _mm_sfence();
#endif
}

KELMO_PIXEL_KERNEL void load8(const std::uint8_t* __restrict p, std::size_t n, int channels, int order,
                              const float* __restrict lut, bool premultiplyByAlpha, float* __restrict r,
                              float* __restrict g, float* __restrict b, float* __restrict a) {
    // Order 1 means blue comes first in memory; any other value means red first. Green and alpha
    // keep their places in both.
    const int ri = order == 1 ? 2 : 0, bi = order == 1 ? 0 : 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* q = p + i * channels;
        // Alpha is scaled straight from its code and does not go through the table. For three
        // channels q[3] is not read, as it would belong to the next pixel or lie past the end.
        const float alpha = channels == 4 ? q[3] * (1.0f / 255.0f) : 1.0f;
        // The factor is applied to the table's output and not to the stored code, so
        // premultiplying happens after any curve held in the table.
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
    // The table is indexed by the full 16-bit code and so needs 65536 entries. There is no order
    // argument here: red always comes first.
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
    // A run of 256 pixels fills the 4 KB buffer; 600 pixels are done as 256, 256 and 88.
    for (std::size_t i = 0; i < n; i += 256) {
        const std::size_t m = std::min<std::size_t>(256, n - i);
        halvesToFloats(p + 4 * i, rgba, 4 * m);
        deinterleave(rgba, m, r + i, g + i, b + i, a + i);
        // Done per run, while the planes just written are still in the cache.
        if (premultiplyByAlpha) premultiply(r + i, g + i, b + i, a + i, m);
    }
}

KELMO_PIXEL_KERNEL void loadFloat(const float* __restrict p, std::size_t n, int channels, bool premultiplyByAlpha,
                                  float* __restrict r, float* __restrict g, float* __restrict b, float* __restrict a) {
    // Only four-channel pixels that need premultiplying normally reach the loop below.
    // Three-channel ones have an alpha of 1, so the flag makes no difference to them and is
    // ignored.
    if (channels == 4 && !premultiplyByAlpha) return deinterleave(p, n, r, g, b, a);
    if (channels == 3) return chosen().set->deinterleave3(p, n, r, g, b, a);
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
// Clamping comes first because converting an out-of-range float to an integer is undefined. Adding
// 0.5 before the cut rounds to nearest: 0.5 gives 128 and 1.0 gives 255.5, cut to 255.
inline std::uint8_t to8(float v) {
    v = v > 0 ? v : 0.0f;  // also NaN to 0
    v = v < 1 ? v : 1.0f;
    return static_cast<std::uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
}
// The same steps as to8, NaN included; 0.5 gives 32768 and 1.0 gives 65535.
inline std::uint16_t to16(float v) {
    v = v > 0 ? v : 0.0f;
    v = v < 1 ? v : 1.0f;
    return static_cast<std::uint16_t>(static_cast<int>(v * 65535.0f + 0.5f));
}
}  // namespace

KELMO_PIXEL_KERNEL void store8(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                               const float* __restrict a, std::size_t n, std::uint8_t* __restrict out) {
    // Applies no curve: values must already be encoded for the output. Four bytes are written per
    // pixel, red first.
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
        // The reverse of loadHalf: each run is gathered in the buffer first, because
        // floatsToHalves works on one contiguous array.
        interleave(r + i, g + i, b + i, a + i, m, rgba);
        floatsToHalves(rgba, out + 4 * i, 4 * m);
    }
}

KELMO_PIXEL_KERNEL void store8(const float* __restrict p, std::size_t n, std::uint8_t* __restrict out) {
    // Every channel is treated alike, so the loop runs over 4n floats and keeps the order they
    // came in.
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
// Copying through memcpy allows any address, aligned or not, and breaks no aliasing rule;
// compilers turn it into a single unaligned load.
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
    // A run of 200 floats takes three blocks of 64, up to 192, then two steps of four in the next
    // loop.
    for (; i0 + 64 <= floats; i0 += 64) {
        // The first tap starts the sums instead of adding to zero, so `taps` must be at least 1.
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
    // Adds the taps in the same order as the wide blocks; a different order could round
    // differently and show as a seam between tiles.
    for (; i0 + 4 <= floats; i0 += 4) {
        Float4 a = weights[0] * loadV<Float4>(row(0) + i0);
        for (int k = 1; k < taps; ++k) a += weights[k] * loadV<Float4>(row(k) + i0);
        storeV(out + i0, a);
    }
    // Reached only when `floats` is not a multiple of four.
    for (std::size_t i = i0; i < floats; ++i) {
        float acc = weights[0] * row(0)[i];
        for (int k = 1; k < taps; ++k) acc += weights[k] * row(k)[i];
        out[i] = acc;
    }
}
}  // namespace

KELMO_PIXEL_KERNEL void weightedSum(const float* const* rows, const float* weights, int taps, std::size_t floats,
                                    float* __restrict out) {
    // Each tap reads its own row, as in the vertical pass of a filter. sumTaps is always inlined,
    // so it is compiled for the same instruction set as the kernel around it.
    sumTaps([rows](int k) { return rows[k]; }, weights, taps, floats, out);
}

KELMO_PIXEL_KERNEL void correlate(const float* __restrict in, const float* weights, int taps, std::size_t step,
                                  std::size_t floats, float* __restrict out) {
    // Tap k reads the same row k · step floats further on, with the weights in order and not
    // reversed. With 3 taps, step 4 and 8 floats, out[0] combines in[0], in[4] and in[8], and 16
    // floats must be readable from `in`.
    sumTaps([in, step](int k) { return in + std::size_t(k) * step; }, weights, taps, floats, out);
}

namespace {
// Minimum and maximum in place of a branch, so the exchanges below can run on many values at once.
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
        // These three lines sort each of the triples v0-v2, v3-v5 and v6-v8 in ascending order.
        sort2(v1, v2); sort2(v4, v5); sort2(v7, v8);
        sort2(v0, v1); sort2(v3, v4); sort2(v6, v7);
        sort2(v1, v2); sort2(v4, v5); sort2(v7, v8);
        // From here only the largest of the three lows (ends in v6), the median of the three
        // middles (v4) and the smallest of the three highs (v2) can still matter, so most
        // exchanges keep just one half.
        v3 = std::max(v0, v3); v5 = std::min(v5, v8); sort2(v4, v7);
        v6 = std::max(v3, v6); v4 = std::max(v1, v4); v2 = std::min(v2, v5);
        // Takes the median of those three. With triples 9 1 5, 2 8 3 and 7 4 6, the largest low is
        // 4, the middle one 5 and the smallest high 7, which gives 5.
        v4 = std::min(v4, v7); sort2(v4, v2); v4 = std::max(v6, v4);
        out[i] = std::min(v4, v2);
    }
}

KELMO_PIXEL_KERNEL void bilinear(const float* src, std::ptrdiff_t stride, int width, int height, const int* x,
                                 const int* y, const float* fx, const float* fy, std::size_t n, float* __restrict out) {
    // Samples outside the image count as all zeros, so edges fade to transparent. The casts turn
    // negative coordinates into huge numbers, and one comparison covers both ends.
    auto at = [&](int px, int py) {
        const bool inside = unsigned(px) < unsigned(width) && unsigned(py) < unsigned(height);
        return inside ? loadV<Float4>(src + py * stride + 4 * std::ptrdiff_t(px)) : Float4{};
    };
    for (std::size_t i = 0; i < n; ++i) {
        const int x0 = x[i], y0 = y[i];
        const float ax = fx[i], ay = fy[i];
        // The four weights add up to 1: ax = 0.25 and ay = 0.5 give 0.375, 0.125, 0.375 and 0.125.
        const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
        Float4 p00, p10, p01, p11;
        // The right and lower neighbours must be inside too, hence the bounds one short: at width
        // 10, x0 = 8 is the last column read directly. Everything else, x0 = -1 included, takes
        // the checked path. `stride` counts floats, not bytes.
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
    // The same weights as in highlightShadowLoop, without its clamping, so negative values carry
    // through.
    for (std::size_t i = 0; i < n; ++i) y[i] = 0.2126f * r[i] + 0.7152f * g[i] + 0.0722f * b[i];
}

namespace {
// Both choices are template parameters so that the 25-tap inner loop holds no tests for them.
template <bool sharpen, bool alpha>
__attribute__((always_inline)) inline void smoothBlocks(const SmoothingRows& s, std::size_t n, const float* weights, float inverseLevel,
                         float sharpness, float* __restrict ro, float* __restrict go, float* __restrict bo,
                         float* __restrict ao) {
    const Float8 zero = {}, one = zero + 1.0f, level = zero + inverseLevel, ninth = zero + 1 / 9.f;
    // There is no shorter last step: with n = 20 the final block still writes up to index 23 and
    // reads the rows up to index 27. Rows and outputs must have that room.
    for (std::size_t i = 0; i < n; i += 8) {
        // The centre of the 5 by 5 window is row 2, column 2, so each row pointer starts two
        // pixels to the left of the first output pixel.
        const Float8 yc = loadV8(s.y[2] + i + 2);
        Float8 ar = zero, ag = zero, ab = zero, aa = zero, total = zero;
        Float8 mr = zero, mg = zero, mb = zero, ma = zero;
        // Rows, then columns, as the reference sums them.
        for (int k = 0; k < 5; ++k) {
            const float* py = s.y[k] + i;
            const float* pr = s.r[k] + i;
            const float* pg = s.g[k] + i;
            const float* pb = s.b[k] + i;
            const float* pa = alpha ? s.a[k] + i : nullptr;
            for (int j = 0; j < 5; ++j) {
                Float8 d = loadV8(py + j) - yc;
                d = d < zero ? -d : d;
                // Neighbours whose luma differs by the noise level or more take no part
                // (NaN differences neither).
                const Float8 t = one - d * level;
                // With an inverse level of 10, a luma difference of 0.025 keeps 0.75 of the tap's
                // weight, and one of 0.1 or more keeps none.
                const Float8 w = weights[5 * k + j] * (t > zero ? t : zero);
                const Float8 r = loadV8(pr + j), g = loadV8(pg + j), b = loadV8(pb + j);
                const Float8 a = alpha ? loadV8(pa + j) : one;
                ar += w * r;
                ag += w * g;
                ab += w * b;
                if constexpr (alpha) aa += w * a;
                total += w;
                if constexpr (sharpen) {
                    // The inner 3 by 3 pixels give a plain mean, without the luma test, for the
                    // sharpening step.
                    if (k >= 1 && k <= 3 && j >= 1 && j <= 3) {
                        mr += r * ninth;
                        mg += g * ninth;
                        mb += b * ninth;
                        ma += a * ninth;
                    }
                }
            }
        }
        // Dividing by the weights that took part keeps brightness steady when neighbours drop out.
        // The centre differs from itself by 0 and counts in full, so for finite luma a positive
        // centre weight, with none negative, keeps the total above zero.
        Float8 r = ar / total, g = ag / total, b = ab / total, a = alpha ? aa / total : one;
        if constexpr (sharpen) {
            // Adds back detail taken from the unsmoothed centre: a centre of 0.6 over a mean of
            // 0.5 at sharpness 0.5 adds 0.05, and a flat area adds nothing.
            r += sharpness * (loadV8(s.r[2] + i + 2) - mr);
            g += sharpness * (loadV8(s.g[2] + i + 2) - mg);
            b += sharpness * (loadV8(s.b[2] + i + 2) - mb);
            if constexpr (alpha) a += sharpness * (loadV8(s.a[2] + i + 2) - ma);
        }
        storeV8(ro + i, r);
        storeV8(go + i, g);
        storeV8(bo + i, b);
        // Without alpha planes `ao` is left untouched, so the caller must fill the output alpha
        // itself if it needs one.
        if constexpr (alpha) storeV8(ao + i, a);
    }
}
}  // namespace

KELMO_PIXEL_KERNEL void edgeKeepingSmooth(const SmoothingRows& rows, std::size_t n, const float* weights,
                                          float inverseLevel, float sharpness, float* r, float* g, float* b,
                                          float* a) {
    // Opaque rows (no alpha planes) skip the alpha sums.
    const bool alpha = rows.a[0] != nullptr;
    // Only the first alpha row was tested, so the five must be either all present or all absent.
    // Sharpness 0 picks a version that skips the 3 by 3 mean.
    if (sharpness != 0 && alpha)
        smoothBlocks<true, true>(rows, n, weights, inverseLevel, sharpness, r, g, b, a);
    else if (sharpness != 0)
        smoothBlocks<true, false>(rows, n, weights, inverseLevel, sharpness, r, g, b, a);
    else if (alpha)
        smoothBlocks<false, true>(rows, n, weights, inverseLevel, sharpness, r, g, b, a);
    else
        smoothBlocks<false, false>(rows, n, weights, inverseLevel, sharpness, r, g, b, a);
}

}  // namespace kelmo::pixel::kernels
