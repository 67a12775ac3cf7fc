#include "viewer/ViewerGeometry.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

double viewerAxisOffset(double anchor, double length, double viewLength, double displayScale) {
    const double s = std::max(displayScale, 1.0);
    double offset;
    if (length <= viewLength) offset = (viewLength - length) / 2;
    else offset = std::clamp(viewLength / 2 - anchor * length, viewLength - length, 0.0);
    return std::round(offset * s) / s;
}

ViewerLayout viewerLayout(ViewerSize picture, ViewerSize view, double displayScale, const ViewerZoom& zoom,
                          bool playing) {
    ViewerLayout layout;
    picture = {std::max(picture.width, 1.0), std::max(picture.height, 1.0)};
    view = {std::max(view.width, 1.0), std::max(view.height, 1.0)};
    const double s = std::max(displayScale, 1.0);
    const double fit = s * std::min(view.width / picture.width, view.height / picture.height);
    const double requested = playing ? fit : zoom.scale.value_or(fit);
    const ViewerPoint anchor = playing ? ViewerPoint{0.5, 0.5} : zoom.anchor;
    const double scale = std::max(std::min(requested, std::max(2 * fit, 8.0)), std::min(1.0, fit));
    const double width = picture.width * scale / s, height = picture.height * scale / s;
    layout.view = {0, 0, view.width, view.height};
    layout.picture = picture;
    layout.displayScale = s;
    layout.fit = fit;
    layout.scale = scale;
    layout.rect = {viewerAxisOffset(anchor.x, width, view.width, s), viewerAxisOffset(anchor.y, height, view.height, s),
                   width, height};
    return layout;
}

}  // namespace kelmo
