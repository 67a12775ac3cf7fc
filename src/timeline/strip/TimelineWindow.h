#pragma once
// The x range of the strip content worth drawing: the visible part widened to whole
// 128-point blocks and one block more on each side, so it changes only when
// scrolling crosses a block boundary.
#include <compare>

namespace kelmo {

struct StripRect {
    double x = 0, y = 0, width = 0, height = 0;
    double minX() const { return x; }
    double maxX() const { return x + width; }
    friend bool operator==(const StripRect&, const StripRect&) = default;
};

struct TimelineWindow {
    static constexpr double kBlock = 128;

    double start = 0;
    double end = 0;

    friend bool operator==(const TimelineWindow&, const TimelineWindow&) = default;

    // `visible` is the visible rectangle of the content, `viewportWidth` the view's
    // own width without its insets, `contentWidth` the width of all cells.
    static TimelineWindow covering(const StripRect& visible, double viewportWidth, double contentWidth);
};

}  // namespace kelmo
