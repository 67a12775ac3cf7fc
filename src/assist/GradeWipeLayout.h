#pragma once
// The before/after comparison's rules, apart from its widget: the three modes, where
// the pictures, divider, handle and chips go for a divider position, what the view
// says to accessibility and how a drag or an adjustment moves the divider.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pixel/Geometry.h"

namespace kelmo {

enum class GradeViewMode { before, split, after };
inline constexpr std::array<GradeViewMode, 3> kAllGradeViewModes = {GradeViewMode::before, GradeViewMode::split,
                                                                     GradeViewMode::after};
// "Before", "Split", "After".
std::string_view rawValue(GradeViewMode mode);
// The mode of exactly one of those texts, or none.
std::optional<GradeViewMode> gradeViewModeFromRaw(std::string_view raw);

struct GradeWipeLayout {
    pixel::Rect picture;     // the fitted picture in the view, centred
    bool splitActive = false;
    bool showsAfterBase = false;  // the base layer is the after picture
    double dividerX = 0;     // the divider's left edge from the picture's leading edge
    double handleX = 0;      // the handle's left edge from the picture's leading edge
    bool beforeChip = false, afterChip = false;

    static constexpr double kDividerWidth = 1.5;
    static constexpr double kHandleSize = 32;
    static constexpr double kChipInset = 11;

    // The layout for a view of `available` size showing a before picture of
    // `pixelSize` (scaled to fit, enlarged without limit), whether an after picture
    // exists, the mode and the divider's position (0..1 of the displayed width).
    static GradeWipeLayout make(pixel::Size available, pixel::Size pixelSize, bool hasAfter, GradeViewMode mode,
                                double position);
};

// The divider position for a drag at `x` points from the picture's leading edge.
double wipePositionForDrag(double x, double displayWidth);
// One accessibility step (±0.1), kept inside 0..1.
double wipePositionStepped(double position, bool increment);
// The accessibility label and value of the view.
std::string wipeAccessibilityLabel(bool splitActive, GradeViewMode mode, bool hasAfter);
std::string wipeAccessibilityValue(bool splitActive, double position);

}  // namespace kelmo
