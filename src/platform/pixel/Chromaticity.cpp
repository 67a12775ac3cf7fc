/*
 * Plain row-major 3 × 3 arithmetic, and on top of it the two derivations that use it. rgbToXYZ
 * solves for the weight of each primary through inverse and apply, and bradfordAdaptation puts the
 * cone ratios between the cone matrix and its inverse. Nothing here keeps state or checks a
 * divisor, so callers pass a y other than 0 and an invertible matrix.
 */
#include "platform/pixel/Chromaticity.h"

namespace kelmo::pixel {

Vector3 xyzOf(double x, double y) { return {x / y, 1.0, (1 - x - y) / y}; }

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

Vector3 apply(const Matrix3& m, const Vector3& v) {
    Vector3 r;
    for (int i = 0; i < 3; ++i) r[i] = m[i * 3] * v[0] + m[i * 3 + 1] * v[1] + m[i * 3 + 2] * v[2];
    return r;
}

Matrix3 inverse(const Matrix3& m) {
    // The first row's cofactors serve twice: they expand the determinant, and they fill the first
    // column of the transposed result.
    const double c00 = m[4] * m[8] - m[5] * m[7];
    const double c01 = m[5] * m[6] - m[3] * m[8];
    const double c02 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    const double s = 1.0 / det;
    return {c00 * s, (m[2] * m[7] - m[1] * m[8]) * s, (m[1] * m[5] - m[2] * m[4]) * s,
            c01 * s, (m[0] * m[8] - m[2] * m[6]) * s, (m[2] * m[3] - m[0] * m[5]) * s,
            c02 * s, (m[1] * m[6] - m[0] * m[7]) * s, (m[0] * m[4] - m[1] * m[3]) * s};
}

Matrix3 rgbToXYZ(const Chromaticities& p) {
    const Vector3 r = xyzOf(p.rx, p.ry), g = xyzOf(p.gx, p.gy), b = xyzOf(p.bx, p.by);
    Matrix3 m{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    // s solves m · s = white, so once each column is scaled by its weight, the columns add up to
    // the white.
    const Vector3 s = apply(inverse(m), xyzOf(p.wx, p.wy));
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[row * 3 + col] *= s[col];
    return m;
}

Vector3 bradfordConeRatios(const Vector3& from, const Vector3& to) {
    const Vector3 s = apply(kBradfordCone, from), d = apply(kBradfordCone, to);
    return {d[0] / s[0], d[1] / s[1], d[2] / s[2]};
}

Matrix3 bradfordAdaptation(const Vector3& from, const Vector3& to) {
    const Vector3 r = bradfordConeRatios(from, to);
    const Matrix3 scale{r[0], 0, 0, 0, r[1], 0, 0, 0, r[2]};
    // The rightmost factor acts first: into cone responses, scaled there, then back to XYZ.
    return multiply(inverse(kBradfordCone), multiply(scale, kBradfordCone));
}

}  // namespace kelmo::pixel
