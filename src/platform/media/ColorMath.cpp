/*
 * Converts between coded colour values and linear light, and supplies the luma weights and
 * primaries matrix that go with a clip's colour tags. decode and encode look up a pair of curve
 * functions by transfer tag and run it through oddExtend, so negative values take the mirrored
 * curve. PQ and HLG are scaled so that their reference white comes out as linear 1.0, which lets
 * highlights go above it. toLinearSRGB builds on chromaticities to bring linear values from a
 * clip's primaries to sRGB's. Tags without a case of their own fall back to Rec. 709 or sRGB
 * values.
 */
#include "platform/media/ColorMath.h"

#include "platform/pixel/ColorSpace.h"

#include <cmath>

namespace kelmo::ColorMath {

namespace {

// Each curve is defined for v ≥ 0 and mirrored below 0.
double oddExtend(double v, double (*f)(double)) { return v < 0 ? -f(-v) : f(v); }

// The Rec. 709, sRGB and plain gamma curves are the pixel engine's own, so a
// picture decoded here and encoded back there (a camera conversion reading the
// clip's code values) returns the code values it started from.
constexpr pixel::TransferCurve kRec709{pixel::TransferCurve::Kind::rec709};
constexpr pixel::TransferCurve kSRGB{pixel::TransferCurve::Kind::sRGB};
double bt709Decode(double v) { return kRec709.decode(v); }
double bt709Encode(double l) { return kRec709.encode(l); }
double srgbDecode(double v) { return kSRGB.decode(v); }
double srgbEncode(double l) { return kSRGB.encode(l); }

// Linear below the knee, a power curve above it; 1.1115 - 0.1115 makes code 1.0 decode to exactly
// 1.0.
double smpte240Decode(double v) { return v < 0.0913 ? v / 4.0 : std::pow((v + 0.1115) / 1.1115, 1.0 / 0.45); }
double smpte240Encode(double l) { return l < 0.0228 ? l * 4.0 : 1.1115 * std::pow(l, 0.45) - 0.1115; }

constexpr pixel::TransferCurve kGamma22{pixel::TransferCurve::Kind::gamma, 2.2};
constexpr pixel::TransferCurve kGamma28{pixel::TransferCurve::Kind::gamma, 2.8};
double gamma22Decode(double v) { return kGamma22.decode(v); }
double gamma22Encode(double l) { return kGamma22.encode(l); }
double gamma28Decode(double v) { return kGamma28.decode(v); }
double gamma28Encode(double l) { return kGamma28.encode(l); }
// Code 1.0 decodes to 52.37 / 48, about 1.091, so linear 1.0 encodes to about 0.967.
double st428Decode(double v) { return std::pow(v, 2.6) * 52.37 / 48.0; }
double st428Encode(double l) { return std::pow(l * 48.0 / 52.37, 1.0 / 2.6); }

// PQ: code value to cd/m², scaled so the 203 cd/m² reference white is 1.0.
constexpr double kPQm1 = 2610.0 / 16384.0, kPQm2 = 2523.0 / 4096.0 * 128.0;
constexpr double kPQc1 = 3424.0 / 4096.0, kPQc2 = 2413.0 / 4096.0 * 32.0, kPQc3 = 2392.0 / 4096.0 * 32.0;
constexpr double kReferenceWhite = 203.0;
double pqDecode(double v) {
    const double p = std::pow(v, 1.0 / kPQm2);
    // Codes near zero give p below kPQc1; without the clamp, pow would get a negative base and
    // return NaN. Code 0 therefore decodes to 0, and code 1.0 to 10000 / 203, about 49.26.
    const double num = std::max(p - kPQc1, 0.0);
    const double den = kPQc2 - kPQc3 * p;
    if (den <= 0) return 10000.0 / kReferenceWhite * std::pow(v, 1.0 / kPQm2 / kPQm1);  // beyond the top
    return 10000.0 / kReferenceWhite * std::pow(num / den, 1.0 / kPQm1);
}
// Linear 1.0 gives a code of about 0.58. Linear 0 gives kPQc1 to the power kPQm2, a tiny positive
// code rather than exactly 0.
double pqEncode(double l) {
    const double y = std::pow(l * kReferenceWhite / 10000.0, kPQm1);
    return std::pow((kPQc1 + kPQc2 * y) / (1.0 + kPQc3 * y), kPQm2);
}

// HLG: the inverse of the BT.2100 OETF, scaled so the 0.75 reference level is 1.0.
constexpr double kHLGa = 0.17883277, kHLGb = 1.0 - 4.0 * kHLGa;
// Computed with std::log during static initialisation, so it must stay above kHLGWhite, whose
// initialiser reads it through hlgScene.
const double kHLGc = 0.5 - kHLGa * std::log(4.0 * kHLGa);
double hlgScene(double v) { return v <= 0.5 ? v * v / 3.0 : (std::exp((v - kHLGc) / kHLGa) + kHLGb) / 12.0; }
double hlgCode(double e) { return e <= 1.0 / 12.0 ? std::sqrt(3.0 * e) : kHLGa * std::log(12.0 * e - kHLGb) + kHLGc; }
// About 0.265, so code 0.75 decodes to 1.0 and code 1.0 to about 3.77.
const double kHLGWhite = hlgScene(0.75);
double hlgDecode(double v) { return hlgScene(v) / kHLGWhite; }
double hlgEncode(double l) { return hlgCode(l * kHLGWhite); }

double identity(double v) { return v; }

// Plain function pointers carry no state, which is why the pixel engine's curves are wrapped in
// free functions above.
struct Curve {
    double (*decode)(double);
    double (*encode)(double);
};

Curve curve(ColorTransfer t) {
    switch (t) {
        case ColorTransfer::srgb: return {srgbDecode, srgbEncode};
        case ColorTransfer::smpte240m: return {smpte240Decode, smpte240Encode};
        case ColorTransfer::gamma22: return {gamma22Decode, gamma22Encode};
        case ColorTransfer::gamma28: return {gamma28Decode, gamma28Encode};
        case ColorTransfer::linear: return {identity, identity};
        case ColorTransfer::st428: return {st428Decode, st428Encode};
        case ColorTransfer::pq: return {pqDecode, pqEncode};
        case ColorTransfer::hlg: return {hlgDecode, hlgEncode};
        default: return {bt709Decode, bt709Encode};
    }
}

}  // namespace

// The mirroring keeps pow and the other curves away from negative input: HLG code -0.5 gives minus
// the value for 0.5, about -0.315.
double decode(ColorTransfer transfer, double code) {
    const Curve c = curve(transfer);
    return oddExtend(code, c.decode);
}

double encode(ColorTransfer transfer, double linear) {
    const Curve c = curve(transfer);
    return oddExtend(linear, c.encode);
}

// The weights are red's and blue's; green's is what remains to 1, for example 1 - 0.299 - 0.114 =
// 0.587 for bt601.
LumaCoefficients lumaCoefficients(ColorMatrix matrix) {
    switch (matrix) {
        case ColorMatrix::bt601: return {0.299, 0.114};
        case ColorMatrix::fcc: return {0.30, 0.11};
        case ColorMatrix::smpte240m: return {0.212, 0.087};
        case ColorMatrix::bt2020:
        case ColorMatrix::bt2020c: return {0.2627, 0.0593};
        default: return {0.2126, 0.0722};
    }
}

// The x, y pairs run red, green, blue, then white. Only xyz gives nullopt, and a caller must
// handle it separately, as toLinearSRGB does.
std::optional<pixel::Chromaticities> chromaticities(ColorPrimaries p) {
    using C = pixel::Chromaticities;
    constexpr double d65x = C::kD65x, d65y = C::kD65y;
    switch (p) {
        case ColorPrimaries::bt470m: return C{0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.310, 0.316};
        case ColorPrimaries::bt470bg: return C{0.64, 0.33, 0.29, 0.60, 0.15, 0.06, d65x, d65y};
        case ColorPrimaries::smpte170m: return C{0.630, 0.340, 0.310, 0.595, 0.155, 0.070, d65x, d65y};
        case ColorPrimaries::film: return C{0.681, 0.319, 0.243, 0.692, 0.145, 0.049, 0.310, 0.316};
        case ColorPrimaries::bt2020: return C::rec2020();
        case ColorPrimaries::xyz: return std::nullopt;
        case ColorPrimaries::dciP3: return C{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351};
        case ColorPrimaries::displayP3: return C::displayP3();
        case ColorPrimaries::jedecP22: return C{0.630, 0.340, 0.295, 0.605, 0.155, 0.077, d65x, d65y};
        default: return C::sRGB();
    }
}

bool isSRGBPrimaries(ColorPrimaries primaries) {
    return primaries == ColorPrimaries::unspecified || primaries == ColorPrimaries::bt709;
}

ColorMatrix3 toLinearSRGB(ColorPrimaries primaries) {
    ColorMatrix3 out{1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Returns the exact identity, free of the rounding a computed matrix could bring.
    if (isSRGBPrimaries(primaries)) return out;
    pixel::Matrix3 m;
    if (const auto c = chromaticities(primaries)) {
        m = pixel::ColorSpace::custom(*c, pixel::TransferCurve{}).toWorking();
    } else {
        // XYZ-coded pictures hold CIE XYZ itself: the XYZ to linear sRGB matrix.
        m = pixel::kPublishedXYZToSRGB;
    }
    for (int i = 0; i < 9; ++i) out[i] = static_cast<float>(m[i]);
    return out;
}

}  // namespace kelmo::ColorMath
