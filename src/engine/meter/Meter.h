#pragma once
// The exposure and colour meter: an exposure key and the colour balance of a
// picture's neutral areas, read from an 80 × 80 rendering of it. Automatic balance,
// matching and the batch commands choose exposure, warmth and tint from it.
#include "platform/pixel/Image.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kelmo::Engine {

struct Meter {
    // Stops: 0.44 × log2(median luminance) + 0.56 × log2(78th-percentile luminance).
    double key = 0;
    // Median of log2(red / blue) over the neutral pixels; positive is warm.
    double warmth = 0;
    // Median of log2(√(red × blue) / green) over the neutral pixels; positive means
    // green is low (a magenta cast).
    double tint = 0;
    // More than 240 neutral pixels; an unreliable reading gives no colour balance.
    bool reliable = false;
    friend bool operator==(const Meter&, const Meter&) = default;
};

// The metering raster: 80 × 80 pixels of four floats (R, G, B, A), linear sRGB,
// row by row from the first (top) row.
inline constexpr int kMeterSide = 80;

// The element at index fraction × (count − 1), truncated toward zero, of a list
// sorted ascending; 0.15 for an empty list.
double sortedPercentile(std::span<const double> sorted, double fraction);

// Meters a raster of kMeterSide² RGBA pixels (16 bytes each). Pixels whose luminance
// is not finite are skipped; the centre of the frame counts double.
Meter meterRaster(std::span<const float> rgba);

// Meters a picture (normally developed or camera-converted, in the working space):
// scales it to 80 × 80 regardless of its aspect ratio, renders the square at the
// origin as linear sRGB floats through the shared render context (what the picture
// does not cover reads as black) and meters that raster. Renders on the calling
// thread's behalf; safe on any thread.
Meter meter(const pixel::Image& image);

}  // namespace kelmo::Engine
