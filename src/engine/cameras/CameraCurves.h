#pragma once
// Transfer curves of the camera log profiles: log code value (nominally 0..1) to
// scene-linear light and back. The coefficients are compile-time constants, so
// they are read-only and safe to read from any thread.
#include "records/CameraProfile.h"

#include <variant>

namespace kelmo {

// A curve of the form: linear v below linearCut encodes as e*v + f, otherwise
// c*ln(a*v + b) + d; code x below codeCut decodes as (x - f)/e, otherwise
// (exp((x - d)/c) - b)/a. "Below" is strict.
struct LogCurveCoefficients {
    double a, b, c, d, e, f, linearCut, codeCut;
    bool operator==(const LogCurveCoefficients&) const = default;
};

// Curves whose published formulas do not fit the form above.
enum class NamedLogCurve { appleLog, nLog, log3G10, canonLog2, canonLog3 };

struct CameraCurve {
    std::variant<LogCurveCoefficients, NamedLogCurve> form;

    // Code value to scene-linear light; total for every input.
    double decode(double code) const;
    // Scene-linear light to code value (unclamped).
    double encode(double linear) const;

    bool operator==(const CameraCurve&) const = default;
};

// The curve of a profile (Apple Log 2 shares Apple Log's; the Canon variants
// share Canon Log 2 or Canon Log 3).
const CameraCurve& cameraCurve(CameraProfile profile);

inline double decode(CameraProfile profile, double code) { return cameraCurve(profile).decode(code); }
inline double encode(CameraProfile profile, double linear) { return cameraCurve(profile).encode(linear); }

}  // namespace kelmo
