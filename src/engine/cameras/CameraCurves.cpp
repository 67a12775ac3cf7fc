/*
 * Converts between log code values and linear light for each camera profile. cameraCurve picks a
 * profile's entry from a constant table, and decode and encode then branch on what the entry
 * holds: coefficients for the shared line-and-logarithm form, or the name of a curve with formulas
 * of its own. Each decode branch has a matching encode branch, so constants and cuts have to be
 * changed in pairs.
 */
#include "engine/cameras/CameraCurves.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelmo {
namespace {

// The published curves rewritten with natural logarithms on a 0..1 code scale.
constexpr LogCurveCoefficients kVLog{1.0, 0.00873, 0.10488819750238196, 0.598206, 5.6, 0.125, 0.01, 0.181};
// The values follow the order of the struct's fields: a, b, c, d, e, f, linearCut, codeCut. The
// two cuts mark the same point: 6.621943711775822 * 0.01125 + 0.09286412512218964 gives the
// codeCut of about 0.16736.
constexpr LogCurveCoefficients kSLog3{5.2631578947368425,  0.05263157894736842, 0.11101466961652037,
                                      0.41055718475073316, 6.621943711775822,   0.09286412512218964,
                                      0.01125,             0.16736099187966763};
// With linearCut at 0 the line serves negative light only, and codeCut equals f.
constexpr LogCurveCoefficients kSLog2{0.7864028411973618, 0.037584,          0.1609157950243874,
                                      0.6162444731182795, 3.367003367003367, 0.08825129151344571,
                                      0.0,                0.08825129151344571};
constexpr LogCurveCoefficients kFLog{0.555556, 0.009468, 0.1496908848444852, 0.790453,
                                     8.735631, 0.092864, 0.00089,            0.100537775223865};
constexpr LogCurveCoefficients kFLog2{5.555556, 0.064829, 0.1065241848157115, 0.384316,
                                      8.799461, 0.092864, 0.000889,           0.100686685370811};
constexpr LogCurveCoefficients kLogC3{5.555556, 0.052272, 0.1073532529816648, 0.385537,
                                      5.367655, 0.092809, 0.010591,           0.149658};
// The cut lies at negative light here, and codeCut is 0, so the line is used only for codes below
// 0. At the cut a*v + b is still about 23.7, so the logarithm stays defined.
constexpr LogCurveCoefficients kLogC4{2231.8263090676883, 64.0,
                                      0.09348003057847774, -0.2959083926825863,
                                      8.803033210331753,   0.15895633652241087,
                                      -0.01805699611991131, 0.0};
constexpr LogCurveCoefficients kFilmGen5{1.0,
                                         0.005494072432257808,
                                         0.08692876065491224,
                                         0.5300133392291939,
                                         8.283605932402494,
                                         0.09246575342465753,
                                         0.005,
                                         0.13388378308667};
constexpr LogCurveCoefficients kDaVinciIntermediate{1.0,         0.0075, 0.10573869743045353,   0.51304736,
                                                    10.44426855, 0.0,    0.0026240900000000004, 0.027406680000000003};
constexpr LogCurveCoefficients kDLog{0.9892, 0.0108, 0.1114673246087343,    0.584555,
                                     6.025,  0.0929, 0.0078000000000000005, 0.14000000000000004};

// Turns a power of ten into a natural exponent, so that expm1 can be used.
constexpr double kLn10 = 2.302585092994046;

// 10^y - 1, exact near zero.
double tenPowMinusOne(double y) { return std::expm1(y * kLn10); }

// Returns 0 for zero, and also for NaN.
double sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Inverse of encodeParametric. For V-Log, code 0.181 is not below the cut, so it takes the
// exponential: exp((0.181 - 0.598206) / 0.104888) - 0.00873 is about 0.01, the same light the line
// would give.
double decodeParametric(const LogCurveCoefficients& k, double x) {
    if (x < k.codeCut) return (x - k.f) / k.e;
    return (std::exp((x - k.d) / k.c) - k.b) / k.a;
}

// The cut keeps the logarithm's argument positive. V-Log light 0.18 gives 0.104888 * ln(0.18873) +
// 0.598206, about 0.4233.
double encodeParametric(const LogCurveCoefficients& k, double v) {
    if (v < k.linearCut) return k.e * v + k.f;
    return k.c * std::log(k.a * v + k.b) + k.d;
}

double decodeNamed(NamedLogCurve curve, double x) {
    switch (curve) {
    case NamedLogCurve::appleLog:
        // The cut is the code of light 0.01, where encodeNamed changes branch. Codes below 0 are
        // held at 0 to keep the square root real, so they decode to -0.05641088.
        if (x < 0.20855531595464202) return std::sqrt(std::max(x, 0.0) / 47.28711236) - 0.05641088;
        return std::exp2((x - 0.69336945) / 0.08550479) - 0.00964052;
    case NamedLogCurve::nLog: {
        // The formula works on the 10-bit scale, hence the factor 1023. The cube keeps its sign,
        // so negative codes need no guard.
        const double n = 1023.0 * x;
        if (n < 452.0) {
            const double r = n / 650.0;
            return r * r * r - 0.0075;
        }
        return std::exp((n - 619.0) / 150.0);
    }
    case NamedLogCurve::log3G10:
        // The curve is shifted by 0.01: code 0 stands for light -0.01, and light 0 encodes to
        // about 0.0916.
        if (x < 0) return x / 15.1927 - 0.01;
        return tenPowMinusOne(x / 0.224282) / 155.975327 - 0.01;
    // One curve mirrored about code 0.092864125, which decodes to 0; the sign is taken off before
    // the power and put back after it.
    case NamedLogCurve::canonLog2: {
        const double t = x - 0.092864125;
        return 0.9 * sign(t) * tenPowMinusOne(std::fabs(t) / 0.24136077) / 87.099375;
    }
    case NamedLogCurve::canonLog3:
        // Two mirrored log branches with a straight line between them. The code cuts are that line
        // at -0.014 and 0.014 on the scale before the factor 0.9: 1.9754798 * 0.014 + 0.12512219 =
        // 0.15277891.
        if (x < 0.097465473) return -0.9 * tenPowMinusOne((0.12783901 - x) / 0.36726845) / 14.98325;
        if (x > 0.15277891) return 0.9 * tenPowMinusOne((x - 0.12240537) / 0.36726845) / 14.98325;
        return 0.9 * (x - 0.12512219) / 1.9754798;
    }
    // Each case returns, so only a value outside the enum gets here and passes through unchanged.
    return x;
}

double encodeNamed(NamedLogCurve curve, double v) {
    switch (curve) {
    case NamedLogCurve::appleLog:
        if (v >= 0.01) return 0.08550479 * std::log2(v + 0.00964052) + 0.69336945;
        {
            // Without the floor at 0 the square would rise again for light below -0.05641088,
            // giving darker light a higher code.
            const double s = std::max(v + 0.05641088, 0.0);
            return 47.28711236 * s * s;
        }
    case NamedLogCurve::nLog:
        if (v < 0.328) return 650.0 * std::cbrt(v + 0.0075) / 1023.0;
        // Reached only from 0.328 up, so the logarithm never sees zero or a negative number.
        return (150.0 * std::log(v) + 619.0) / 1023.0;
    case NamedLogCurve::log3G10: {
        const double w = v + 0.01;
        if (w < 0) return 15.1927 * w;
        return 0.224282 * std::log10(155.975327 * w + 1.0);
    }
    case NamedLogCurve::canonLog2:
        return sign(v) * 0.24136077 * std::log10(std::fabs(v) * 87.099375 / 0.9 + 1.0) + 0.092864125;
    case NamedLogCurve::canonLog3: {
        // The 0.9 that decoding multiplies by is divided out first, so the cuts at ±0.014 apply to
        // w, not to v.
        const double w = v / 0.9;
        if (w < -0.014) return 0.12783901 - 0.36726845 * std::log10(1.0 - 14.98325 * w);
        if (w > 0.014) return 0.12240537 + 0.36726845 * std::log10(14.98325 * w + 1.0);
        return 1.9754798 * w + 0.12512219;
    }
    }
    return v;
}

// The position is the key: entries must stand in the order that indexOf gives the profiles. Too
// many entries fail to compile, but a missing one would leave a curve of all-zero coefficients at
// the end.
constexpr std::array<CameraCurve, kCameraProfileCount> kCurves{{
    {kVLog},                          // vLog
    {kSLog3},                         // sLog3Cine
    {kSLog3},                         // sLog3
    {kSLog2},                         // sLog2
    {NamedLogCurve::appleLog},        // appleLog
    {NamedLogCurve::appleLog},        // appleLog2
    {kFLog},                          // fLog
    {kFLog2},                         // fLog2
    {kFLog2},                         // fLog2C
    {NamedLogCurve::nLog},            // nLog
    {kLogC3},                         // logC3
    {kLogC4},                         // logC4
    {NamedLogCurve::log3G10},         // redLog3G10
    {kFilmGen5},                      // blackmagicGen5
    {kDaVinciIntermediate},           // davinciIntermediate
    {NamedLogCurve::canonLog2},       // canonLog2
    {NamedLogCurve::canonLog2},       // canonLog2BT2020
    {NamedLogCurve::canonLog2},       // canonLog2BT709
    {NamedLogCurve::canonLog3},       // canonLog3
    {NamedLogCurve::canonLog3},       // canonLog3BT2020
    {NamedLogCurve::canonLog3},       // canonLog3BT709
    {kDLog},                          // dLog
}};

}  // namespace

double CameraCurve::decode(double code) const {
    if (const auto* k = std::get_if<LogCurveCoefficients>(&form)) return decodeParametric(*k, code);
    return decodeNamed(std::get<NamedLogCurve>(form), code);
}

double CameraCurve::encode(double linear) const {
    if (const auto* k = std::get_if<LogCurveCoefficients>(&form)) return encodeParametric(*k, linear);
    return encodeNamed(std::get<NamedLogCurve>(form), linear);
}

// at() throws for an index outside the table. The reference points to a constant and stays valid
// for the whole run.
const CameraCurve& cameraCurve(CameraProfile profile) { return kCurves.at(indexOf(profile)); }

}  // namespace kelmo
