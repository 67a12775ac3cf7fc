#pragma once
// The colour arithmetic every RGB space is built from: CIE 1931 xy chromaticities
// of primaries and white, the 3 × 3 matrices from linear RGB to XYZ, and the Bradford
// chromatic adaptation from one white to another. Double precision throughout; the
// pixel steps take the finished matrices.
#include <array>

namespace kelmo::pixel {

using Matrix3 = std::array<double, 9>;  // row-major
using Vector3 = std::array<double, 3>;

// CIE 1931 xy chromaticities of the three primaries and the white point.
struct Chromaticities {
    double rx, ry, gx, gy, bx, by, wx, wy;
    friend bool operator==(const Chromaticities&, const Chromaticities&) = default;

    // The common RGB spaces, all on the D65 white. sRGB's primaries are Rec. 709's.
    static constexpr Chromaticities sRGB() { return {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, kD65x, kD65y}; }
    static constexpr Chromaticities rec2020() { return {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, kD65x, kD65y}; }
    static constexpr Chromaticities displayP3() { return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, kD65x, kD65y}; }
    static constexpr Chromaticities adobeRGB() { return {0.64, 0.33, 0.21, 0.71, 0.15, 0.06, kD65x, kD65y}; }

    static constexpr double kD65x = 0.3127, kD65y = 0.3290;
};

// XYZ of the chromaticity (x, y) at luminance Y = 1.
Vector3 xyzOf(double x, double y);

Matrix3 multiply(const Matrix3& a, const Matrix3& b);
Vector3 apply(const Matrix3& m, const Vector3& v);
// The adjugate times the reciprocal of the determinant; the matrices here are well
// conditioned.
Matrix3 inverse(const Matrix3& m);

// Linear RGB in the given primaries to XYZ, scaled so that RGB (1, 1, 1) is the
// white at Y = 1.
Matrix3 rgbToXYZ(const Chromaticities& primaries);

// The Bradford adaptation in XYZ that takes the white `from` to the white `to`
// (both XYZ): the cone responses of each colour are scaled by those of `to` over
// those of `from`.
Matrix3 bradfordAdaptation(const Vector3& from, const Vector3& to);
// The ratios of the cone responses of `to` over `from`.
Vector3 bradfordConeRatios(const Vector3& from, const Vector3& to);
// The Bradford cone-response matrix: XYZ to the long, medium and short responses.
inline constexpr Matrix3 kBradfordCone{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

// The matrices as commonly published, to seven digits: the inverse cone response,
// and linear sRGB (D65) to XYZ and back. The white-balance step is composed of these;
// the computed forms above differ from them in the seventh digit.
inline constexpr Matrix3 kPublishedBradfordConeInverse{0.9869929, -0.1470543, 0.1599627, 0.4323053, 0.5183603,
                                                       0.0492912, -0.0085287, 0.0400428, 0.9684867};
inline constexpr Matrix3 kPublishedSRGBToXYZ{0.4124564, 0.3575761, 0.1804375, 0.2126729, 0.7151522,
                                             0.0721750, 0.0193339, 0.1191920, 0.9503041};
inline constexpr Matrix3 kPublishedXYZToSRGB{3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                             0.0415560, 0.0556434, -0.2040259, 1.0572252};

}  // namespace kelmo::pixel
