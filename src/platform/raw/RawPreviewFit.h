#pragma once
// A RAW preview made straight from LibRaw's processed picture: oriented, cut and
// fitted to a long edge into half floats in one pass over the 16-bit linear samples,
// instead of copying them out through the tone curve, decoding the curve again and
// resampling the copy.
#include "platform/pixel/Bitmap.h"
#include "platform/raw/RawSession.h"

namespace kelmo {

// `picture` turned upright by its orientation code, less `border` pixels on every
// side, then fitted to `longEdge` as pixel::fitLongEdge fits a picture (never
// enlarged; Lanczos-3, after a box reduction for large factors; the whole pixels from
// the origin) and rendered as half-float RGBA in extended linear sRGB with alpha 1:
// the bitmap that rasterising that fitted picture gives, up to float rounding. The
// work is spread over the shared thread pool. Empty when nothing is left after the
// border or the fitted size is empty.
pixel::Bitmap fittedHalfFloat(const RawLinearPicture& picture, int border, double longEdge);

}  // namespace kelmo
