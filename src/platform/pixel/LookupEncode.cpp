#include "platform/pixel/LookupEncode.h"
#include "platform/pixel/PowerPieces.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// The curve's power piece a·x^p − b, for x in the octaves from the break up to 1, is
// a·2^(p·e)·m^p − b with x = m·2^e, m in [1, 2). The factor a·2^(p·e) comes from a
// table by the exponent, read with one permute across the register; m^p from a quartic
// by the top two bits of the mantissa (four pieces, each 1/4 wide, fitted at Chebyshev
// nodes), whose coefficients both halves of a register hold, read with permutes inside
// each half: on Zen 3 those cost a fraction of the permutes across the whole register
// that eight pieces of a cubic would take, for the one multiply-add more. A block of
// eight values costs about twenty instructions and no division. The quartic is within
// 6·10^-8 of m^p; with the roundings the codes stay within 2·10^-7.
//
// The loop is compiled for AVX2 and FMA alone (a target attribute on the function,
// not the whole file), and is only called where the processor runs them.

namespace kelmo::pixel::kernels {
namespace {

struct Shaper {
    bool available = false;
    bool wide = false;             // more than eight octaves: two exponent tables
    bool breakInclusive = false;   // the linear piece includes the break (sRGB)
    float slope = 0, breakPoint = 0, offset = 0;
    alignas(32) float scale[2][8] = {};  // a·2^(p·e) by the biased exponent's bit 3 (wide only), then bits 0..2
    alignas(32) float c[5][8] = {};       // the quartic's coefficients by mantissa piece, in each half
};

Shaper makeShaper(double a, double b, double p, double slope, double breakPoint, bool inclusive) {
    Shaper s;
    s.slope = float(slope);
    s.breakPoint = float(breakPoint);
    s.offset = float(b);
    s.breakInclusive = inclusive;
    int lowest = 0;
    std::frexp(breakPoint, &lowest);  // breakPoint = f·2^lowest, f in [0.5, 1)
    const int first = lowest - 1;     // the octave 2^first ≤ x < 2^(first+1) holding the break
    const int octaves = 1 - first;    // from there up to and including 2^0 (x = 1)
    if (octaves > 16) return s;
    s.wide = octaves > 8;
    fillOctaveScales(p, a, first, s.wide ? 16 : 8, s.scale);
    fitPowerPieces(p, 4, 4, s.c);
    s.available = true;
    return s;
}

const Shaper& shaperFor(TransferCurve::Kind kind) {
    static const Shaper none;
    static const Shaper srgb = makeShaper(1.055, 0.055, 1 / 2.4, 12.92, TransferCurve::kSRGBBreak, true);
    static const Shaper rec709 = makeShaper(TransferCurve::kRec709Alpha, TransferCurve::kRec709Alpha - 1, 0.45, 4.5,
                                            TransferCurve::kRec709Beta, false);
    return kind == TransferCurve::Kind::sRGB ? srgb : kind == TransferCurve::Kind::rec709 ? rec709 : none;
}

// The tables and constants of a shaper in registers, for the whole loop.
struct Registers {
    __m256 c[5], scaleLow, scaleHigh, slope, breakPoint, offset;
    // Values whose bits lie in plainLow … plainLow + plainSpan take the power piece and
    // come out below 1; up to plainLow + piecesSpan they take it (plainRange).
    __m256i plainLow, plainSpan, piecesSpan;
};

// The power piece a·x^p − b on eight positive values of at most 1.
template <bool wide>
__attribute__((target("avx2,fma"), always_inline)) inline __m256 powerPiece(const Registers& s, __m256i bits) {
    // The in-half permutes read the low two bits of each index, the top mantissa bits;
    // t is the offset from the centre 1 + j/4 + 1/8 of piece j.
    const __m256i piece = _mm256_srli_epi32(bits, 21);
    const __m256 t = _mm256_sub_ps(
        _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(bits, _mm256_set1_epi32(0x001fffff)),
                                            _mm256_set1_epi32(0x3f800000))),
        _mm256_set1_ps(1.125f));
    __m256 power = _mm256_fmadd_ps(_mm256_permutevar_ps(s.c[4], piece), t, _mm256_permutevar_ps(s.c[3], piece));
    power = _mm256_fmadd_ps(power, t, _mm256_permutevar_ps(s.c[2], piece));
    power = _mm256_fmadd_ps(power, t, _mm256_permutevar_ps(s.c[1], piece));
    power = _mm256_fmadd_ps(power, t, _mm256_permutevar_ps(s.c[0], piece));
    // The exponent's low three bits pick the octave's factor.
    const __m256i exponent = _mm256_srli_epi32(bits, 23);
    __m256 scale = _mm256_permutevar8x32_ps(s.scaleLow, exponent);
    if constexpr (wide)
        scale = _mm256_blendv_ps(scale, _mm256_permutevar8x32_ps(s.scaleHigh, exponent),
                                 _mm256_castsi256_ps(_mm256_slli_epi32(bits, 5)));  // exponent bit 3
    return _mm256_fmsub_ps(scale, power, s.offset);
}

template <bool wide, bool inclusive>
__attribute__((target("avx2,fma"), always_inline)) inline __m256 shape8(const Registers& s, __m256 x) {
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    // max(x, 0) answers 0 for a NaN x: the second operand wins when either is NaN.
    x = _mm256_min_ps(_mm256_max_ps(x, zero), one);
    const __m256 power = powerPiece<wide>(s, _mm256_castps_si256(x));
    const __m256 below = _mm256_cmp_ps(x, s.breakPoint, inclusive ? _CMP_LE_OQ : _CMP_LT_OQ);
    const __m256 code = _mm256_blendv_ps(power, _mm256_mul_ps(x, s.slope), below);
    return _mm256_min_ps(code, one);
}

// The values that take the power piece, from the lowest (the break, or the float past
// it where the linear piece includes the break) up to 1 − 2^-16, whose codes stay
// below 1 by far more than the curve's error: for them the clamps, the linear piece
// and the final bound change nothing (plainSpan). From the same lowest value up to
// infinity only the linear piece does (piecesSpan).
template <bool inclusive>
__attribute__((target("avx2,fma"))) void plainRange(const Shaper& shaper, Registers& s) {
    const float top = 1.0f - 0x1p-16f;
    std::int32_t low, high;
    std::memcpy(&low, &shaper.breakPoint, 4);
    std::memcpy(&high, &top, 4);
    if (inclusive) ++low;
    s.plainLow = _mm256_set1_epi32(low);
    s.plainSpan = _mm256_set1_epi32(high - low);
    s.piecesSpan = _mm256_set1_epi32(0x7f800000 - low);
}

__attribute__((target("avx2"), always_inline)) inline bool all(__m256i mask) { return _mm256_movemask_ps(_mm256_castsi256_ps(mask)) == 0xff; }

// `in` to `out` (the same plane, or planes that do not overlap).
template <bool wide, bool inclusive>
__attribute__((target("avx2,fma"))) void shapeLoop(const Shaper& shaper, const float* in, float* out, std::size_t n) {
    Registers s{{_mm256_load_ps(shaper.c[0]), _mm256_load_ps(shaper.c[1]), _mm256_load_ps(shaper.c[2]),
                 _mm256_load_ps(shaper.c[3]), _mm256_load_ps(shaper.c[4])},
                _mm256_load_ps(shaper.scale[0]),
                _mm256_load_ps(shaper.scale[1]),
                _mm256_set1_ps(shaper.slope),
                _mm256_set1_ps(shaper.breakPoint),
                _mm256_set1_ps(shaper.offset),
                {},
                {},
                {}};
    plainRange<inclusive>(shaper, s);
    const __m256 one = _mm256_set1_ps(1.0f);
    std::size_t i = 0;
    // Two blocks at a time, whose chains of dependent steps overlap. Blocks of a
    // picture mostly lie in one range throughout, which a comparison of their bits as
    // unsigned numbers finds (negative values and NaN are above any positive number's):
    // inside the plain range they take the power piece alone; past the break with some
    // at or above 1, the power piece between the bounds; at or below 0 throughout (the
    // channel a strong colour leaves empty, as integers: NaN with the sign too), 0.
    // Each gives the same bits as the whole way, which the rest go.
    for (; i + 16 <= n; i += 16) {
        const __m256 x = _mm256_loadu_ps(in + i), y = _mm256_loadu_ps(in + i + 8);
        const __m256i bx = _mm256_castps_si256(x), by = _mm256_castps_si256(y);
        const __m256i from = _mm256_max_epu32(_mm256_sub_epi32(bx, s.plainLow), _mm256_sub_epi32(by, s.plainLow));
        __m256 a, b;
        if (all(_mm256_cmpeq_epi32(_mm256_max_epu32(from, s.plainSpan), s.plainSpan))) {
            a = powerPiece<wide>(s, bx);
            b = powerPiece<wide>(s, by);
        } else if (!_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_max_epi32(bx, by),
                                                                               _mm256_setzero_si256())))) {
            a = b = _mm256_setzero_ps();
        } else if (all(_mm256_cmpeq_epi32(_mm256_max_epu32(from, s.piecesSpan), s.piecesSpan))) {
            a = _mm256_min_ps(powerPiece<wide>(s, _mm256_castps_si256(_mm256_min_ps(x, one))), one);
            b = _mm256_min_ps(powerPiece<wide>(s, _mm256_castps_si256(_mm256_min_ps(y, one))), one);
        } else {
            a = shape8<wide, inclusive>(s, x);
            b = shape8<wide, inclusive>(s, y);
        }
        _mm256_storeu_ps(out + i, a);
        _mm256_storeu_ps(out + i + 8, b);
    }
    for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, shape8<wide, inclusive>(s, _mm256_loadu_ps(in + i)));
    if (i == n) return;
    alignas(32) float rest[8] = {};
    std::memcpy(rest, in + i, (n - i) * sizeof(float));
    _mm256_store_ps(rest, shape8<wide, inclusive>(s, _mm256_load_ps(rest)));
    std::memcpy(out + i, rest, (n - i) * sizeof(float));
}

void shapeAvx2(const Shaper& s, const float* in, float* out, std::size_t n) {
    if (s.wide)
        s.breakInclusive ? shapeLoop<true, true>(s, in, out, n) : shapeLoop<true, false>(s, in, out, n);
    else
        s.breakInclusive ? shapeLoop<false, true>(s, in, out, n) : shapeLoop<false, false>(s, in, out, n);
}

// Any other curve or processor: the general float encoding, clamped as the lookup
// would clamp it.
void clampedEncode(Level level, const TransferCurve& curve, float* v, std::size_t n) {
    const auto clamp = [](float x) { return x > 0 ? std::min(x, 1.0f) : 0.0f; };  // NaN to 0
    for (std::size_t i = 0; i < n; ++i) v[i] = clamp(v[i]);
    at::encode(level, curve, false, v, n);
    for (std::size_t i = 0; i < n; ++i) v[i] = clamp(v[i]);
}

}  // namespace

void at::encodeForLookup(Level level, const TransferCurve& curve, const float* in, float* out, std::size_t n) {
    const Shaper& s = shaperFor(curve.kind);
    if (level != Level::v2 && s.available) return shapeAvx2(s, in, out, n);
    if (out != in) std::memcpy(out, in, n * sizeof(float));
    clampedEncode(level, curve, out, n);
}

void encodeForLookup(const TransferCurve& curve, const float* in, float* out, std::size_t n) {
    at::encodeForLookup(level(), curve, in, out, n);
}

}  // namespace kelmo::pixel::kernels
