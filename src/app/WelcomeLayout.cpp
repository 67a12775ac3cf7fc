/*
 * Turns a window size into type sizes, margins and the painting's rectangle by plain arithmetic,
 * with no state kept.
 */
#include "app/WelcomeLayout.h"

#include <algorithm>

namespace kelmo {

WelcomeLayout welcomeLayout(double width, double height) {
    WelcomeLayout layout;
    layout.scale = std::clamp(std::min(width / 1260, height / 830), 0.78, 1.36);
    layout.margin = std::min(0.066 * width, 150.0);
    layout.topLeading = std::max(layout.margin - 4, 88.0);
    const double k = std::max(width / 1672, height / 941);
    const double w = 1672 * k, h = 941 * k;
    // The differences are zero or negative, so the offsets never leave a gap: at 1672 × 1000, w is
    // about 1776.8 and x about −76.5.
    layout.painting = {(width - w) * 0.73, (height - h) * 0.55, w, h};
    layout.titleSize = 92 * layout.scale;
    layout.descriptionSize = std::max(17 * layout.scale, 16.0);
    return layout;
}

WelcomeHeadline welcomeHeadline(bool hasContent) {
    if (hasContent) return {"Welcome", "back."};
    return {"Color grading", "for Linux."};
}

}  // namespace kelmo
