#pragma once
// Branch-free logarithm, exponential and power for the per-pixel loops. They work in
// double precision inside, so a float result is within about one unit in the last
// place, and transfer curves built on them invert each other to float precision. Only
// selects and arithmetic: the compiler vectorises loops that call them.
//
// Included by the kernels of every instruction-set level (KernelLevel.inc), so
// everything here has internal linkage: each level keeps its own copy, compiled for it.
#include <cstdint>

namespace kelmo::pixel::math {
namespace {

template <class To, class From>
inline To bitsAs(const From& from) {
    return __builtin_bit_cast(To, from);
}

// a·b + c, fused (one rounding) where the instruction set has it: the float power's
// polynomials use it on the levels with FMA.
inline float mulAdd(float a, float b, float c) {
#if defined(__FMA__)
    return __builtin_fmaf(a, b, c);
#else
    return a * b + c;
#endif
}

// log2(x) for a positive, finite, normal x; other inputs give a finite wrong value
// that callers select away.
inline double log2Positive(double x) {
    const std::uint64_t bits = bitsAs<std::uint64_t>(x);
    // The exponent field converted to double through the 2^52 trick, which needs no
    // 64-bit integer conversion instruction.
    const double field = bitsAs<double>((bits >> 52) | 0x4330000000000000ull) - 4503599627370496.0;
    double m = bitsAs<double>((bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull);  // [1, 2)
    const bool high = m > 1.4142135623730951;
    m = high ? m * 0.5 : m;
    const double e = field - 1023.0 + (high ? 1.0 : 0.0);
    // ln m = 2·atanh(s), s = (m − 1)/(m + 1), |s| ≤ 0.1716.
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    constexpr double k = 2.0 / 0.69314718055994530942;  // 2 / ln 2
    double p = 1.0 / 13.0;
    p = p * s2 + 1.0 / 11.0;
    p = p * s2 + 1.0 / 9.0;
    p = p * s2 + 1.0 / 7.0;
    p = p * s2 + 1.0 / 5.0;
    p = p * s2 + 1.0 / 3.0;
    p = p * s2 + 1.0;
    return e + k * s * p;
}

// 2^y. Results below 2^-125 come out as 2^-125 scaled by the fraction (never a
// subnormal), results above 2^128 as infinity.
inline double exp2Clamped(double y) {
    const bool overflow = y >= 128.0;
    y = y < -125.0 ? -125.0 : (y > 127.0 ? 127.0 : y);
    // Round to nearest with the 2^52 + 2^51 trick, which needs no rounding instruction.
    constexpr double shifter = 6755399441055744.0;
    const double n = (y + shifter) - shifter;
    const double z = (y - n) * 0.69314718055994530942;  // |z| ≤ 0.347
    double p = 1.0 / 3628800.0;
    p = p * z + 1.0 / 362880.0;
    p = p * z + 1.0 / 40320.0;
    p = p * z + 1.0 / 5040.0;
    p = p * z + 1.0 / 720.0;
    p = p * z + 1.0 / 120.0;
    p = p * z + 1.0 / 24.0;
    p = p * z + 1.0 / 6.0;
    p = p * z + 0.5;
    p = p * z + 1.0;
    p = p * z + 1.0;
    // 2^n for n in [-125, 127], built as a float (32-bit integer work only) and widened.
    const std::int32_t ni = static_cast<std::int32_t>(n);
    const float scale = bitsAs<float>(static_cast<std::uint32_t>(ni + 127) << 23);
    const double r = p * static_cast<double>(scale);
    return overflow ? 1.0 / 0.0 : r;
}

// x^p for x ≥ 0 and p > 0 (0 for x below the smallest normal float).
inline double powPositive(double x, double p) {
    const double r = exp2Clamped(p * log2Positive(x));
    return x < 1.1754943508222875e-38 ? 0.0 : r;
}

// sign(x)·|x|^p with p > 0: the power curves of the colour steps extend to negative
// values by mirroring, so extended-range colours keep their meaning.
inline float powSigned(float x, double p) {
    const double ax = x < 0 ? -static_cast<double>(x) : static_cast<double>(x);
    const double r = powPositive(ax, p);
    return static_cast<float>(x < 0 ? -r : r);
}

// x^p in float arithmetic, about three units in the last place: the cheaper form for
// the colour steps (gamma, display encoding). The exponent is split into a 12-bit
// head and a tail so that p·log2(x) keeps its integer part exact.
//
// The tail is taken from the exponent in double precision, so that the exponent's own
// rounding to float does not grow with |p·log2(x)| (it would cost 2·10^-6 at 10^-12).
struct FloatPower {
    float p, head, tail;
    explicit FloatPower(double power)
        : p(float(power)), head(bitsAs<float>(bitsAs<std::uint32_t>(float(power)) & 0xfffff000u)),
          tail(float(power - double(head))) {}

    // For x ≥ 0; 0 for x below the smallest normal float.
    float operator()(float x) const {
        const std::uint32_t bits = bitsAs<std::uint32_t>(x);
        float m = bitsAs<float>((bits & 0x007fffffu) | 0x3f800000u);
        const std::int32_t exponent = static_cast<std::int32_t>(bits >> 23) - 127;
        const bool high = m > 1.41421356f;
        m = high ? m * 0.5f : m;
        const float e = static_cast<float>(exponent + (high ? 1 : 0));
        const float s = (m - 1.0f) / (m + 1.0f);
        const float s2 = s * s, s4 = s2 * s2;
        const float q = mulAdd(s4, mulAdd(s4, 1.0f / 9.0f, mulAdd(s2, 1.0f / 7.0f, 1.0f / 5.0f)),
                               mulAdd(s2, 1.0f / 3.0f, 1.0f));
        const float l = 2.8853900817779268f * s * q;  // log2 m
        const float yHead = head * e;                  // exact
        const float yTail = mulAdd(tail, e, p * l);
        const float sum = yHead + yTail;
        const float y = sum < -125.f ? -125.f : (sum > 127.f ? 127.f : sum);
        const float shifter = 12582912.0f;  // 1.5·2^23: adding and subtracting rounds to an integer
        const float n = (y + shifter) - shifter;
        // A clamped exponent is a whole number: the result is 2^-125 or 2^127 itself.
        const float z = y == sum ? ((yHead - n) + yTail) * 0.69314718f : 0.0f;
        const float z2 = z * z, z4 = z2 * z2;
        float r = mulAdd(z4,
                         mulAdd(z2, mulAdd(z, 1.0f / 5040.0f, 1.0f / 720.0f), mulAdd(z, 1.0f / 120.0f, 1.0f / 24.0f)),
                         mulAdd(z2, mulAdd(z, 1.0f / 6.0f, 0.5f), 1.0f + z));
        r *= bitsAs<float>(static_cast<std::uint32_t>(static_cast<std::int32_t>(n) + 127) << 23);
        return x < 1.17549435e-38f ? 0.0f : r;
    }
};

}  // namespace
}  // namespace kelmo::pixel::math
