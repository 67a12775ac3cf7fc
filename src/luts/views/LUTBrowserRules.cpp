/*
 * Pure decisions behind the LUT browser: which option is selected, what an empty list says, which
 * buttons are enabled and how strength and width are shown. Position -1 means no selection in the
 * list, and the stepping, counter and button rules all accept it. Nothing here keeps state, so
 * callers pass in the current values each time.
 */
#include "luts/views/LUTBrowserRules.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

int selectionPosition(const std::vector<LUTOption>& options, const std::optional<LUTOption>& selection) {
    if (!selection) return -1;
    const auto found = std::find(options.begin(), options.end(), *selection);
    return found == options.end() ? -1 : int(found - options.begin());
}

std::optional<LUTOption> stepSelection(const std::vector<LUTOption>& options, const std::optional<LUTOption>& selection,
                                       int offset) {
    // From no selection (-1), a step of +1 lands on the first option, while -1 gives -2 and so
    // none. Steps past either end do not wrap.
    const long index = long(selectionPosition(options, selection)) + offset;
    if (index < 0 || index >= long(options.size())) return std::nullopt;
    return options[std::size_t(index)];
}

// A selection that left the list is replaced by the first option with `expanded` kept; only an
// empty list collapses it.
KeptSelection keepSelection(const std::vector<LUTOption>& options, const std::optional<LUTOption>& selection,
                            bool expanded) {
    if (selectionPosition(options, selection) >= 0) return {selection, expanded};
    if (!options.empty()) return {options.front(), expanded};
    return {std::nullopt, false};
}

std::string navigationCounter(int position, std::size_t count) {
    return std::to_string(position + 1) + " of " + std::to_string(count);
}

bool previousDisabled(int position) { return position <= 0; }
// At position -1 with 3 options, next stays enabled and leads to the first; with none it is
// disabled.
bool nextDisabled(int position, std::size_t count) { return long(position) + 1 >= long(count); }

// The order decides: a search text wins over the favourites filter, which wins over the source.
EmptyState emptyState(const std::string& searchText, bool favoritesOnly, LUTSource source, bool asInput) {
    if (!searchText.empty()) return {"", "No matching LUTs", "", "Clear search", EmptyAction::clearSearch};
    if (favoritesOnly)
        return {"star", asInput ? "No favorite input LUTs" : "No favorites yet", "Star a LUT to save it here.",
                "Browse all", EmptyAction::showAllSources};
    if (source == LUTSource::saved)
        return {"tray", asInput ? "No saved input LUTs" : "No saved LUTs yet", "Star a LUT or use Save to library.",
                "Choose .cube files…", EmptyAction::chooseFiles};
    return {"square.grid.2x2", "No compatible LUTs here", "", "Choose .cube files…", EmptyAction::chooseFiles};
}

bool starDisabled(bool saving, bool catalogLoaded, bool hasFile) { return saving || !catalogLoaded || !hasFile; }

// Looser than the exact test below: requests that differ in anything but option and input role
// still match.
bool detailIsCurrent(const std::optional<LUTRequest>& detail, const std::optional<LUTRequest>& current) {
    return detail && current && detail->option == current->option && detail->asInput == current->asInput;
}

bool detailIsExact(const std::optional<LUTRequest>& detail, const std::optional<LUTRequest>& current) {
    return detail && current && *detail == *current;
}

bool applyEnabled(const std::optional<LUTRequest>& detail, const std::optional<LUTRequest>& current,
                  bool detailError, bool saving, bool identityPending) {
    // Requires the exact match, so a detail made for an earlier request cannot be applied.
    return current && detailIsExact(detail, current) && !detailError && !saving && !identityPending;
}

int strengthPercent(double strength) { return int(std::lround(strength * 100)); }
std::string strengthLabel(double strength) { return std::to_string(strengthPercent(strength)) + "%"; }
// Compares the raw value, not the label: 0.999 reads "100%" but can still be reset.
bool resetStrengthDisabled(double strength) { return strength == 1.0; }

// 39 % of the width, held to 332 to 415: 1000 gives 390, 800 gives 332 and 1100 gives 415.
int gridColumnWidth(int width) { return std::min(std::max(int(std::lround(0.39 * width)), 332), 415); }

}  // namespace kelmo
