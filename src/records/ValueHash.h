#pragma once
// Hashing of plain value records, field by field, consistent with their
// equality: doubles by value (−0 hashes like 0), optionals with their presence,
// lists element by element, texts under canonical equivalence.
#include "platform/core/CanonicalText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace kelmo {

class ValueHasher {
public:
    ValueHasher& add(std::size_t value) {
        // The boost-style mix, widened for 64-bit values.
        seed_ ^= value + 0x9E3779B97F4A7C15ull + (seed_ << 6) + (seed_ >> 2);
        return *this;
    }
    ValueHasher& add(double value) {
        if (value == 0) value = 0;  // −0 and 0 are equal, so they hash alike
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return add(static_cast<std::size_t>(bits));
    }
    ValueHasher& add(bool value) { return add(static_cast<std::size_t>(value ? 0x51 : 0x50)); }
    // Texts compare under canonical equivalence, so they hash that way too.
    ValueHasher& addText(const std::string& text) { return add(canonicalHash(text)); }

    template <class T>
    ValueHasher& addValue(const T& value) {
        return add(static_cast<std::size_t>(std::hash<T>{}(value)));
    }
    template <class T>
    ValueHasher& addOptional(const std::optional<T>& value) {
        add(value.has_value());
        if (value) addField(*value);
        return *this;
    }
    template <class T>
    ValueHasher& addList(const std::vector<T>& values) {
        add(values.size());
        for (const auto& v : values) addField(v);
        return *this;
    }
    // Any field of a record: numbers, Booleans and texts as above, optional values
    // and lists with their shape, anything else by its std::hash.
    template <class T>
    ValueHasher& addField(const T& value) {
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>) add(value);
        else if constexpr (std::is_same_v<T, std::string>) addText(value);
        else if constexpr (IsList<T>::value) addList(value);
        else if constexpr (IsOptional<T>::value) addOptional(value);
        else addValue(value);
        return *this;
    }

    std::size_t value() const { return seed_; }

private:
    template <class T>
    struct IsList : std::false_type {};
    template <class T>
    struct IsList<std::vector<T>> : std::true_type {};
    template <class T>
    struct IsOptional : std::false_type {};
    template <class T>
    struct IsOptional<std::optional<T>> : std::true_type {};

    std::size_t seed_ = 0x2545F4914F6CDD1Dull;
};

}  // namespace kelmo
