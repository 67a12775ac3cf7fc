#pragma once
// The role a LUT is chosen or applied in, and one LUT choice offered to the user.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/CanonicalText.h"
#include "platform/core/Url.h"

namespace kelmo {

enum class LUTRole { camera, look };

inline std::string_view rawValue(LUTRole role) { return role == LUTRole::camera ? "camera" : "look"; }
inline std::optional<LUTRole> lutRoleFromRawValue(std::string_view raw) {
    if (raw == "camera") return LUTRole::camera;
    if (raw == "look") return LUTRole::look;
    return std::nullopt;
}

struct LUTOption {
    std::string name;
    std::optional<Url> url;  // none for the built-in looks

    // Names under canonical equivalence; the URLs both absent or equal.
    friend bool operator==(const LUTOption& a, const LUTOption& b) {
        return canonicallyEqual(a.name, b.name) && a.url == b.url;
    }
};

}  // namespace kelmo

template <>
struct std::hash<kelmo::LUTOption> {
    std::size_t operator()(const kelmo::LUTOption& o) const {
        std::size_t h = kelmo::canonicalHash(o.name);
        h = h * 31 + (o.url ? 1 : 0);
        if (o.url) h = h * 31 + std::hash<kelmo::Url>{}(*o.url);
        return h;
    }
};
