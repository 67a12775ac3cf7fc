/*
 * Turns the scrolled rectangle into the block-aligned x range to draw, cut off at the cells' ends.
 */
#include "timeline/strip/TimelineWindow.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

TimelineWindow TimelineWindow::covering(const StripRect& visible, double viewportWidth, double contentWidth) {
    const double left = std::max(visible.minX() - 6, 0.0);
    const double w = visible.width > 0 ? visible.width : (viewportWidth >= 1 ? viewportWidth : 1);
    const double g = contentWidth - w >= 0 ? std::min(contentWidth - w, left) : 0;
    TimelineWindow window;
    // A 500-point view at x 300 in 2000 of content has g 294 and covers 128 to 1024.
    window.start = std::max(std::floor(g / kBlock) * kBlock - kBlock, 0.0);
    window.end = std::min(std::ceil((g + w) / kBlock) * kBlock + kBlock, contentWidth);
    return window;
}

}  // namespace kelmo
