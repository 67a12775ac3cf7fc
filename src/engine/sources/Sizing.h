#pragma once
// Image and movie sizing shared by loading, previews, thumbnails, analysis and the
// movie writers. Never fails.
#include "platform/pixel/Fit.h"

#include <optional>

namespace kelmo::Engine {

// Fitting to a long edge (see platform/pixel/Fit.h).
using PixelSize = pixel::Size;
using pixel::fitLongEdge;
using pixel::fitLongEdgeScale;
using pixel::fitLongEdgeSize;
using pixel::resizeImage;

// Movies never exceed this long edge in the shareable H.264 ("Share MP4") format.
inline constexpr int kShareMovieLongEdge = 1920;

// The even output size of a movie: the requested long edge (none: the source size,
// or 1,920 for Share MP4, which is also capped there), made even, never enlarging,
// each side even and at least 2. (0, 0) for a source without a usable size.
PixelSize movieSize(std::optional<int> requestedLongEdge, bool shareMP4, double width, double height);

}  // namespace kelmo::Engine
