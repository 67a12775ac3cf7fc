#include "platform/pixel/ColorSpace.h"

#include <cmath>

namespace kelmo::pixel {

namespace {

double mirrored(double x, double (*curve)(double, double), double parameter) {
    return x < 0 ? -curve(-x, parameter) : curve(x, parameter);
}

double srgbEncode(double x, double) {
    return x <= TransferCurve::kSRGBBreak ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}
double srgbDecode(double v, double) {
    return v <= 12.92 * TransferCurve::kSRGBBreak ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double rec709Encode(double x, double) {
    constexpr double a = TransferCurve::kRec709Alpha, b = TransferCurve::kRec709Beta;
    return x < b ? 4.5 * x : a * std::pow(x, 0.45) - (a - 1);
}
double rec709Decode(double v, double) {
    constexpr double a = TransferCurve::kRec709Alpha, b = TransferCurve::kRec709Beta;
    return v < 4.5 * b ? v / 4.5 : std::pow((v + (a - 1)) / a, 1 / 0.45);
}
double gammaEncode(double x, double g) { return std::pow(x, 1 / g); }
double gammaDecode(double v, double g) { return std::pow(v, g); }

Matrix3 multiply(const Matrix3& a, const Matrix3& b) {
    Matrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

Matrix3 inverse(const Matrix3& m) {
    double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5], g = m[6], h = m[7], i = m[8];
    double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    double det = a * A + b * B + c * C;
    return {A / det, -(b * i - c * h) / det, (b * f - c * e) / det,
            B / det, (a * i - c * g) / det,  -(a * f - c * d) / det,
            C / det, -(a * h - b * g) / det, (a * e - b * d) / det};
}

// Linear RGB to XYZ for the given primaries, scaled so white has Y = 1.
Matrix3 rgbToXYZ(const Chromaticities& p) {
    auto xyz = [](double x, double y) { return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y}; };
    auto r = xyz(p.rx, p.ry), g = xyz(p.gx, p.gy), b = xyz(p.bx, p.by), w = xyz(p.wx, p.wy);
    Matrix3 m{r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]};
    Matrix3 inv = inverse(m);
    double s[3];
    for (int i = 0; i < 3; ++i) s[i] = inv[i * 3] * w[0] + inv[i * 3 + 1] * w[1] + inv[i * 3 + 2] * w[2];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[row * 3 + col] *= s[col];
    return m;
}

// Bradford chromatic adaptation from one white to another, in XYZ.
Matrix3 bradford(double fromX, double fromY, double toX, double toY) {
    const Matrix3 cone{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};
    auto white = [](double x, double y) { return std::array<double, 3>{x / y, 1.0, (1 - x - y) / y}; };
    auto ws = white(fromX, fromY), wd = white(toX, toY);
    double s[3], d[3];
    for (int i = 0; i < 3; ++i) {
        s[i] = cone[i * 3] * ws[0] + cone[i * 3 + 1] * ws[1] + cone[i * 3 + 2] * ws[2];
        d[i] = cone[i * 3] * wd[0] + cone[i * 3 + 1] * wd[1] + cone[i * 3 + 2] * wd[2];
    }
    Matrix3 scale{d[0] / s[0], 0, 0, 0, d[1] / s[1], 0, 0, 0, d[2] / s[2]};
    return multiply(inverse(cone), multiply(scale, cone));
}

constexpr Chromaticities kSRGBPrimaries{0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290};
constexpr Chromaticities kRec2020Primaries{0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290};
constexpr Chromaticities kP3Primaries{0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0.3127, 0.3290};

}  // namespace

double TransferCurve::encode(double x) const {
    switch (kind) {
    case Kind::linear: return x;
    case Kind::sRGB: return mirrored(x, srgbEncode, 0);
    case Kind::rec709: return mirrored(x, rec709Encode, 0);
    case Kind::gamma: return mirrored(x, gammaEncode, gamma);
    }
    return x;
}

double TransferCurve::decode(double v) const {
    switch (kind) {
    case Kind::linear: return v;
    case Kind::sRGB: return mirrored(v, srgbDecode, 0);
    case Kind::rec709: return mirrored(v, rec709Decode, 0);
    case Kind::gamma: return mirrored(v, gammaDecode, gamma);
    }
    return v;
}

struct ColorSpace::Definition {
    Id id;
    std::string name;
    bool extended;
    Chromaticities primaries;
    TransferCurve transfer;
    Matrix3 toWorking;
    Matrix3 fromWorking;
    bool workingPrimaries;
};

namespace {

std::shared_ptr<const ColorSpace::Definition> define(ColorSpace::Id id, std::string name, bool extended,
                                                     const Chromaticities& p, TransferCurve t) {
    Matrix3 working = rgbToXYZ(kSRGBPrimaries);
    Matrix3 own = rgbToXYZ(p);
    if (p.wx != kSRGBPrimaries.wx || p.wy != kSRGBPrimaries.wy)
        own = multiply(bradford(p.wx, p.wy, kSRGBPrimaries.wx, kSRGBPrimaries.wy), own);
    Matrix3 to = multiply(inverse(working), own);
    bool same = p == kSRGBPrimaries;
    if (same) to = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return std::make_shared<const ColorSpace::Definition>(
        ColorSpace::Definition{id, std::move(name), extended, p, t, to, same ? to : inverse(to), same});
}

}  // namespace

#define KELMO_NAMED_SPACE(function, id, name, extended, primaries, transfer)          \
    const ColorSpace& ColorSpace::function() {                                        \
        static const ColorSpace space(define(Id::id, name, extended, primaries, transfer)); \
        return space;                                                                 \
    }

using TK = TransferCurve::Kind;
KELMO_NAMED_SPACE(extendedLinearSRGB, extendedLinearSRGB, "Extended Linear sRGB", true, kSRGBPrimaries, {TK::linear})
KELMO_NAMED_SPACE(linearSRGB, linearSRGB, "Linear sRGB", false, kSRGBPrimaries, {TK::linear})
KELMO_NAMED_SPACE(sRGB, sRGB, "sRGB", false, kSRGBPrimaries, {TK::sRGB})
KELMO_NAMED_SPACE(extendedSRGB, extendedSRGB, "Extended sRGB", true, kSRGBPrimaries, {TK::sRGB})
KELMO_NAMED_SPACE(rec709, rec709, "Rec. 709", false, kSRGBPrimaries, {TK::rec709})
KELMO_NAMED_SPACE(rec2020, rec2020, "Rec. 2020", false, kRec2020Primaries, {TK::rec709})
KELMO_NAMED_SPACE(displayP3, displayP3, "Display P3", false, kP3Primaries, {TK::sRGB})
#undef KELMO_NAMED_SPACE

ColorSpace ColorSpace::custom(const Chromaticities& primaries, const TransferCurve& transfer, std::string name) {
    return ColorSpace(define(Id::custom, std::move(name), false, primaries, transfer));
}

ColorSpace::Id ColorSpace::id() const { return d_->id; }
const std::string& ColorSpace::name() const { return d_->name; }
bool ColorSpace::isExtended() const { return d_->extended; }
const TransferCurve& ColorSpace::transfer() const { return d_->transfer; }
const Chromaticities& ColorSpace::primaries() const { return d_->primaries; }
const Matrix3& ColorSpace::toWorking() const { return d_->toWorking; }
const Matrix3& ColorSpace::fromWorking() const { return d_->fromWorking; }
bool ColorSpace::hasWorkingPrimaries() const { return d_->workingPrimaries; }

bool operator==(const ColorSpace& a, const ColorSpace& b) {
    if (a.d_ == b.d_) return true;
    if (a.id() != b.id()) return false;
    if (a.id() != ColorSpace::Id::custom) return true;
    return a.primaries() == b.primaries() && a.transfer() == b.transfer() && a.name() == b.name();
}

}  // namespace kelmo::pixel
