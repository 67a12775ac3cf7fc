#include "platform/media/ColorMath.h"

#include <cmath>

namespace kelmo::ColorMath {

namespace {

// Each curve is defined for v ≥ 0 and mirrored below 0.
double oddExtend(double v, double (*f)(double)) { return v < 0 ? -f(-v) : f(v); }

double bt709Decode(double v) { return v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1.0 / 0.45); }
double bt709Encode(double l) { return l < 0.018 ? l * 4.5 : 1.099 * std::pow(l, 0.45) - 0.099; }

double srgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgbEncode(double l) { return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055; }

double smpte240Decode(double v) { return v < 0.0913 ? v / 4.0 : std::pow((v + 0.1115) / 1.1115, 1.0 / 0.45); }
double smpte240Encode(double l) { return l < 0.0228 ? l * 4.0 : 1.1115 * std::pow(l, 0.45) - 0.1115; }

double gamma22Decode(double v) { return std::pow(v, 2.2); }
double gamma22Encode(double l) { return std::pow(l, 1.0 / 2.2); }
double gamma28Decode(double v) { return std::pow(v, 2.8); }
double gamma28Encode(double l) { return std::pow(l, 1.0 / 2.8); }
double st428Decode(double v) { return std::pow(v, 2.6) * 52.37 / 48.0; }
double st428Encode(double l) { return std::pow(l * 48.0 / 52.37, 1.0 / 2.6); }

// PQ: code value to cd/m², scaled so the 203 cd/m² reference white is 1.0.
constexpr double kPQm1 = 2610.0 / 16384.0, kPQm2 = 2523.0 / 4096.0 * 128.0;
constexpr double kPQc1 = 3424.0 / 4096.0, kPQc2 = 2413.0 / 4096.0 * 32.0, kPQc3 = 2392.0 / 4096.0 * 32.0;
constexpr double kReferenceWhite = 203.0;
double pqDecode(double v) {
    const double p = std::pow(v, 1.0 / kPQm2);
    const double num = std::max(p - kPQc1, 0.0);
    const double den = kPQc2 - kPQc3 * p;
    if (den <= 0) return 10000.0 / kReferenceWhite * std::pow(v, 1.0 / kPQm2 / kPQm1);  // beyond the top
    return 10000.0 / kReferenceWhite * std::pow(num / den, 1.0 / kPQm1);
}
double pqEncode(double l) {
    const double y = std::pow(l * kReferenceWhite / 10000.0, kPQm1);
    return std::pow((kPQc1 + kPQc2 * y) / (1.0 + kPQc3 * y), kPQm2);
}

// HLG: the inverse of the BT.2100 OETF, scaled so the 0.75 reference level is 1.0.
constexpr double kHLGa = 0.17883277, kHLGb = 1.0 - 4.0 * kHLGa;
const double kHLGc = 0.5 - kHLGa * std::log(4.0 * kHLGa);
double hlgScene(double v) { return v <= 0.5 ? v * v / 3.0 : (std::exp((v - kHLGc) / kHLGa) + kHLGb) / 12.0; }
double hlgCode(double e) { return e <= 1.0 / 12.0 ? std::sqrt(3.0 * e) : kHLGa * std::log(12.0 * e - kHLGb) + kHLGc; }
const double kHLGWhite = hlgScene(0.75);
double hlgDecode(double v) { return hlgScene(v) / kHLGWhite; }
double hlgEncode(double l) { return hlgCode(l * kHLGWhite); }

double identity(double v) { return v; }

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

struct Chromaticities {
    double rx, ry, gx, gy, bx, by, wx, wy;
};

Chromaticities chromaticities(ColorPrimaries p) {
    constexpr double d65x = 0.3127, d65y = 0.3290;
    switch (p) {
        case ColorPrimaries::bt470m: return {0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.310, 0.316};
        case ColorPrimaries::bt470bg: return {0.64, 0.33, 0.29, 0.60, 0.15, 0.06, d65x, d65y};
        case ColorPrimaries::smpte170m: return {0.630, 0.340, 0.310, 0.595, 0.155, 0.070, d65x, d65y};
        case ColorPrimaries::film: return {0.681, 0.319, 0.243, 0.692, 0.145, 0.049, 0.310, 0.316};
        case ColorPrimaries::bt2020: return {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, d65x, d65y};
        case ColorPrimaries::xyz: return {1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0 / 3.0, 1.0 / 3.0};
        case ColorPrimaries::dciP3: return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.314, 0.351};
        case ColorPrimaries::displayP3: return {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, d65x, d65y};
        case ColorPrimaries::jedecP22: return {0.630, 0.340, 0.295, 0.605, 0.155, 0.077, d65x, d65y};
        default: return {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, d65x, d65y};
    }
}

using M3 = std::array<double, 9>;

M3 multiply(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return r;
}

M3 invert(const M3& m) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    M3 r{};
    r[0] = (m[4] * m[8] - m[5] * m[7]) / det;
    r[1] = (m[2] * m[7] - m[1] * m[8]) / det;
    r[2] = (m[1] * m[5] - m[2] * m[4]) / det;
    r[3] = (m[5] * m[6] - m[3] * m[8]) / det;
    r[4] = (m[0] * m[8] - m[2] * m[6]) / det;
    r[5] = (m[2] * m[3] - m[0] * m[5]) / det;
    r[6] = (m[3] * m[7] - m[4] * m[6]) / det;
    r[7] = (m[1] * m[6] - m[0] * m[7]) / det;
    r[8] = (m[0] * m[4] - m[1] * m[3]) / det;
    return r;
}

M3 rgbToXYZ(const Chromaticities& c) {
    auto xyz = [](double x, double y) { return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y}; };
    const auto r = xyz(c.rx, c.ry), g = xyz(c.gx, c.gy), b = xyz(c.bx, c.by), w = xyz(c.wx, c.wy);
    const M3 p{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    const M3 inv = invert(p);
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = inv[3 * i] * w[0] + inv[3 * i + 1] * w[1] + inv[3 * i + 2] * w[2];
    M3 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[3 * i + j] = p[3 * i + j] * s[j];
    return out;
}

// Bradford adaptation from one white (x, y) to another.
M3 bradford(double wx, double wy, double tx, double ty) {
    const M3 brad{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    auto cone = [&](double x, double y) {
        const double X = x / y, Y = 1.0, Z = (1 - x - y) / y;
        return std::array<double, 3>{brad[0] * X + brad[1] * Y + brad[2] * Z, brad[3] * X + brad[4] * Y + brad[5] * Z,
                                     brad[6] * X + brad[7] * Y + brad[8] * Z};
    };
    const auto from = cone(wx, wy), to = cone(tx, ty);
    const M3 scale{to[0] / from[0], 0, 0, 0, to[1] / from[1], 0, 0, 0, to[2] / from[2]};
    return multiply(invert(brad), multiply(scale, brad));
}

}  // namespace

double decode(ColorTransfer transfer, double code) {
    const Curve c = curve(transfer);
    return oddExtend(code, c.decode);
}

double encode(ColorTransfer transfer, double linear) {
    const Curve c = curve(transfer);
    return oddExtend(linear, c.encode);
}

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

bool isSRGBPrimaries(ColorPrimaries primaries) {
    return primaries == ColorPrimaries::unspecified || primaries == ColorPrimaries::bt709;
}

ColorMatrix3 toLinearSRGB(ColorPrimaries primaries) {
    if (isSRGBPrimaries(primaries)) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const Chromaticities src = chromaticities(primaries);
    const Chromaticities dst = chromaticities(ColorPrimaries::bt709);
    // XYZ-coded pictures hold XYZ itself, with the equal-energy white.
    M3 toXYZ = primaries == ColorPrimaries::xyz ? M3{1, 0, 0, 0, 1, 0, 0, 0, 1} : rgbToXYZ(src);
    if (std::fabs(src.wx - dst.wx) > 1e-6 || std::fabs(src.wy - dst.wy) > 1e-6)
        toXYZ = multiply(bradford(src.wx, src.wy, dst.wx, dst.wy), toXYZ);
    const M3 m = multiply(invert(rgbToXYZ(dst)), toXYZ);
    ColorMatrix3 out{};
    for (int i = 0; i < 9; ++i) out[i] = static_cast<float>(m[i]);
    return out;
}

}  // namespace kelmo::ColorMath
