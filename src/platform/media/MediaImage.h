#pragma once
// Decoded clip pictures as pixel-engine images: the values are already linear
// working-space light, so the image reads them as they are, and it remembers the
// clip's own colour space, which steps that need the clip's code values (a camera
// conversion, a cube applied in the source space) encode back into.
#include "platform/media/ColorTags.h"
#include "platform/media/FloatRGBABuffer.h"
#include "platform/media/FrameConversion.h"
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

// The colour space a clip's pictures are labelled with: mediaColorSpace, or Rec. 709
// where it has none. It is what a camera conversion re-encodes a decoded frame into
// to get the clip's code values back.
pixel::ColorSpace clipColorSpace(const ColorTags& tags);

// The one wrapping of a converted frame, for posters, playback, analysis and export:
// shares the picture (no copy; it must not change afterwards) and labels it with
// clipColorSpace of the frame's tags.
pixel::Image pictureImage(std::shared_ptr<const FloatRGBABuffer> picture);

// The same for a picture converted with ConversionOptions::codeValues: its values are
// the clip's code values, decoded to working-space light as the picture is drawn, so
// a step that encodes them back (a camera conversion) cancels that decoding. Only
// for clips whose tags have a colour space (mediaColorSpace); none otherwise.
std::optional<pixel::Image> codedPictureImage(std::shared_ptr<const FloatRGBABuffer> picture);

// The same straight from a decoded frame, read as convertFrame with `options` (and
// ConversionOptions::codeValues) would convert it, its rows converted as they are
// drawn (FrameRows, FrameConversion.h) instead of into a whole picture first: for a
// frame drawn once. None where FrameRows has no fast path or the tags no colour space;
// callers then convert the frame and take codedPictureImage or pictureImage.
std::optional<pixel::Image> codedFrameImage(const DecodedFrame& frame, const ConversionOptions& options);

}  // namespace kelmo
