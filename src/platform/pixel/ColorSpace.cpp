/*
 * Defines the colour spaces and evaluates their transfer curves. define() derives the matrices to
 * and from linear sRGB by way of XYZ and stores them in a constant record, and a ColorSpace is
 * only a shared pointer to such a record. The matrices hold for linear values alone: a colour goes
 * through decode() and then toWorking(), and returns through fromWorking() and then encode().
 */
#include "platform/pixel/ColorSpace.h"

#include <cmath>

namespace kelmo::pixel {

namespace {

// std::pow of a negative base with a fractional exponent is NaN, so the curve gets the magnitude
// and the sign is put back after. With gamma 2, encoding −0.25 gives −(0.25^0.5) = −0.5.
double mirrored(double x, double (*curve)(double, double), double parameter) {
    return x < 0 ? -curve(-x, parameter) : curve(x, parameter);
}

double srgbEncode(double x, double) {
    return x <= TransferCurve::kSRGBBreak ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
}
double srgbDecode(double v, double) {
    // The threshold is the encoder's break after encoding, 12.92 × 0.00313067 ≈ 0.04045, so both
    // directions change pieces at the same point.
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

constexpr Chromaticities kSRGBPrimaries = Chromaticities::sRGB();
constexpr Chromaticities kRec2020Primaries = Chromaticities::rec2020();
constexpr Chromaticities kP3Primaries = Chromaticities::displayP3();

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

// Copies of a space share one of these. define() fills it by position, so the order of fields here
// must match the initialiser there.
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
    // Without adaptation, a space with another white point would turn its white (1, 1, 1) into a
    // tinted working colour.
    if (p.wx != kSRGBPrimaries.wx || p.wy != kSRGBPrimaries.wy)
        own = multiply(bradfordAdaptation(xyzOf(p.wx, p.wy), xyzOf(kSRGBPrimaries.wx, kSRGBPrimaries.wy)), own);
    Matrix3 to = multiply(inverse(working), own);
    bool same = p == kSRGBPrimaries;
    // The product above is the identity only up to rounding; the exact one keeps the matrices in
    // step with hasWorkingPrimaries().
    if (same) to = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    return std::make_shared<const ColorSpace::Definition>(
        ColorSpace::Definition{id, std::move(name), extended, p, t, to, same ? to : inverse(to), same});
}

}  // namespace

// The space is built on the first call. A transfer argument such as {TK::gamma, 2.2} would not
// work here, as the preprocessor splits arguments at commas inside braces.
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

// The references returned by these accessors last as long as some copy of the space holds the
// definition.
ColorSpace::Id ColorSpace::id() const { return d_->id; }
const std::string& ColorSpace::name() const { return d_->name; }
bool ColorSpace::isExtended() const { return d_->extended; }
const TransferCurve& ColorSpace::transfer() const { return d_->transfer; }
const Chromaticities& ColorSpace::primaries() const { return d_->primaries; }
const Matrix3& ColorSpace::toWorking() const { return d_->toWorking; }
const Matrix3& ColorSpace::fromWorking() const { return d_->fromWorking; }
bool ColorSpace::hasWorkingPrimaries() const { return d_->workingPrimaries; }

// Named spaces compare by id, so linearSRGB and extendedLinearSRGB differ despite equal matrices
// and curves, and a custom space never equals a named one. Two custom spaces must also agree in
// name.
bool operator==(const ColorSpace& a, const ColorSpace& b) {
    if (a.d_ == b.d_) return true;
    if (a.id() != b.id()) return false;
    if (a.id() != ColorSpace::Id::custom) return true;
    return a.primaries() == b.primaries() && a.transfer() == b.transfer() && a.name() == b.name();
}

}  // namespace kelmo::pixel
