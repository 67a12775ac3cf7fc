#pragma once
// Decoded clip pictures as pixel-engine images: the values are already linear
// working-space light, so the image reads them as they are, and it remembers the
// clip's own colour space, which steps that need the clip's code values (a camera
// conversion, a cube applied in the source space) encode back into.
#include "platform/media/ColorTags.h"
#include "platform/media/FloatRGBABuffer.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/Image.h"

#include <memory>
#include <optional>

namespace kelmo {

// The colour space of a clip with these tags (unspecified values resolved as the
// conversion resolves them for a `width` × `height` picture): Rec. 709, Rec. 2020,
// sRGB or Display P3 where the tags name one of them, else a space of the tagged
// primaries and curve. None for curves the pixel engine has no form for (PQ, HLG,
// SMPTE 240M, ST 428) and for XYZ-coded pictures; callers then use Rec. 709.
std::optional<pixel::ColorSpace> mediaColorSpace(const ColorTags& tags);

// Shares the picture (no copy); the picture must not change afterwards.
pixel::Image pictureImage(std::shared_ptr<const FloatRGBABuffer> picture);

}  // namespace kelmo
