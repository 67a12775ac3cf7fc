#pragma once
// What the source-loading tests look at loaded pictures with: a frame for a file, the
// pictures drawn as linear-light floats (from Pictures.h), and sRGB codes in linear
// light.
#include "records/Frame.h"
#include "support/Pictures.h"

#include <cmath>

namespace kelmo::test {

inline Frame frameOf(const Url& url) {
    Frame frame;
    frame.url = url;
    return frame;
}

// An sRGB code (0 to 1) in linear light.
inline double srgbToLinear(double code) {
    return code <= 0.04045 ? code / 12.92 : std::pow((code + 0.055) / 1.055, 2.4);
}

}  // namespace kelmo::test
