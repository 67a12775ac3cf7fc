#pragma once
// A 128-bit universally unique identifier, written as 36 upper-case characters
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo {

class Uuid {
public:
    // All zero bits; real identifiers come from random() or parse().
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A fresh random (version 4) identifier.
    static Uuid random();
    // The 8-4-4-4-12 hexadecimal form, either letter case; anything else gives none.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;  // upper case
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace kelmo

template <>
struct std::hash<kelmo::Uuid> {
    std::size_t operator()(const kelmo::Uuid& id) const {
        std::size_t h = 1469598103934665603ull;
        for (auto b : id.bytes()) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
