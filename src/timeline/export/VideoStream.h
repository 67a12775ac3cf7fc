#pragma once
// One decoder over one clip of the timeline export: a run of contiguous V1 cuts of
// one file, or one group of video layers. It hands out the decoded pictures one
// after another; the window state (the previous, centre and next pictures, and the
// centre graded) is used by layer streams, and `pendingCut` keeps the picture read
// past the end of one V1 cut for the next cut of the same run.
#include "platform/dispatch/Cancellation.h"
#include "platform/media/DecodedFrame.h"
#include "platform/media/FloatRGBABuffer.h"
#include "platform/media/FrameReader.h"
#include "platform/pixel/Image.h"
#include "timeline/export/TimelineShot.h"

#include <memory>
#include <optional>
#include <vector>

namespace kelmo::timeline_export {

// The window tolerance: 6 ticks of 600,000 a second (1e-5 s).
inline const MediaTime kWindowTolerance{6, MediaTime::kDefaultTimescale};
// A neighbour for temporal denoise lies at most this many frames from the centre.
inline constexpr double kNeighbourFrames = 1.65;

struct Picture {
    DecodedFrame frame;
    MediaTime pts;
    MediaTime duration;  // as the sample states it; may be invalid
};

// The float buffers decoded pictures are converted into, each reused once no picture
// recipe refers to it any more (a render in flight still may), so that a long export
// does not map fresh memory for every frame.
class PictureBuffers {
public:
    static constexpr std::size_t kKept = 8;
    std::shared_ptr<FloatRGBABuffer> take();

private:
    std::vector<std::shared_ptr<FloatRGBABuffer>> buffers_;
};

class VideoStream {
public:
    // Reads `shot`'s source from the start of its range to `end` (the end of the
    // range when none). Throws the reader's Problem or Cancelled.
    VideoStream(const TimelineShot& shot, std::optional<MediaTime> end, const CancellationToken& cancel);

    const TimelineShot& shot() const { return shot_; }

    // The next picture, or none once every picture of the range was read. A reader
    // that breaks off, or that ends more than a frame before the end of its range or
    // of the track's picture, whichever comes first (a file cut short: the decoder
    // stops at its last whole sample), gives "Couldn’t read the selected frames from
    // …". A picture that ends before the clip's sound is whole; the frame loop holds
    // its last picture to the cut's end.
    std::optional<Picture> read();

    // Window state (layer streams) and the picture parked for the next cut (V1).
    std::optional<Picture> previous, center, next, pendingCut;
    std::optional<pixel::Image> graded;
    PictureBuffers buffers;

private:
    TimelineShot shot_;
    CancellationToken cancel_;
    std::unique_ptr<FrameReader> reader_;
    MediaTime until_;       // the end of the range read
    MediaTime pictureEnd_;  // the earlier of that and the end of the track's picture
    MediaTime reached_;   // the end of the last picture read
};

// The picture the way it is shown: the track's transform applied, at the origin.
pixel::Image uprightImage(const Picture& picture, const TimelineShot& shot, PictureBuffers& buffers);

// Whether `candidate` may serve `center` as a temporal neighbour of `shot`: inside
// the shot's range, more than 1e-5 s and at most 1.65 frames away.
bool isNeighbour(const Picture& candidate, const Picture& center, const TimelineShot& shot);

// Whether the grade asks for temporal denoise.
bool wantsTemporal(const Frame& frame);

// The neighbours of the centre (previous, then next) as upright images.
std::vector<pixel::Image> neighbourImages(const std::optional<Picture>& previous, const Picture& center,
                                          const std::optional<Picture>& next, const TimelineShot& shot,
                                          PictureBuffers& buffers);

}  // namespace kelmo::timeline_export
