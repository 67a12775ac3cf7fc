#pragma once
// Branch-free logarithm, exponential and power in double precision for the precise
// transfer curves: a float result is within about one unit in the last place, and
// curves built on them invert each other to float precision. Only selects and
// arithmetic: the compiler vectorises loops that call them. (The float forms are
// written on vector registers, VectorPower.h.)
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

}  // namespace
}  // namespace kelmo::pixel::math
