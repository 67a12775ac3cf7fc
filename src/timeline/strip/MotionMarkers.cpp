/*
 * Clips the span to the layout's window, then walks the sorted keys once, turning source times
 * into positions from the drawn part's left edge.
 */
#include "timeline/strip/MotionMarkers.h"

#include <algorithm>

namespace kelmo {

MotionMarkers::Placement MotionMarkers::place(const std::vector<LayerKey>& keys, double start, double end,
                                              double timelineStart, const TimelineLayout& layout) {
    Placement placement;
    const double a = layout.xPosition(timelineStart);
    const double b = layout.xPosition(timelineStart + end - start);
    const double left = std::max(a, layout.window.start);
    const double right = std::min(layout.window.end, b);
    placement.shift = left - a;
    placement.width = std::max(right - left, 0.0);
    const double w = placement.width;
    const double sL = layout.time(left) - timelineStart + start;
    // The tiny slack keeps a key on an edge from being lost to rounding.
    const double sR = layout.time(right) - timelineStart + start + 1e-6;
    double lastX = -5;
    for (const LayerKey& key : keys) {
        if (key.time < start || key.time > end || key.time + 1e-6 < sL) continue;
        if (key.time > sR) break;
        double x = layout.xPosition(key.time - start + timelineStart) - left;
        // Below a width of 8 the right bound wins. At zero width x is -4, less than lastX + 3 =
        // -2, so nothing is placed.
        x = std::min(std::max(x, kHalfWidth), w - kHalfWidth);
        if (x < lastX + 3) continue;
        placement.xs.push_back(x);
        lastX = x;
    }
    return placement;
}

}  // namespace kelmo
