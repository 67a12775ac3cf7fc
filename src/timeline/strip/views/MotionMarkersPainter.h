#pragma once
// Draws the keyframe diamonds that MotionMarkers::place gives: one path of diamonds,
// stroked in black at 70 % two points wide, then filled yellow.
#include <QPointF>

#include "timeline/strip/MotionMarkers.h"

class QPainter;

namespace kelmo {

// `origin` is where the drawn part's top-left corner goes (the span's left edge plus
// the placement's shift, and the markers' top).
void paintMotionMarkers(QPainter& painter, const MotionMarkers::Placement& placed, QPointF origin);

}  // namespace kelmo
