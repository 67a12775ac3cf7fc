#pragma once
// IEEE 754 binary16 conversions in software (the instruction set we build for has no
// half-float instructions). Branch-free, so the row loops vectorise. Float to half
// rounds to nearest, ties to even; overflow gives infinity, NaN stays NaN.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace kelmo::pixel {

inline std::uint16_t floatToHalf(float value) {
    std::uint32_t x = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = x & 0x80000000u;
    x ^= sign;
    constexpr std::uint32_t f32Infinity = 255u << 23;
    constexpr std::uint32_t f16Overflow = (127u + 16u) << 23;           // 2^16
    constexpr std::uint32_t subnormalMagic = ((127u - 15u) + (23u - 10u) + 1u) << 23;
    // Large: infinity, or a quiet NaN.
    std::uint32_t big = x > f32Infinity ? 0x7e00u : 0x7c00u;
    // Below the smallest normal half: adding the magic number lets the FPU round the
    // mantissa into place.
    float shifted = std::bit_cast<float>(x) + std::bit_cast<float>(subnormalMagic);
    std::uint32_t small = std::bit_cast<std::uint32_t>(shifted) - subnormalMagic;
    // Normal: rebias the exponent and round the 13 dropped bits to nearest even.
    std::uint32_t odd = (x >> 13) & 1u;
    std::uint32_t normal = (x + (std::uint32_t(15 - 127) << 23) + 0xfffu + odd) >> 13;
    std::uint32_t out = x >= f16Overflow ? big : (x < (113u << 23) ? small : normal);
    return static_cast<std::uint16_t>(out | (sign >> 16));
}

inline float halfToFloat(std::uint16_t half) {
    std::uint32_t h = half;
    std::uint32_t sign = (h & 0x8000u) << 16;
    std::uint32_t em = h & 0x7fffu;
    std::uint32_t normal = (em << 13) + (112u << 23);
    std::uint32_t special = normal + (112u << 23);  // exponent all ones: infinity, NaN
    std::uint32_t subnormal = std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<int>(em)) * 5.9604644775390625e-8f);
    std::uint32_t out = em >= 0x7c00u ? special : (em < 0x400u ? subnormal : normal);
    return std::bit_cast<float>(out | sign);
}

void floatsToHalves(const float* in, std::uint16_t* out, std::size_t count);
void halvesToFloats(const std::uint16_t* in, float* out, std::size_t count);

}  // namespace kelmo::pixel
