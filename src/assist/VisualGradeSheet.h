#pragma once
// The Visual Grade sheet's rules apart from its widgets: the presets, the strength's
// rounding and its drag on the track, the list of adjustments by which a proposed
// grade differs from the current one, the summary's hint, the adjustments button's
// label, and the footer's texts. Pure functions, tested as tables.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assist/GradeBlend.h"  // roundedStrength
#include "records/Grade.h"

namespace kelmo {

inline constexpr std::array<std::string_view, 4> kVisualGradePresets = {"Natural light", "Subtle cinema",
                                                                        "Golden hour", "Moody"};

// The strength for a pointer at `x` on a control `width` wide whose track starts 10
// points in from each end, clamped to 0…1; none when the control is 20 points or less.
std::optional<double> strengthForDrag(double x, double width);

// The lines by which `proposed` differs from `current`: the look, the exposure, then
// warmth, tint, contrast, highlights, shadows and saturation, each only past its
// threshold. Locale-free numbers.
std::vector<std::string> adjustmentLines(const Grade& proposed, const Grade& current);

// The adjustments button's label: the first two lines joined, and "N more" for the rest.
struct AdjustmentsLabel {
    std::string lines;
    std::string more;  // empty for two lines or fewer
};
AdjustmentsLabel adjustmentsLabel(const std::vector<std::string>& lines);

// What the summary ends with when there are no adjustment lines to show.
struct SummaryHintInput {
    bool hasRequest = false;
    std::string prompt;  // the prompt field's text
    bool hasBlended = false;
    double strength = 1;
    bool matchesCurrent = false;  // the blended grade equals the current one
};
// Empty when nothing is shown.
std::string summaryHint(const SummaryHintInput& in);

// The footer's version note and the save button's title.
struct VersionNote {
    std::string text;
    std::string symbol;
    bool warning = false;  // drawn in orange
};
std::optional<VersionNote> versionNote(bool hasSnapshot, bool hasVersionB, std::string_view fileName);
std::string saveButtonTitle(bool hasSnapshot, bool hasVersionB);

// The text trimmed of white space and newlines at both ends.
std::string trimmedPrompt(std::string_view text);

}  // namespace kelmo
