/*
 * Collects the diamonds into one path, then strokes and fills it in one pass each.
 */
#include "timeline/strip/views/MotionMarkersPainter.h"

#include <QPainter>
#include <QPainterPath>

#include "timeline/strip/views/StripColors.h"

namespace kelmo {

void paintMotionMarkers(QPainter& painter, const MotionMarkers::Placement& placed, QPointF origin) {
    if (placed.xs.empty()) return;
    QPainterPath path;
    for (double x : placed.xs) {
        const double cx = origin.x() + x, top = origin.y();
        // Each diamond is 8 points high around top + 5; with origin.y 20 it spans 21 to 29.
        path.moveTo(cx, top + 1);
        path.lineTo(cx + MotionMarkers::kHalfWidth, top + 5);
        path.lineTo(cx, top + 9);
        path.lineTo(cx - MotionMarkers::kHalfWidth, top + 5);
        path.closeSubpath();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(StripColors::withAlpha(Qt::black, 0.7), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    // Filling last covers the stroke's inner half, leaving a one-point dark rim.
    painter.fillPath(path, StripColors::keyYellow());
    painter.restore();
}

}  // namespace kelmo
