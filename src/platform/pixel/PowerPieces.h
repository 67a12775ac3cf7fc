#pragma once
// Powers as tables that vector registers hold: for x = m·2^e with m in [1, 2),
//   outer·x^p − offset = outer·2^(p·e)·m^p − offset,
// the factor outer·2^(p·e) read by the exponent from up to 32 octaves, m^p from a
// polynomial by the top two or three bits of the mantissa (four pieces 1/4 wide or
// eight 1/8 wide, fitted at Chebyshev nodes). Each table row is eight floats, read
// with one register permute, so a register of values costs a few permutes and fused
// multiply-adds, no division and no exponential. The kernels of the levels with AVX2 evaluate them; values
// outside the table's octaves take the general float power there.
//
// Only plain data and functions compiled for the baseline live here (KernelLevels.h
// says why the level files include no inline functions).
#include <cstddef>

namespace kelmo::pixel::kernels {

// The coefficients of a power's `pieces` (4 or 8) pieces over [1, 2), of the given
// degree (up to 5): c[q][j] is the coefficient of t^q on piece j, where t = m − the
// piece's centre runs over half its width either side. Four pieces fill each half of a
// row (columns j and j + 4 hold piece j), as a permute inside each half of a register
// reads them; eight fill the row, read by a permute across it. Four pieces of degree 4
// interpolate m^p within |p(p − 1)…(p − 4)|/120 · 2^-19 (below 6·10^-8 for p in
// [0, 3], where the curves and the usual powers lie); eight of degree 4 within
// |p(p − 1)…(p − 4)|/120 · 2^-24, for the powers outside; eight of degree 3 within
// |p(p − 1)(p − 2)(p − 3)|/24 · 2^-19.
void fitPowerPieces(double p, int degree, int pieces, float (*c)[8]);

// Writes outer·2^(p·e) for the `octaves` exponents e = first … first + octaves − 1
// (8, 16 or 32 of them) into `scale`, row by the biased exponent's bits 3 and 4, column
// by its low three bits. For 64 or 128 octaves (`first` + 127 a multiple of 8) the
// factor is a product instead: scale[0] by the biased exponent's bits 0–2 times, by its
// bits 3–5, scale[1] (64 octaves) or scale[1 + bit 6] (128 octaves); outer·|p| must
// keep both factors inside the float range.
void fillOctaveScales(double p, double outer, int first, int octaves, float (*scale)[8]);

// A signed curve evaluated by pieces on registers: for |v| past the break,
// outer·base^p − offset with base = |v|·inMul + inAdd; at and below it (or below, when
// not `inclusive`), |v|·slope; the sign of v restored. `low` and `high` bound the
// bases the table covers; a register with a base past `high` (or not a number), or
// with a base below `low` past the break, is evaluated in the general way instead.
struct PieceCurve {
    bool available = false;
    int octaves = 8;  // 8, 16, 32, 64 or 128
    bool inclusive = false;
    int pieces = 8;  // of the polynomial over each octave's mantissa, 4 or 8
    int degree = 4;  // of the polynomial on each piece: 4, or 3 on eight pieces
    float inMul = 1, inAdd = 0;
    float offset = 0;
    float slope = 0, breakPoint = 0;
    float low = 0, high = 0;
    alignas(32) float c[5][8] = {};
    alignas(32) float scale[4][8] = {};
};

// The float decoding of an sRGB (1) or Rec.709 (2) curve, and its encoding, as pieces
// over the working range; not available for other curves. Built once.
const PieceCurve& decodePieces(int kind);
const PieceCurve& encodePieces(int kind);
// The signed power x^p as pieces for |x| in [2^-63, 2^65), values below the smallest
// normal float giving 0; available for powers in [−1, 2], where the pieces keep
// within the float power's accuracy and their factors inside the float range. Kept per thread for the last few powers asked.
const PieceCurve& powerPieces(double p);
// The same power over the 64 octaves [2^-55, 2^9), where picture values lie: a cheaper
// factor per octave, with powerPieces for registers that reach outside.
const PieceCurve& narrowPowerPieces(double p);

}  // namespace kelmo::pixel::kernels
