/*
 * Computes the zoom that each zoom control stores, from the current layout and nothing else that
 * persists. Stepping walks kSteps, and results are either the fit zoom or a scale about the centre
 * of the bounds.
 */
#include "viewer/ViewerZoomSteps.h"

#include <algorithm>
#include <cmath>

namespace kelmo::ViewerZoomSteps {

namespace {

ViewPoint centre(const ViewerLayout& layout) { return {layout.bounds.midX(), layout.bounds.midY()}; }

ViewerZoom actualPixels(const ViewerLayout& layout) {
    const ViewPoint u = layout.unitPoint(centre(layout));
    return layout.clampedZoom(1, clamp01(u.x), clamp01(u.y));
}

}  // namespace

ViewerZoom zoomOut(const ViewerLayout& layout) {
    // The 0.001 margin keeps a scale resting on a step from finding that same step: at 1.0 the
    // bound is 0.999, so 0.75 is chosen.
    const double e = layout.scale - 0.001;
    const double* below = nullptr;
    for (const double& step : kSteps)
        if (step < e) below = &step;
    // With a fit scale of 0.6, stepping out from 0.75 finds 0.5, which is under the fit, so the
    // fit zoom is returned.
    if (!below || *below <= layout.fitScale + 0.001) return ViewerZoom::fit();
    return layout.zoom(*below, centre(layout));
}

ViewerZoom zoomIn(const ViewerLayout& layout) {
    const double f = layout.scale + 0.001;
    // Beyond the last step the current scale is kept as the target, so zooming in never asks for a
    // smaller one.
    double target = std::max(layout.scale, 8.0);
    if (f < 8) {
        for (double step : kSteps)
            if (step > f) {
                target = step;
                break;
            }
    }
    return layout.zoom(target, centre(layout));
}

ViewerZoom toggle(const ViewerLayout& layout, const ViewerZoom& zoom) {
    return zoom.isFit() ? actualPixels(layout) : ViewerZoom::fit();
}

ViewerZoom percent(const ViewerLayout& layout, int p) {
    if (p == 100) return actualPixels(layout);
    return layout.zoom(p / 100.0, centre(layout));
}

bool canZoomOut(const ViewerZoom& zoom) { return !zoom.isFit(); }
bool canZoomIn(const ViewerLayout& layout) { return layout.scale < 8; }
bool isPercentEnabled(const ViewerLayout& layout, int p) { return p == 100 || !(layout.fitScale > p / 100.0); }

long long roundedPercent(const ViewerLayout& layout) {
    return static_cast<long long>(roundHalfAway(layout.scale * 100));
}

std::string percentageText(const ViewerLayout& layout, const ViewerZoom& zoom) {
    if (zoom.isFit()) return "Fit";
    return std::to_string(roundedPercent(layout)) + "%";
}

}  // namespace kelmo::ViewerZoomSteps
