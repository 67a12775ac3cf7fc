#pragma once
// The zoom controls' arithmetic: stepping out and in through fixed scales, the
// fit / actual-pixels toggle, the context menu's percentages and the label. Every
// action measures from the centre of the layout's bounds.
#include <array>
#include <string>

#include "viewer/ViewerGeometry.h"

namespace kelmo::ViewerZoomSteps {

inline constexpr std::array<double, 11> kSteps = {0.125, 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4, 6, 8};
inline constexpr std::array<int, 5> kMenuPercents = {50, 100, 200, 400, 800};

ViewerZoom zoomOut(const ViewerLayout& layout);
ViewerZoom zoomIn(const ViewerLayout& layout);
// Fit → actual pixels about the view's centre; anything else → fit.
ViewerZoom toggle(const ViewerLayout& layout, const ViewerZoom& zoom);
// A context-menu entry: 100 is the toggle's actual-pixels branch, others zoom about the centre.
ViewerZoom percent(const ViewerLayout& layout, int p);

bool canZoomOut(const ViewerZoom& zoom);
bool canZoomIn(const ViewerLayout& layout);
bool isPercentEnabled(const ViewerLayout& layout, int p);

// "Fit" for the fit zoom, otherwise the rounded percentage and "%" ("150%").
std::string percentageText(const ViewerLayout& layout, const ViewerZoom& zoom);
// The whole-number percentage of the layout's scale (halves away from zero).
long long roundedPercent(const ViewerLayout& layout);

}  // namespace kelmo::ViewerZoomSteps
