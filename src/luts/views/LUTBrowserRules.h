#pragma once
// The LUT browser sheet's rules apart from its widgets: stepping and keeping the
// selection, the position counter, the empty grid's wording, when the star and the
// apply button work, the strength's rounding and the column's width.
#include <optional>
#include <string>
#include <vector>

#include "assist/GradeBlend.h"  // roundedStrength
#include "luts/views/LocalLUTBrowser.h"

namespace kelmo {

// The index of the selection in the options (first equal name and URL), or -1.
int selectionPosition(const std::vector<LUTOption>& options, const std::optional<LUTOption>& selection);
// The option `offset` places from the selection (from -1 without one); none, meaning
// "leave the selection alone", past either end: the selection never wraps.
std::optional<LUTOption> stepSelection(const std::vector<LUTOption>& options, const std::optional<LUTOption>& selection,
                                       int offset);

struct KeptSelection {
    std::optional<LUTOption> selection;
    bool expanded = false;
    friend bool operator==(const KeptSelection&, const KeptSelection&) = default;
};
// The selection for a new visible list: kept when listed, else the first option (the
// preview stays expanded or not), else none and the preview no longer expanded.
KeptSelection keepSelection(const std::vector<LUTOption>& options, const std::optional<LUTOption>& selection,
                            bool expanded);

// "3 of 42"; "0 of 42" without a selection.
std::string navigationCounter(int position, std::size_t count);
bool previousDisabled(int position);
bool nextDisabled(int position, std::size_t count);

// What the empty grid says and offers.
enum class EmptyAction { clearSearch, showAllSources, chooseFiles };
struct EmptyState {
    std::string symbol;  // empty: none
    std::string title;
    std::string note;    // empty: none
    std::string button;
    EmptyAction action = EmptyAction::chooseFiles;
    friend bool operator==(const EmptyState&, const EmptyState&) = default;
};
EmptyState emptyState(const std::string& searchText, bool favoritesOnly, LUTSource source, bool asInput);

// The star of a tile (and the F key) does nothing while a save runs, before the
// catalog is loaded, and for a LUT with no file to keep.
bool starDisabled(bool saving, bool catalogLoaded, bool hasFile);

// The shown preview is of the current LUT in the current role (at any strength).
bool detailIsCurrent(const std::optional<LUTRequest>& detail, const std::optional<LUTRequest>& current);
// The shown preview is of exactly the current request, strength included.
bool detailIsExact(const std::optional<LUTRequest>& detail, const std::optional<LUTRequest>& current);
// The five conditions of the apply button.
bool applyEnabled(const std::optional<LUTRequest>& detail, const std::optional<LUTRequest>& current,
                  bool detailError, bool saving, bool identityPending);

// The whole percentage (halves away from zero) and its label ("46%").
int strengthPercent(double strength);
std::string strengthLabel(double strength);
bool resetStrengthDisabled(double strength);

// The grid column's width for a middle area of `width`: 0.39 of it within 332...415.
int gridColumnWidth(int width);

}  // namespace kelmo
