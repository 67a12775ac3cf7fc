#pragma once
// The welcome screen's layout from the window's content size, without a window: the
// scale of its type, the text column's margin, the top row's leading padding, the
// painting's rectangle (it always covers the window; of what does not fit, 73 % is
// cut on the left and 55 % at the top) and the headline's words.
#include <string>

#include "viewer/ViewerGeometry.h"

namespace kelmo {

struct WelcomeLayout {
    double scale = 1;       // min(W / 1260, H / 830), clamped to 0.78 … 1.36
    double margin = 0;      // min(0.066 × W, 150)
    double topLeading = 0;  // max(margin − 4, 88)
    ViewRect painting;    // 1672 k × 941 k points, k = max(W / 1672, H / 941)
    double titleSize = 0;   // the first line's size, 92 × scale
    double descriptionSize = 0;  // max(17 × scale, 16)
};

WelcomeLayout welcomeLayout(double width, double height);

struct WelcomeHeadline {
    std::string first, second;
};
// "Welcome" / "back." with a set open, else "Color grading" / "for Linux.".
WelcomeHeadline welcomeHeadline(bool hasContent);

}  // namespace kelmo
