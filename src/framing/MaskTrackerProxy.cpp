/*
 * Shrinks the luma plane of a decoded frame to a small 8-bit picture by averaging four samples for
 * each output pixel. lumaProxy gets the size and partner offsets from proxyGeometry, then picks a
 * way to read samples that suits the plane's layout and passes it to reduce. reduce works row by
 * row: sumRows adds two source rows, meanPairs averages neighbouring sums, and a column table
 * picks the means to keep. The sums stay in 16 bits, which relies on samples of at most 255.
 */
#include "framing/MaskTrackerProxy.h"

#include "platform/core/Problem.h"

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kelmo::MaskTracker {

namespace {

constexpr int kLongSide = 576;
constexpr int kMinPlane = 48;
constexpr int kMinProxy = 32;

// Sums two rows sample by sample into `sums`.
template <typename Sample>
void sumRows(const std::uint8_t* top, const std::uint8_t* bottom, int count, Sample sample, std::uint16_t* sums) {
    for (int x = 0; x < count; ++x) sums[x] = static_cast<std::uint16_t>(sample(top, x) + sample(bottom, x));
}

// A named type rather than a lambda, so that the sumRows overload below can be chosen for it.
struct Byte {
    unsigned operator()(const std::uint8_t* row, int x) const { return row[x]; }
};

// Bytes sixteen at a time.
void sumRows(const std::uint8_t* top, const std::uint8_t* bottom, int count, Byte sample, std::uint16_t* sums) {
    // reduce calls this overload for Byte samples, as a plain function wins over a template that
    // matches equally well.
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x));
        // Interleaving with zero widens the bytes to 16 bits, so that 255 + 255 = 510 does not
        // wrap; `low` holds the first eight columns and `high` the last eight.
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x + 8), high);
    }
#endif
    // Finishes what is left after the blocks of sixteen, or does the whole row without SSE2. For
    // 3839 columns the blocks cover 3824 and this loop 15.
    for (; x < count; ++x) sums[x] = static_cast<std::uint16_t>(sample(top, x) + sample(bottom, x));
}

// The rounded means of four samples: means[x] from sums[x] and sums[x + dx].
void meanPairs(const std::uint16_t* sums, int count, int dx, std::uint8_t* means) {
    int x = 0;
#ifdef __SSE2__
    // Adding 2 before the shift by 2 rounds to nearest, halves upwards: samples 1, 2, 2, 1 sum to
    // 6, and (6 + 2) >> 2 is 2.
    const __m128i two = _mm_set1_epi16(2);
    // Reads run dx past the columns written, so `sums` must hold count + dx entries; reduce sizes
    // its rows to match.
    for (; x + 16 <= count; x += 16) {
        auto mean8 = [&](int at) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at + dx));
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, b), two), 2);
        };
        // The largest mean is (1020 + 2) >> 2 = 255, so packing to bytes never has to clip.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(means + x), _mm_packus_epi16(mean8(x), mean8(x + 8)));
    }
#endif
    for (; x < count; ++x) means[x] = static_cast<std::uint8_t>((sums[x] + sums[x + dx] + 2u) >> 2);
}

// Fills the proxy from rows of samples read through `sample(row, column)`. Each
// pair of rows is first summed sample by sample across the row (in vector registers
// for bytes), then neighbouring sums `dx` apart into means; each proxy pixel is the
// mean at its column.
template <typename Sample>
void reduce(const ProxyGeometry& g, int W, int H, const std::uint8_t* base, std::ptrdiff_t bytesPerRow,
            Sample sample, std::uint8_t* out) {
    std::vector<int> columns(static_cast<std::size_t>(g.width));
    // Each column is the sample a quarter of the way into its cell, held back so that its partner
    // dx further on stays inside the plane. For W = 3840 and a proxy 576 wide, dx is 3: pixel 0
    // uses columns 1 and 4, pixel 1 columns 8 and 11.
    for (int j = 0; j < g.width; ++j)
        columns[j] = std::min(static_cast<int>((4LL * j + 1) * W / (4LL * g.width)), W - 1 - g.dx);
    // Columns past the last partner are never summed; in that example 3835 + 3 + 1 = 3839 are.
    const int used = columns.back() + g.dx + 1;
    std::vector<std::uint16_t> pairs(static_cast<std::size_t>(used));
    std::vector<std::uint8_t> means(static_cast<std::size_t>(used - g.dx));
    for (int i = 0; i < g.height; ++i) {
        // Rows follow the same rule as columns: 2160 rows reduced to 324 give rows 1 and 4 for the
        // first output row.
        const int r = std::min(static_cast<int>((4LL * i + 1) * H / (4LL * g.height)), H - 1 - g.dy);
        const std::uint8_t* top = base + r * bytesPerRow;
        const std::uint8_t* bottom = base + (r + g.dy) * bytesPerRow;
        sumRows(top, bottom, used, sample, pairs.data());
        meanPairs(pairs.data(), used - g.dx, g.dx, means.data());
        // Locals, since stores of bytes may alias anything the compiler would otherwise reload.
        std::uint8_t* __restrict row = out + static_cast<std::ptrdiff_t>(i) * g.width;
        const std::uint8_t* __restrict mean = means.data();
        const int* __restrict at = columns.data();
        const int width = g.width;
        for (int j = 0; j < width; ++j) row[j] = mean[at[j]];
    }
}

}  // namespace

ProxyGeometry proxyGeometry(int W, int H) {
    // This also keeps zero and negative sizes out of the divisions below.
    if (W < kMinPlane || H < kMinPlane) throw Problem("This clip is too small to track.");
    // The cap at 1 means a small plane keeps its size and is never enlarged.
    const double s = std::min(static_cast<double>(kLongSide) / std::max(W, H), 1.0);
    ProxyGeometry g;
    g.width = static_cast<int>(std::round(W * s));
    g.height = static_cast<int>(std::round(H * s));
    // A long, thin plane can pass the first check and fail here: 1920 × 100 scales by 0.3 to a
    // height of 30.
    if (std::min(g.width, g.height) < kMinProxy) throw Problem("This clip is too narrow to track.");
    // Half a cell, rounded down. It is 0 when the plane is less than twice the proxy's width; the
    // mean then counts the same column twice, and an unscaled plane comes through unchanged.
    g.dx = W / (2 * g.width);
    g.dy = H / (2 * g.height);
    return g;
}

Proxy lumaProxy(const FrameLuma& luma, double time) {
    if (!luma.data) throw Problem("This clip is too small to track.");
    const ProxyGeometry g = proxyGeometry(luma.width, luma.height);
    Proxy proxy;
    proxy.time = time;
    proxy.width = g.width;
    proxy.height = g.height;
    proxy.luma.resize(static_cast<std::size_t>(g.width) * g.height);
    // The fast path needs tightly packed bytes with no shift, because Byte reads row[x] directly.
    // Other layouts must not reach it.
    if (luma.bytesPerSample == 1 && luma.step == 1 && luma.shift == 0)
        reduce(g, luma.width, luma.height, luma.data, luma.bytesPerRow, Byte{}, proxy.luma.data());
    else if (luma.bytesPerSample == 2 && luma.step == 2 && !luma.bigEndian)
        reduce(g, luma.width, luma.height, luma.data, luma.bytesPerRow,
               [shift = luma.shift](const std::uint8_t* row, int x) -> unsigned {
                   // Puts the low byte first, whatever the machine's own byte order. With a shift
                   // of 8, the bytes 0x00 and 0xB4 make 0xB400 and give 0xB4.
                   const unsigned word = unsigned(row[2 * x]) | unsigned(row[2 * x + 1]) << 8;
                   // The mask keeps the sample within a byte, as the 16-bit sums expect.
                   return (word >> shift) & 0xFF;
               },
               proxy.luma.data());
    else
        reduce(g, luma.width, luma.height, luma.data, luma.bytesPerRow,
               [&luma](const std::uint8_t* row, int x) -> unsigned { return luma.at(row, x); }, proxy.luma.data());
    return proxy;
}

Proxy lumaProxy(const DecodedFrame& frame, double time) {
    const std::optional<FrameLuma> luma = frameLuma(frame);
    if (!luma) throw Problem("Cannot read the brightness channel of this clip.");
    return lumaProxy(*luma, time);
}

}  // namespace kelmo::MaskTracker
