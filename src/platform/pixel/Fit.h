#pragma once
// Fitting a picture to a long edge: the one rule that previews, samples, thumbnails,
// analysis and still loading size pictures by. Never fails.
#include "platform/pixel/Image.h"

namespace kelmo::pixel {

// The uniform scale that brings the longer side of width × height to at most
// `length`: min(length / long edge, 1), and 1 when that quotient is not a number.
// Never enlarges.
double fitLongEdgeScale(double width, double height, double length);

// The whole-pixel size fitLongEdge gives a picture of this size: unchanged when the
// scale is 1, else the scaled width and height rounded down.
Size fitLongEdgeSize(double width, double height, double length);

// The picture scaled down (high-quality downsampling) so that its longer side is at
// most `length`, then cropped to the whole pixels from the origin,
// fitLongEdgeSize's width × height. Returns the picture itself when the scale is 1.
Image fitLongEdge(const Image& image, double length);

// The picture scaled so that its extent becomes exactly (0, 0, width, height): moved
// to the origin and scaled by width ÷ extent width and height ÷ extent height (the
// two may differ), from the picture clamped to its extent (edge pixels extended, so
// the borders do not darken) with high-quality downsampling, then cropped. Returns
// the picture itself when its extent already is that rectangle.
Image resizeImage(const Image& image, double width, double height);

}  // namespace kelmo::pixel
