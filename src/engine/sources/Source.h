#pragma once
// One decoded picture of a project item at a requested size: what the develop chain,
// the preview cache, the viewers and the exporters start from. A plain value.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/pixel/Geometry.h"
#include "platform/pixel/Image.h"
#include "platform/stills/StillInfo.h"

namespace kelmo {

struct Source {
    pixel::Image image;            // origin at (0, 0)
    pixel::Point size;             // (x: width, y: height) full-size width and height of the oriented picture
    double duration = 0;           // seconds; 0 for stills
    pixel::Affine transform;       // the clip's preferred transform; identity for stills
    double frameRate = 0;          // as the file reports it (may be 0); 0 for stills
    double time = 0;               // seconds of the poster frame; 0 for stills
    std::vector<pixel::Image> frames;  // neighbours for temporal denoise, previous first, at most two
    bool temporal = false;         // the grade asks for temporal denoise (never for stills)
    StillDates dates;              // the capture dates a still or RAW file records; none for clips

    // Bytes the picture and its neighbours take as half-float RGBA, as the preview
    // cache charges them.
    std::int64_t cacheCost() const {
        auto extent = image.extent();
        if (extent.isEmpty() || extent.isInfinite()) return 0;
        auto w = static_cast<std::int64_t>(std::ceil(extent.width));
        auto h = static_cast<std::int64_t>(std::ceil(extent.height));
        return w * h * 8 * static_cast<std::int64_t>(frames.size() + 1);
    }
};

}  // namespace kelmo
