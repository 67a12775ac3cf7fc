/*
 * Decodes one stretch of a clip and turns its pictures into upright float images for grading. The
 * constructor fixes where reading starts and where the picture track ends; read then tracks how
 * far the pictures reach, which tells a normal end from a truncated file. Conversion draws on
 * recycled buffers, and the neighbour functions choose which surrounding pictures may feed
 * temporal denoise.
 */
#include "timeline/export/VideoStream.h"

#include "platform/core/Problem.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/MediaImage.h"

#include <cmath>

namespace kelmo::timeline_export {

VideoStream::VideoStream(const TimelineShot& shot, std::optional<MediaTime> end, const CancellationToken& cancel)
    : shot_(shot), cancel_(cancel) {
    MediaReadOptions options;
    options.cancellation = cancel;
    reader_ = std::make_unique<FrameReader>(*shot.asset, *shot.track, options);
    until_ = end ? *end : shot.range.end();
    pictureEnd_ = shot.track->endWithin(until_);
    // A cut that starts where the clip's picture has already ended (only its sound
    // runs on there) holds the last picture: reading starts a frame before its end.
    MediaTime from = shot.range.start;
    // If the picture ends at 5 s and the cut uses 6–8 s, reading starts one frame before 5 s,
    // clamped at zero, so there is a picture to hold.
    if (pictureEnd_ <= from) {
        const MediaTime before = pictureEnd_ - shot.frameDuration;
        from = before > MediaTime::zero() ? before : MediaTime::zero();
    }
    reached_ = from;
    reader_->startReading({from, until_ - from});
}

std::optional<Picture> VideoStream::read() {
    throwIfCancelled(cancel_);
    const std::string unreadable = "Couldn\u2019t read the selected frames from " + shot_.name() + ".";
    std::optional<DecodedFrame> frame;
    try {
        frame = reader_->nextFrame();
    } catch (const Problem&) {
        throwIfCancelled(cancel_);
        // A file damaged under the export: the frames are unreadable.
        throw Problem(unreadable);
    }
    if (!frame) {
        // One frame of slack is allowed. With a picture end at 10 s and 1/30 s frames, stopping at
        // 9.97 s is a normal end and stopping at 9 s is an error.
        if (reached_ + shot_.frameDuration < pictureEnd_) throw Problem(unreadable);
        return std::nullopt;
    }
    if (frame->empty()) throw Problem("A video frame has no pixels in " + shot_.name() + ".");
    const MediaTime lasts = frame->duration().isNumeric() && frame->duration() > MediaTime::zero()
                                ? frame->duration()
                                : shot_.frameDuration;
    // Only ever moves forward, so a picture that ends earlier than one before it cannot make the
    // stream look cut short.
    if (frame->time() + lasts > reached_) reached_ = frame->time() + lasts;
    return Picture{*frame, frame->time(), frame->duration()};
}

// The buffer may still hold an earlier picture's pixels, so the caller must fill it. When all
// eight kept buffers are in use, the new one is not added to the list and is freed with its last
// user.
std::shared_ptr<FloatRGBABuffer> PictureBuffers::take() {
    // Held by this list alone: no picture recipe (and no render in flight) reads it.
    for (const auto& buffer : buffers_)
        if (buffer.use_count() == 1) return buffer;
    auto buffer = std::make_shared<FloatRGBABuffer>();
    if (buffers_.size() < kKept) buffers_.push_back(buffer);
    return buffer;
}

pixel::Image uprightImage(const Picture& picture, const TimelineShot& shot, PictureBuffers& buffers) {
    ConversionOptions conversion;
    // The size is the track's natural one, before the transform, not shot.size, which is measured
    // after it.
    conversion.width = int(std::lround(shot.track->naturalSize.width));
    conversion.height = int(std::lround(shot.track->naturalSize.height));
    if (!shot.transform.isIdentity()) conversion.orientation = shot.transform;
    std::shared_ptr<FloatRGBABuffer> buffer = buffers.take();
    convertFrame(picture.frame, *buffer, conversion);
    return pictureImage(std::move(buffer));
}

// At 1/30 s a frame the limit is 0.055 s: the adjacent picture at 0.033 s qualifies, one two
// frames away at 0.067 s does not. The range test keeps out pictures from outside the cut.
bool isNeighbour(const Picture& candidate, const Picture& center, const TimelineShot& shot) {
    if (!shot.range.contains(candidate.pts)) return false;
    const double distance = std::abs((candidate.pts - center.pts).seconds());
    return distance > 1e-5 && distance <= kNeighbourFrames * shot.frameDuration.seconds();
}

bool wantsTemporal(const Frame& frame) { return frame.grade.temporalAmount && *frame.grade.temporalAmount > 0; }

// Without temporal denoise nothing is converted. With it, one output frame can take two more
// buffers besides the centre's.
std::vector<pixel::Image> neighbourImages(const std::optional<Picture>& previous, const Picture& center,
                                          const std::optional<Picture>& next, const TimelineShot& shot,
                                          PictureBuffers& buffers) {
    std::vector<pixel::Image> images;
    if (!wantsTemporal(shot.frame)) return images;
    if (previous && isNeighbour(*previous, center, shot)) images.push_back(uprightImage(*previous, shot, buffers));
    if (next && isNeighbour(*next, center, shot)) images.push_back(uprightImage(*next, shot, buffers));
    return images;
}

}  // namespace kelmo::timeline_export
