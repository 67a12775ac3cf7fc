#pragma once
// Image and movie sizing shared by loading, previews, thumbnails, analysis and the
// movie writers. Never fails.
#include "platform/pixel/Image.h"

#include <optional>

namespace kelmo::Engine {

struct PixelSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// The uniform scale that brings the longer side of width × height to at most
// `length`: min(length / long edge, 1), and 1 when that quotient is not a number.
// Never enlarges.
double fitLongEdgeScale(double width, double height, double length);

// The whole-pixel size fitLongEdge gives a picture of this size: unchanged when the
// scale is 1, else the scaled width and height rounded down.
PixelSize fitLongEdgeSize(double width, double height, double length);

// The picture scaled down (high-quality downsampling) so that its longer side is at
// most `length`, then cropped to the whole pixels from the origin,
// fitLongEdgeSize's width × height. Returns the picture itself when the scale is 1.
pixel::Image fitLongEdge(const pixel::Image& image, double length);

// Movies never exceed this long edge in the shareable H.264 ("Share MP4") format.
inline constexpr int kShareMovieLongEdge = 1920;

// The even output size of a movie: the requested long edge (none: the source size,
// or 1,920 for Share MP4, which is also capped there), made even, never enlarging,
// each side even and at least 2. (0, 0) for a source without a usable size.
PixelSize movieSize(std::optional<int> requestedLongEdge, bool shareMP4, double width, double height);

}  // namespace kelmo::Engine
