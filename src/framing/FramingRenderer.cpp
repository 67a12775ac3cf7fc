/*
 * Renders a graded preview of a shot at a requested time. The picture already loaded with the shot
 * serves stills and times close enough to its own; other clip times go through the last frame
 * kept, or a new read of the clip. The mutex guards that kept frame and the read counter, but not
 * the clip reader, so renders must not overlap. The chosen picture, its neighbours and its actual
 * time are then developed together and drawn to 8-bit sRGB.
 */
#include "framing/FramingRenderer.h"

#include "engine/develop/Develop.h"
#include "engine/sources/ClipNeighbours.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/CancellablePause.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaErrors.h"
#include "platform/pixel/RenderContext.h"
#include "records/FileKinds.h"

#include <cmath>

namespace kelmo {

namespace {

// Reads exact frames of the clip's first video track, converted to at most 1,600
// pixels on the long side and turned upright.
class ClipFrames final : public FramingFrameSource {
public:
    ClipFrames(MediaAsset asset, const MediaTrack& track, const MediaReadOptions& options)
        : asset_(std::move(asset)), pictures_(asset_, track, FramingRenderer::kLongEdge, options) {}

    // The reader outlives the request that opened it, so each read installs its own token in place
    // of the previous one.
    ClipPicture frameAt(double seconds, const CancellationToken& token) override {
        pictures_.setCancellation(token);
        return pictures_.pictureAt(MediaTime::fromSeconds(seconds, FramingRenderer::kTimescale));
    }

private:
    // Must stay declared before pictures_: members are initialised in this order, and the reader
    // is built from asset_, not from the moved-from parameter.
    MediaAsset asset_;
    ClipPictureReader pictures_;
};

}  // namespace

std::unique_ptr<FramingFrameSource> FramingRenderer::openClip(const Url& url, const CancellationToken& token) {
    MediaReadOptions options;
    options.cancellation = token;
    MediaAsset asset = MediaAsset::open(url, options);
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) throw Problem(MediaErrors::unreadable(asset.name()));
    // Copied because the pointer was obtained from the asset, which is moved away on the next
    // line.
    const MediaTrack chosen = *track;
    return std::make_unique<ClipFrames>(std::move(asset), chosen, options);
}

FramingRenderer::FramingRenderer(Clock& clock, Opener open, std::shared_ptr<Executor> queue)
    : clock_(clock),
      open_(open ? std::move(open) : Opener(&FramingRenderer::openClip)),
      queue_(queue ? std::move(queue) : QueueExecutor::serial("Kelmo.framing")) {}

FramingRenderer::~FramingRenderer() = default;

// Hands out a copy, so the caller can use or move from it after the lock is released.
std::optional<FramingRenderer::Cached> FramingRenderer::cached() const {
    std::lock_guard lock(mutex_);
    return cached_;
}

int FramingRenderer::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

FramingFrameSource& FramingRenderer::generator(const Url& url, const CancellationToken& token) {
    // Only the rendering thread makes and uses the source; a clip that could not be
    // opened is tried again on the next read.
    if (!generator_) generator_ = open_(url, token);
    return *generator_;
}

FramingRenderer::Cached FramingRenderer::read(const FramingShot& shot, const Grade& grade, const Source& source,
                                              double time, const CancellationToken& token) {
    // Pausing before the clip is opened or read lets a request that is cancelled meanwhile, such
    // as one of many during a drag, end without touching the file.
    if (!pauseUnlessCancelled(clock_, kPause, token)) throw Cancelled{};
    FramingFrameSource& clip = generator(shot.frame.url, token);
    auto counted = [&](double seconds) {
        {
            // Held for the counter alone; decoding under this lock would make cached() and reads()
            // wait for the file.
            std::lock_guard lock(mutex_);
            ++reads_;
        }
        return clip.frameAt(seconds, token);
    };
    ClipPicture frame = counted(time);
    throwIfCancelled(token);

    Cached read;
    read.time = time;
    read.actual = std::isfinite(frame.seconds) ? frame.seconds : time;
    read.image = std::move(frame.image);
    if (grade.temporalAmount && *grade.temporalAmount > 0) {
        const double lo = shot.frame.trim ? shot.frame.trim->start : 0;
        const double hi = shot.frame.trim ? shot.frame.trim->end : source.duration;
        const std::vector<NeighbourFrame> near =
            readNeighbours(read.actual, source.frameRate, lo, hi, token, [&](double seconds) {
                ClipPicture picture = counted(seconds);
                return NeighbourFrame{std::move(picture.image), picture.seconds};
            });
        for (const NeighbourFrame& n : near) read.neighbors.push_back(n.image);
    }
    // Checked before storing, so a cancelled read leaves the previously kept frame in place.
    throwIfCancelled(token);
    std::lock_guard lock(mutex_);
    cached_ = read;
    return read;
}

FramingPreview FramingRenderer::render(const FramingShot& shot, const Grade& grade, const Source& source,
                                       double time, const CancellationToken& token) {
    throwIfCancelled(token);
    pixel::Image picture = shot.image;
    double actual = source.time;
    std::vector<pixel::Image> neighbours = source.frames;

    if (isClipFile(shot.frame.url.path()) && !(std::abs(actual - time) <= kSameTime)) {
        std::optional<Cached> hit = cached();
        // Matches on the time asked for, not the frame's own. If a request for 2.0 yields a frame
        // at 1.98, asking for 2.0 again still hits.
        if (!hit || hit->time != time) hit = read(shot, grade, source, time, token);
        picture = std::move(hit->image);
        actual = hit->actual;
        neighbours = std::move(hit->neighbors);
    }

    // Takes the time of the picture in hand rather than the requested one; the two can differ when
    // the loaded picture is reused or the reader reports another time.
    const pixel::Image developed = Engine::develop(picture, grade, shot.library ? *shot.library : Engine::CubeLibrary{}, neighbours, std::nullopt, actual);
    const pixel::Rect extent = developed.extent();
    if (extent.isEmpty() || extent.isInfinite()) throw Problem(kCannotPreview);
    try {
        return {pixel::RenderContext::shared().render(developed, extent, pixel::PixelFormat::RGBA8,
                                                      pixel::ColorSpace::sRGB()),
                actual};
    } catch (const Cancelled&) {
        // Passed on unchanged, since the catch-all below would turn a cancellation into a preview
        // error.
        throw;
    } catch (...) {
        throw Problem(kCannotPreview);
    }
}

}  // namespace kelmo
