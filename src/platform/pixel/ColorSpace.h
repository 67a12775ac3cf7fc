#pragma once
// RGB colour spaces: primaries, white point and transfer curve. Pictures are
// processed in extended linear sRGB (linear light, sRGB/Rec.709 primaries, D65,
// unclamped); other spaces are where pictures come from or are written to.
//
// Transfer curves are extended to every real number by mirroring (f(−x) = −f(x)),
// and each encode/decode pair is an exact inverse in the arithmetic, so a round trip
// returns its input to float precision, values outside 0..1 included.
#include <memory>
#include <string>

#include "platform/pixel/Chromaticity.h"

namespace kelmo::pixel {

struct TransferCurve {
    enum class Kind {
        linear,
        sRGB,    // IEC 61966-2-1: 12.92·x below the break, else 1.055·x^(1/2.4) − 0.055
        rec709,  // ITU-R BT.709/BT.2020 camera curve: 4.5·x below β, else α·x^0.45 − (α − 1)
        gamma,   // pure power: encoded = x^(1/gamma)
    };
    Kind kind = Kind::linear;
    double gamma = 1;  // only for Kind::gamma

    // Linear light to code value, and back. Double precision reference forms; the
    // pixel steps evaluate the same formulas.
    double encode(double linear) const;
    double decode(double encoded) const;
    bool isLinear() const { return kind == Kind::linear || (kind == Kind::gamma && gamma == 1); }
    friend bool operator==(const TransferCurve&, const TransferCurve&) = default;

    // The constants of the Rec.709 curve, at the precision that makes both pieces meet.
    static constexpr double kRec709Alpha = 1.09929682680944;
    static constexpr double kRec709Beta = 0.018053968510807;
    // Where the two pieces of the sRGB curve meet exactly. The standard's rounded
    // 0.0031308 leaves a step of 3e-8 there (the curve drops), which no inverse can
    // undo; this break differs from it by 1.3e-7 and keeps the curve monotonic.
    static constexpr double kSRGBBreak = 0.0031306684425005367;
};

class ColorSpace {
public:
    enum class Id { extendedLinearSRGB, linearSRGB, sRGB, extendedSRGB, rec709, rec2020, displayP3, custom };

    // The working space: linear light, sRGB primaries, unclamped.
    static const ColorSpace& extendedLinearSRGB();
    static const ColorSpace& linearSRGB();
    static const ColorSpace& sRGB();
    static const ColorSpace& extendedSRGB();
    // Rec.709 primaries with the BT.709 camera curve. Video's "Core Media 709" space
    // and ITU-R 709 are both this space here.
    static const ColorSpace& rec709();
    static const ColorSpace& rec2020();
    static const ColorSpace& displayP3();
    // A space of its own, e.g. from an embedded profile; it compares equal to another
    // custom space with the same primaries and curve.
    static ColorSpace custom(const Chromaticities& primaries, const TransferCurve& transfer, std::string name = {});

    Id id() const;
    // Empty for an unnamed custom space.
    const std::string& name() const;
    bool isWorkingSpace() const { return id() == Id::extendedLinearSRGB; }
    // Extended spaces keep values outside 0..1 when written to integer formats would
    // not; every space keeps them inside the pipeline and in float outputs.
    bool isExtended() const;
    const TransferCurve& transfer() const;
    const Chromaticities& primaries() const;
    // Linear values of this space to linear working-space values, and back.
    const Matrix3& toWorking() const;
    const Matrix3& fromWorking() const;
    // True when the primaries are the working space's, so conversions need no matrix.
    bool hasWorkingPrimaries() const;

    friend bool operator==(const ColorSpace& a, const ColorSpace& b);

    struct Definition;

private:
    explicit ColorSpace(std::shared_ptr<const Definition> d) : d_(std::move(d)) {}
    std::shared_ptr<const Definition> d_;
};

}  // namespace kelmo::pixel
