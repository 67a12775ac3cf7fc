/*
 * Computes where the parts of a before/after comparison go and how its divider moves and is read
 * out. The layout fits and centres the picture first, because divider, handle and chips are all
 * measured from the displayed width.
 */
#include "assist/GradeWipeLayout.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

std::string_view rawValue(GradeViewMode mode) {
    switch (mode) {
        case GradeViewMode::before: return "Before";
        case GradeViewMode::split: return "Split";
        case GradeViewMode::after: return "After";
    }
    return "Split";
}

std::optional<GradeViewMode> gradeViewModeFromRaw(std::string_view raw) {
    for (GradeViewMode mode : kAllGradeViewModes)
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

GradeWipeLayout GradeWipeLayout::make(pixel::Size available, pixel::Size pixelSize, bool hasAfter,
                                      GradeViewMode mode, double position) {
    GradeWipeLayout layout;
    double scale = 0;
    if (pixelSize.width > 0 && pixelSize.height > 0)
        scale = std::min(available.width / pixelSize.width, available.height / pixelSize.height);
    // An empty picture or view gives scale 0, and so an empty rectangle at the view's centre.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 0;
    const double dw = pixelSize.width * scale, dh = pixelSize.height * scale;
    layout.picture = {(available.width - dw) / 2, (available.height - dh) / 2, dw, dh};
    layout.splitActive = mode == GradeViewMode::split && hasAfter;
    layout.showsAfterBase = hasAfter && mode != GradeViewMode::before;
    if (layout.splitActive) {
        layout.dividerX = position * dw - kDividerWidth / 2;
        // Keeps the whole handle on the picture: at a width of 400 it runs from 1 to 367, not −16
        // to 384. Below 34 points the outer max wins and it stays at 1.
        layout.handleX = std::max(1.0, std::min(position * dw - kHandleSize / 2, dw - kHandleSize - 1));
        layout.beforeChip = position * dw > 90;
        layout.afterChip = dw * (1 - position) > 66;
    }
    return layout;
}

double wipePositionForDrag(double x, double displayWidth) {
    if (!(displayWidth > 0)) return 0;
    const double position = x / displayWidth;
    // The comparison fails for NaN too, which lands on 0.
    return position >= 0 ? std::min(position, 1.0) : 0.0;
}

double wipePositionStepped(double position, bool increment) {
    return std::clamp(position + (increment ? 0.1 : -0.1), 0.0, 1.0);
}

std::string wipeAccessibilityLabel(bool splitActive, GradeViewMode mode, bool hasAfter) {
    if (splitActive) return "Before and after divider";
    if (mode == GradeViewMode::after && hasAfter) return "After preview";
    return "Before preview";
}

std::string wipeAccessibilityValue(bool splitActive, double position) {
    if (!splitActive) return {};
    // The cast drops the fraction, so 0.555 reads "55 percent".
    return std::to_string(int(position * 100)) + " percent";
}

}  // namespace kelmo
