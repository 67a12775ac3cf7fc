#pragma once
// Gamut matrices of the camera log profiles: linear light in the profile's
// primaries to linear Rec.709/sRGB primaries (D65), and back, computed as the pixel
// engine computes every colour space's. Each profile's pair is computed once, on
// first use, and then shared read-only.
#include "records/CameraProfile.h"

#include <array>

namespace kelmo {

struct CameraGamut {
    using Vector = std::array<double, 3>;
    using Matrix = std::array<Vector, 3>;  // rows

    Matrix forward;  // profile primaries -> working (Rec.709) primaries
    Matrix inverse;  // working primaries -> profile primaries

    static Vector apply(const Matrix& m, const Vector& v);
    static Matrix multiply(const Matrix& a, const Matrix& b);
    static constexpr Matrix identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

    // The RGB-to-XYZ matrix of the given primaries and white, all as (x, y).
    static Matrix primariesToXyz(const std::array<std::array<double, 2>, 3>& primaries,
                                 const std::array<double, 2>& white);
};

// The profile's matrices (the identity pair for Canon's BT.709 variants).
const CameraGamut& gamutMatrix(CameraProfile profile);

}  // namespace kelmo
