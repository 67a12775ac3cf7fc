#pragma once
// The sailing boat of the welcome painting, in painting pixels (1672 × 941, origin at
// the top left). The painting generator draws the boat from these paths, and the
// animation's mask is drawn from the same ones, so the two always coincide: all of it
// lies inside x 1150 … 1310, y 468 … 668.
#include <QPainterPath>
#include <QRectF>

namespace kelmo {

struct BoatShape {
    QPainterPath hull;     // filled, nonzero winding
    QRectF mast;           // filled
    QPainterPath rigging;  // stroked once, kRiggingWidth wide
    QPainterPath sail;     // filled, nonzero winding
};
inline constexpr double kRiggingWidth = 0.95;

const BoatShape& boatShape();

// The region of the painting the mask covers, and the painting's own size.
inline constexpr QRectF kBoatRegion{1150, 468, 160, 200};
inline constexpr int kPaintingWidth = 1672, kPaintingHeight = 941;

}  // namespace kelmo
