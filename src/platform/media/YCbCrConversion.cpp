#include "platform/media/YCbCrConversion.h"

#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/RenderContext.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

constexpr float kKr = 0.2126f, kKb = 0.0722f, kKg = 1 - kKr - kKb;
constexpr float kCbScale = 1 / (2 * (1 - kKb));
constexpr float kCrScale = 1 / (2 * (1 - kKr));

struct Scale {
    float unit;     // 2^(bits − 8)
    float maxCode;  // 2^bits − 1
};

inline float clampCode(float v, float maxCode) { return std::min(std::max(v, 0.0f), maxCode); }

// Y′ of one row: 16 + 219·Y′ in 8-bit units, scaled to the depth.
template <typename Sample>
void lumaRow(const std::uint16_t* in, Sample* out, int width, Scale s) {
    const float k = 1.0f / 65535.0f;
    const float yScale = 219.0f * s.unit * k, yOffset = 16.0f * s.unit + 0.5f;
    for (int x = 0; x < width; ++x) {
        const float r = in[4 * x], g = in[4 * x + 1], b = in[4 * x + 2];
        const float y = (kKr * r + kKg * g + kKb * b) * yScale + yOffset;
        out[x] = Sample(clampCode(y, s.maxCode + 0.49f));
    }
}

// Cb and Cr of one pair of rows (the second may be the first again at an odd bottom).
template <typename Sample>
void chromaRow(const std::uint16_t* top, const std::uint16_t* bottom, Sample* cb, Sample* cr, int width, Scale s) {
    const float k = 1.0f / (65535.0f * 4.0f);
    const float cScale = 224.0f * s.unit, cOffset = 128.0f * s.unit + 0.5f;
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const int i = 8 * x;
        const float r = (float(top[i]) + top[i + 4] + bottom[i] + bottom[i + 4]) * k;
        const float g = (float(top[i + 1]) + top[i + 5] + bottom[i + 1] + bottom[i + 5]) * k;
        const float b = (float(top[i + 2]) + top[i + 6] + bottom[i + 2] + bottom[i + 6]) * k;
        const float y = kKr * r + kKg * g + kKb * b;
        cb[x] = Sample(clampCode((b - y) * kCbScale * cScale + cOffset, s.maxCode + 0.49f));
        cr[x] = Sample(clampCode((r - y) * kCrScale * cScale + cOffset, s.maxCode + 0.49f));
    }
    if (width % 2) {
        const int i = 4 * (width - 1);
        const float k2 = 1.0f / (65535.0f * 2.0f);
        const float r = (float(top[i]) + bottom[i]) * k2, g = (float(top[i + 1]) + bottom[i + 1]) * k2,
                    b = (float(top[i + 2]) + bottom[i + 2]) * k2;
        const float y = kKr * r + kKg * g + kKb * b;
        cb[pairs] = Sample(clampCode((b - y) * kCbScale * cScale + cOffset, s.maxCode + 0.49f));
        cr[pairs] = Sample(clampCode((r - y) * kCrScale * cScale + cOffset, s.maxCode + 0.49f));
    }
}

#define KELMO_AVX2 __attribute__((target("avx2")))

// The vector form of lumaRow and chromaRow, eight pixels at a time, doing the same
// float operations in the same order (no fused multiply-adds), so every code is the
// one the plain loops give. Eight RGBA pixels of 16 bits are spread to 32-bit lanes
// in the order 0 2 4 6 | 1 3 5 7 per channel: a horizontal pair is then the two
// halves of a register.
struct Lanes {
    __m256i r, g, b;
};

KELMO_AVX2 inline Lanes loadEight(const std::uint16_t* p) {
    const __m256i v0 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i v1 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
    const __m256i v2 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
    const __m256i v3 = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)));
    // v0 = r0 g0 b0 a0 | r1 g1 b1 a1, v1 = pixels 2 and 3, and so on.
    const __m256i rg01 = _mm256_unpacklo_epi32(v0, v1), ba01 = _mm256_unpackhi_epi32(v0, v1);
    const __m256i rg23 = _mm256_unpacklo_epi32(v2, v3), ba23 = _mm256_unpackhi_epi32(v2, v3);
    return {_mm256_unpacklo_epi64(rg01, rg23), _mm256_unpackhi_epi64(rg01, rg23), _mm256_unpacklo_epi64(ba01, ba23)};
}

// Codes as 32-bit lanes (in any order) to samples.
KELMO_AVX2 inline void storeCodes(__m128i codes, std::uint16_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), codes);
}
KELMO_AVX2 inline void storeCodes(__m128i codes, std::uint8_t* out) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(codes, codes));
}

// Eight codes in lane order 0 2 4 6 | 1 3 5 7 as eight 16-bit words in pixel order.
KELMO_AVX2 inline __m128i pixelOrder(__m256i codes) {
    const __m256i words = _mm256_packus_epi32(codes, codes);  // 0 2 4 6 0 2 4 6 | 1 3 5 7 1 3 5 7
    return _mm_unpacklo_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
}

KELMO_AVX2 inline __m256 clampCodes(__m256 v, __m256 top) {
    return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), top);
}

template <typename Sample>
KELMO_AVX2 int lumaRowAVX2(const std::uint16_t* in, Sample* out, int width, Scale s) {
    const float k = 1.0f / 65535.0f;
    const __m256 yScale = _mm256_set1_ps(219.0f * s.unit * k), yOffset = _mm256_set1_ps(16.0f * s.unit + 0.5f);
    const __m256 kr = _mm256_set1_ps(kKr), kg = _mm256_set1_ps(kKg), kb = _mm256_set1_ps(kKb);
    const __m256 top = _mm256_set1_ps(s.maxCode + 0.49f);
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const Lanes l = loadEight(in + 4 * x);
        const __m256 r = _mm256_cvtepi32_ps(l.r), g = _mm256_cvtepi32_ps(l.g), b = _mm256_cvtepi32_ps(l.b);
        const __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(kr, r), _mm256_mul_ps(kg, g)), _mm256_mul_ps(kb, b));
        const __m256 y = clampCodes(_mm256_add_ps(_mm256_mul_ps(sum, yScale), yOffset), top);
        storeCodes(pixelOrder(_mm256_cvttps_epi32(y)), out + x);
    }
    return x;
}

// The sums of the 2 × 2 blocks of one channel of eight pixels of two rows: four
// blocks, in order.
KELMO_AVX2 inline __m128i blockSums(__m256i top, __m256i bottom) {
    const __m256i both = _mm256_add_epi32(top, bottom);
    return _mm_add_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
}

// Eight block sums of one channel as floats scaled by k.
KELMO_AVX2 inline __m256 blockMeans(__m256i top0, __m256i bottom0, __m256i top1, __m256i bottom1, __m256 k) {
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_set_m128i(blockSums(top1, bottom1), blockSums(top0, bottom0))), k);
}

// Cb and Cr of eight horizontal pairs (sixteen pixels of two rows) as 32-bit lanes.
template <typename Sample>
KELMO_AVX2 int chromaRowAVX2(const std::uint16_t* top, const std::uint16_t* bottom, Sample* cb, Sample* cr,
                             int width, Scale s) {
    const __m256 k = _mm256_set1_ps(1.0f / (65535.0f * 4.0f));
    const __m256 cScale = _mm256_set1_ps(224.0f * s.unit), cOffset = _mm256_set1_ps(128.0f * s.unit + 0.5f);
    const __m256 kr = _mm256_set1_ps(kKr), kg = _mm256_set1_ps(kKg), kb = _mm256_set1_ps(kKb);
    const __m256 cbScale = _mm256_set1_ps(kCbScale), crScale = _mm256_set1_ps(kCrScale);
    const __m256 highest = _mm256_set1_ps(s.maxCode + 0.49f);
    const int pairs = width / 2;
    int x = 0;
    for (; x + 8 <= pairs; x += 8) {
        const Lanes t0 = loadEight(top + 8 * x), b0 = loadEight(bottom + 8 * x);
        const Lanes t1 = loadEight(top + 8 * x + 32), b1 = loadEight(bottom + 8 * x + 32);
        // Sums of four integers below 2^18: exact in floats, as the plain loop's are.
        const __m256 r = blockMeans(t0.r, b0.r, t1.r, b1.r, k);
        const __m256 g = blockMeans(t0.g, b0.g, t1.g, b1.g, k);
        const __m256 b = blockMeans(t0.b, b0.b, t1.b, b1.b, k);
        const __m256 y = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(kr, r), _mm256_mul_ps(kg, g)), _mm256_mul_ps(kb, b));
        const __m256 u = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(b, y), cbScale), cScale), cOffset);
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(r, y), crScale), cScale), cOffset);
        // Lanes in pair order 0 .. 7: pack to words and put the halves back together.
        const __m256i cu = _mm256_cvttps_epi32(clampCodes(u, highest)), cv = _mm256_cvttps_epi32(clampCodes(v, highest));
        storeCodes(_mm_packus_epi32(_mm256_castsi256_si128(cu), _mm256_extracti128_si256(cu, 1)), cb + x);
        storeCodes(_mm_packus_epi32(_mm256_castsi256_si128(cv), _mm256_extracti128_si256(cv, 1)), cr + x);
    }
    return 2 * x;
}

bool hasAVX2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}

// Picture rows first to first + rows (first even, or the band reaching the bottom),
// the first held at `rgba`.
template <typename Sample>
void convertBand(const std::uint16_t* rgba, std::ptrdiff_t rowBytes, int first, int rows, VideoPicture& picture,
                 Scale s) {
    const int width = picture.width(), height = picture.height();
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(rgba) +
                                                      std::ptrdiff_t(y - first) * rowBytes);
    };
    const auto plane = [&](int p, int y) { return reinterpret_cast<Sample*>(picture.plane(p) + y * picture.bytesPerRow(p)); };
    const bool vector = hasAVX2();
    const int end = std::min(height, first + rows);
    for (int y0 = first; y0 < end; y0 += 2) {
        const int y1 = std::min(y0 + 1, height - 1);
        for (int y = y0; y <= y1; ++y) {
            const int done = vector ? lumaRowAVX2(row(y), plane(0, y), width, s) : 0;
            lumaRow(row(y) + 4 * done, plane(0, y) + done, width - done, s);
        }
        const int c = y0 / 2;
        const int done = vector ? chromaRowAVX2(row(y0), row(y1), plane(1, c), plane(2, c), width, s) : 0;
        chromaRow(row(y0) + 4 * done, row(y1) + 4 * done, plane(1, c) + done / 2, plane(2, c) + done / 2, width - done, s);
    }
}

Scale depthScale(const VideoPicture& picture) {
    const int bits = picture.bitDepth();
    return Scale{std::ldexp(1.0f, bits - 8), std::ldexp(1.0f, bits) - 1};
}

void convertBand(const std::uint16_t* rgba, std::ptrdiff_t rowBytes, int first, int rows, VideoPicture& picture) {
    const Scale s = depthScale(picture);
    if (picture.bitDepth() > 8)
        convertBand<std::uint16_t>(rgba, rowBytes, first, rows, picture, s);
    else
        convertBand<std::uint8_t>(rgba, rowBytes, first, rows, picture, s);
}

// Rows per band: even, so every band holds whole pairs of chroma rows; small enough
// that a band of 16-bit RGBA stays in the second-level cache between the render and
// the conversion.
constexpr int kRowsPerBand = 8;

}  // namespace

void convertToYCbCr(const std::uint16_t* rgba, std::ptrdiff_t rowBytes, VideoPicture& picture) {
    constexpr int kRows = 32;
    const std::size_t bands = std::size_t((picture.height() + kRows - 1) / kRows);
    ThreadPool::shared().parallelFor(bands, [&](std::size_t band) {
        const int first = int(band) * kRows;
        convertBand(reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(rgba) +
                                                           std::ptrdiff_t(first) * rowBytes),
                    rowBytes, first, kRows, picture);
    });
}

void renderToYCbCr(const pixel::RenderContext& context, const pixel::Image& image, const pixel::ColorSpace& space,
                   VideoPicture& picture, const CancellationToken& cancel) {
    context.renderBands(image, pixel::Rect{0, 0, double(picture.width()), double(picture.height())},
                        pixel::PixelFormat::RGBA16, space, kRowsPerBand,
                        [&](int first, int rows, const std::byte* pixels, std::ptrdiff_t rowBytes) {
                            convertBand(reinterpret_cast<const std::uint16_t*>(pixels), rowBytes, first, rows, picture);
                        },
                        cancel);
}

void ycbcrCodes(double r, double g, double b, int bits, int codes[3]) {
    const double unit = std::ldexp(1.0, bits - 8), maxCode = std::ldexp(1.0, bits) - 1;
    const double y = kKr * r + kKg * g + kKb * b;
    const double cb = (b - y) * kCbScale, cr = (r - y) * kCrScale;
    const auto code = [&](double v) { return int(std::clamp(std::floor(v + 0.5), 0.0, maxCode)); };
    codes[0] = code((16 + 219 * y) * unit);
    codes[1] = code((128 + 224 * cb) * unit);
    codes[2] = code((128 + 224 * cr) * unit);
}

}  // namespace kelmo
