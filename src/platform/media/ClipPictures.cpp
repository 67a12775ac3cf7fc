/*
 * Turns the frame found for a requested time into an image for the pixel engine. The conversion is
 * worked out once from the track at construction, and each request then reads, converts and wraps
 * one frame with it.
 */
#include "platform/media/ClipPictures.h"

#include "platform/media/MediaImage.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace kelmo {

ConversionOptions pictureConversion(const MediaTrack& track, double longEdge) {
    ConversionOptions options;
    options.orientation = track.preferredTransform;
    const double w = track.naturalSize.width, h = track.naturalSize.height;
    // Written as a negation so that NaN fails too; the options then keep the orientation but leave
    // width and height at their defaults.
    if (!(w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h))) return options;
    // For 3840 × 2160 and a long edge of 1800 the scale is 0.46875, giving 1800 × 1013.
    const double scale = longEdge > 0 ? std::min(1.0, longEdge / std::max(w, h)) : 1.0;
    options.width = std::max(1, static_cast<int>(std::lround(w * scale)));
    options.height = std::max(1, static_cast<int>(std::lround(h * scale)));
    return options;
}

ClipPictureReader::ClipPictureReader(const MediaAsset& asset, const MediaTrack& track, double longEdge,
                                     const MediaReadOptions& options)
    : reader_(asset, track, options), conversion_(pictureConversion(track, longEdge)) {}

ClipPicture ClipPictureReader::pictureAt(const MediaTime& time, const MediaTime& toleranceBefore,
                                         const MediaTime& toleranceAfter) {
    const DecodedFrame frame = reader_.frameAt(time, toleranceBefore, toleranceAfter);
    ClipPicture picture;
    picture.image = pictureImage(std::make_shared<const FloatRGBABuffer>(convertFrame(frame, conversion_)));
    picture.seconds = frame.seconds();
    return picture;
}

}  // namespace kelmo
