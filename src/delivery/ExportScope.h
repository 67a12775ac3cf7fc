#pragma once
// Which shots an export covers.
#include <array>
#include <string_view>

namespace kelmo {

enum class ExportScope { current, selection, picks, entireSet };

inline constexpr std::array<ExportScope, 4> kAllExportScopes = {ExportScope::current, ExportScope::selection,
                                                                ExportScope::picks, ExportScope::entireSet};

inline std::string_view label(ExportScope scope) {
    switch (scope) {
        case ExportScope::current: return "Current";
        case ExportScope::selection: return "Selection";
        case ExportScope::picks: return "Picks";
        case ExportScope::entireSet: return "Entire set";
    }
    return "Current";
}

}  // namespace kelmo
