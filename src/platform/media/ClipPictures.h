#pragma once
// The pictures of a clip's video track at chosen times, as working-space images of
// the pixel engine (see MediaImage.h): the one road from a clip to a picture.
//
//   ClipPictureReader pictures(asset, *asset.firstVideoTrack(), 1800);
//   ClipPicture poster = pictures.pictureAt(MediaTime::fromSeconds(2.5, 600));
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/pixel/Image.h"

namespace kelmo {

struct ClipPicture {
    // Float RGBA sharing the converted frame, straight alpha, labelled with the
    // clip's colour space where the pixel engine has a form for it.
    pixel::Image image;
    // The presentation time of the frame shown (not a number when it has none).
    double seconds = 0;
};

// The conversion a picture of `track` gets: the track's natural size fitted within
// longEdge × longEdge (0 or less: the natural size, never enlarged; each side
// rounded, at least 1), then turned by the track's preferred transform.
ConversionOptions pictureConversion(const MediaTrack& track, double longEdge);

class ClipPictureReader {
public:
    // Pictures of `track` (a video track of `asset`) converted by
    // pictureConversion(track, longEdge). Throws as FrameReader does.
    ClipPictureReader(const MediaAsset& asset, const MediaTrack& track, double longEdge,
                      const MediaReadOptions& options = {});

    // The picture of the frame that FrameReader::frameAt gives for these times; throws
    // as it does. One reader is used by one thread at a time.
    ClipPicture pictureAt(const MediaTime& time, const MediaTime& toleranceBefore = MediaTime::zero(),
                          const MediaTime& toleranceAfter = MediaTime::zero());

    // The token that stops later reads (see FrameReader::setCancellation).
    void setCancellation(const CancellationToken& token) { reader_.setCancellation(token); }
    // Stops the read in progress and every later one (any thread).
    void cancel() { reader_.cancel(); }

private:
    FrameReader reader_;
    ConversionOptions conversion_;
};

}  // namespace kelmo
