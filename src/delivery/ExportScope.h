#pragma once
// Which shots an export covers.
#include <array>
#include <optional>
#include <string_view>

namespace kelmo {

enum class ExportScope { current, selection, picks, entireSet };

inline constexpr std::array<ExportScope, 4> kAllExportScopes = {ExportScope::current, ExportScope::selection,
                                                                ExportScope::picks, ExportScope::entireSet};

// "Current", "Selection", "Picks", "Entire set": the label and the raw text.
inline std::string_view label(ExportScope scope) {
    switch (scope) {
        case ExportScope::current: return "Current";
        case ExportScope::selection: return "Selection";
        case ExportScope::picks: return "Picks";
        case ExportScope::entireSet: return "Entire set";
    }
    return "Current";
}

// The scope whose raw text is exactly `text`; none for any other text.
inline std::optional<ExportScope> exportScopeFromRaw(std::string_view text) {
    for (ExportScope scope : kAllExportScopes)
        if (label(scope) == text) return scope;
    return std::nullopt;
}

}  // namespace kelmo
