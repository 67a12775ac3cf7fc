/*
 * Sizes the detail patch for a display scale and places it inside a picture.
 */
#include "inspector/DetailPatch.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

pixel::Size DetailPatch::sizeFor(double displayScale) {
    return {std::round(kDetailWidth * displayScale), std::round(kDetailHeight * displayScale)};
}

pixel::Rect DetailPatch::rect(double W, double H) const {
    const double w = std::min(width, W), h = std::min(height, H);
    auto origin = [](double value) { return value >= 0 ? std::round(value) : 0.0; };  // NaN fails the test
    // On a 4000 wide picture with a 472 wide patch, centre 1 gives 3764, held to 3528; centre 0
    // gives -236, which origin raises to 0.
    const double x = std::min(centerX * W - w / 2, W - w);
    const double y = std::min((1 - centerY) * H - h / 2, H - h);
    return {origin(x), origin(y), w, h};
}

}  // namespace kelmo
