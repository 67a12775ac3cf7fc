#pragma once
// The patch the Denoise sheet's 100 % detail shows: where it sits on the picture, how
// many picture pixels it covers, and the three amounts it is rendered with. A plain
// value compared field by field (a NaN never compares equal), so a rendered pair
// belongs to exactly one patch.
#include "platform/pixel/Geometry.h"

namespace kelmo {

// The detail view's size in points; the patch covers this times the display scale.
inline constexpr double kDetailWidth = 472;
inline constexpr double kDetailHeight = 346;

struct DetailPatch {
    double centerX = 0.5, centerY = 0.5;  // fractions of the picture, origin top left
    double width = kDetailWidth, height = kDetailHeight;  // picture pixels, whole numbers
    double reduction = 0, retainedDetail = 50, temporalAmount = 0;

    friend bool operator==(const DetailPatch&, const DetailPatch&) = default;

    // The patch size for a display scale: the detail view's points times the scale,
    // each rounded to the nearest whole number, halves away from zero.
    static pixel::Size sizeFor(double displayScale);

    // The patch in the pixels of a W × H picture, origin at its bottom-left corner: at
    // most the picture's size, centred on the centre (y flipped) and kept inside; a
    // negative or NaN origin becomes 0, any other is rounded, halves away from zero.
    pixel::Rect rect(double W, double H) const;
    // The patch covers the whole W × H picture.
    bool coversWhole(double W, double H) const { return width >= W && height >= H; }
};

}  // namespace kelmo
