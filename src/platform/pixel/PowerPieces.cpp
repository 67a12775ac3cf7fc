#include "platform/pixel/PowerPieces.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/pixel/KernelLevels.h"

namespace kelmo::pixel::kernels {

namespace {

// The octave 2^e ≤ x < 2^(e+1) that holds x > 0.
int octaveOf(double x) {
    int e = 0;
    std::frexp(x, &e);  // x = f·2^e, f in [0.5, 1)
    return e - 1;
}

}  // namespace

void fitPowerPieces(double p, int degree, int pieces, float (*c)[8]) {
    const double pi = 3.14159265358979323846;
    const int nodes = degree + 1;
    const double halfWidth = 0.5 / pieces;
    for (int j = 0; j < 8; ++j) {
        // With four pieces both halves of a row hold them, piece j % 4 in column j.
        const double centre = 1 + (j % pieces) * (2 * halfWidth) + halfWidth;
        // Interpolation at the Chebyshev nodes, solved for monomial coefficients in t.
        double m[6][7];
        for (int k = 0; k < nodes; ++k) {
            const double t = halfWidth * std::cos((2 * k + 1) * pi / (2 * nodes));
            for (int q = 0; q < nodes; ++q) m[k][q] = std::pow(t, q);
            m[k][nodes] = std::pow(centre + t, p);
        }
        for (int col = 0; col < nodes; ++col) {
            int pivot = col;
            for (int r = col + 1; r < nodes; ++r)
                if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
            std::swap(m[col], m[pivot]);
            for (int r = 0; r < nodes; ++r) {
                if (r == col) continue;
                const double k = m[r][col] / m[col][col];
                for (int q = col; q <= nodes; ++q) m[r][q] -= k * m[col][q];
            }
        }
        for (int q = 0; q < nodes; ++q) c[q][j] = float(m[q][nodes] / m[q][q]);
    }
}

void fillOctaveScales(double p, double outer, int first, int octaves, float (*scale)[8]) {
    if (octaves == 64) {
        // Biased exponent b = 8·h + l: 2^(p·e) = 2^(p·l)·2^(p·(8·h − 127)), h read by its
        // low three bits.
        for (int l = 0; l < 8; ++l) scale[0][l] = float(outer * std::exp2(p * l));
        const int lowest = (first + 127) / 8;
        for (int h = lowest; h < lowest + 8; ++h) scale[1][h & 7] = float(std::exp2(p * (8 * h - 127)));
        return;
    }
    if (octaves == 128) {
        // Biased exponent b = 8·h + l, e = b − 127: 2^(p·e) = 2^(p·l)·2^(p·(8·h − 127)).
        for (int l = 0; l < 8; ++l) scale[0][l] = float(outer * std::exp2(p * l));
        const int lowest = (first + 127) / 8;
        for (int h = lowest; h < lowest + 16; ++h) scale[1 + ((h >> 3) & 1)][h & 7] = float(std::exp2(p * (8 * h - 127)));
        return;
    }
    for (int e = first; e < first + octaves; ++e) {
        const int slot = (e + 127) & (octaves - 1);
        scale[slot >> 3][slot & 7] = float(outer * std::exp2(p * e));
    }
}

namespace {

// The pieces of outer·base^p − offset over the `octaves` octaves from the one holding
// `lowestBase` up.
// `cubic`: eight cubics where four quartics would do.
PieceCurve makePieces(double p, double outer, double offset, double lowestBase, int octaves, bool cubic = false) {
    PieceCurve s;
    // Four pieces where their quartic is accurate enough (PowerPieces.h): a permute
    // inside each half of a register costs a fraction of one across it on Zen 3.
    s.pieces = p >= 0 && p <= 3 && !cubic ? 4 : 8;
    s.degree = p >= 0 && p <= 3 && cubic ? 3 : 4;
    const int first = octaveOf(lowestBase);
    s.octaves = octaves;
    s.offset = float(offset);
    s.low = float(std::exp2(first));
    s.high = float(std::exp2(first + octaves));
    fitPowerPieces(p, s.degree, s.pieces, s.c);
    fillOctaveScales(p, outer, first, octaves, s.scale);
    s.available = true;
    return s;
}

// The two gamma curves with a linear toe: code = a·linear^encodePower − (a − 1) above
// the linear break, slope·linear below it (sRGB includes the break in the power part).
// Both powers are written out so each is the exact double the curves are defined by.
struct GammaCurve {
    double a, slope, linearBreak, decodePower, encodePower;
    bool inclusive;
};

GammaCurve gammaCurve(int kind) {
    if (kind == levels::sRGB) return {1.055, 12.92, levels::kSRGBBreakPoint, 2.4, 1 / 2.4, true};
    return {levels::kRec709Alpha, 4.5, levels::kRec709Beta, 1 / 0.45, 0.45, false};
}

PieceCurve makeDecode(int kind) {
    if (kind != levels::sRGB && kind != levels::rec709) return {};
    const GammaCurve g = gammaCurve(kind);
    const double codeBreak = g.slope * g.linearBreak;
    PieceCurve s = makePieces(g.decodePower, 1, 0, (codeBreak + (g.a - 1)) / g.a, 8);
    s.inMul = float(1 / g.a);
    s.inAdd = float((g.a - 1) / g.a);
    s.slope = float(1 / g.slope);
    s.breakPoint = float(codeBreak);
    s.inclusive = g.inclusive;
    return s;
}

PieceCurve makeEncode(int kind) {
    if (kind != levels::sRGB && kind != levels::rec709) return {};
    const GammaCurve g = gammaCurve(kind);
    // The encodings into 8- and 16-bit codes keep the cubics, whose rounding lands
    // codes that lie a hair above a half step (linear 0.2140411 at sRGB 0.5) on the
    // upper side, as the double-precision curve does.
    PieceCurve s = makePieces(g.encodePower, g.a, g.a - 1, g.linearBreak, 16, true);
    s.slope = float(g.slope);
    s.breakPoint = float(g.linearBreak);
    s.inclusive = g.inclusive;
    return s;
}

struct CachedPower {
    double p = std::numeric_limits<double>::quiet_NaN();
    PieceCurve pieces, narrow;
};

}  // namespace

const PieceCurve& decodePieces(int kind) {
    static const PieceCurve srgb = makeDecode(levels::sRGB), rec709 = makeDecode(levels::rec709), none;
    return kind == levels::sRGB ? srgb : kind == levels::rec709 ? rec709 : none;
}

const PieceCurve& encodePieces(int kind) {
    static const PieceCurve srgb = makeEncode(levels::sRGB), rec709 = makeEncode(levels::rec709), none;
    return kind == levels::sRGB ? srgb : kind == levels::rec709 ? rec709 : none;
}

namespace {

const CachedPower& cachedPower(double p) {
    // A develop chain raises to one or two powers; the fit costs some forty double
    // powers, far more than a run of pixels, so it is made once per power and thread.
    constexpr int kKept = 4;
    thread_local CachedPower kept[kKept];
    thread_local int next = 0;
    for (const CachedPower& k : kept)
        if (k.p == p) return k;
    CachedPower& slot = kept[next];
    next = (next + 1) % kKept;
    slot.p = p;
    slot.pieces = {};
    slot.narrow = {};
    if (p >= -1 && p <= 2) {
        // Near-black values (a lattice's rounding leaves some near 1e-18) stay on the pieces.
        slot.pieces = makePieces(p, 1, 0, 0x1p-63, 128);
        slot.narrow = makePieces(p, 1, 0, 0x1p-55, 64);
        // No linear piece: below the smallest normal float the power is 0.
        for (PieceCurve* c : {&slot.pieces, &slot.narrow}) {
            c->breakPoint = std::numeric_limits<float>::min();
            c->inclusive = false;
        }
    }
    return slot;
}

}  // namespace

const PieceCurve& powerPieces(double p) { return cachedPower(p).pieces; }
const PieceCurve& narrowPowerPieces(double p) { return cachedPower(p).narrow; }

}  // namespace kelmo::pixel::kernels
