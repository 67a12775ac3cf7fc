/*
 * Turns a clip, a time and a grade into a finished bitmap for the trim sheet. A request runs
 * through `frame`, which gets the clip's source from `generator`, grabs the picture, adds
 * neighbour frames if the grade calls for them, develops the lot and renders it. The source is
 * opened on the first request and reused after that. The mutex covers only the source pointer and
 * the reader's kind, not the grabbing, so requests have to come one at a time. The token is
 * checked between the costly steps.
 */
#include "viewer/TrimReader.h"

#include "engine/develop/Develop.h"
#include "engine/sources/ClipNeighbours.h"
#include "platform/core/Problem.h"
#include "platform/dispatch/QueueExecutor.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaErrors.h"
#include "platform/pixel/RenderContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelmo {

namespace {

// Reads the first video track of a clip opened through MediaAsset.
class ClipFrameSource final : public TrimFrameSource {
public:
    // The reader is built on the member `asset_`, not on the parameter, which has been moved from
    // by then. This relies on `asset_` being declared before `pictures_`.
    ClipFrameSource(MediaAsset asset, const MediaTrack& track, double longEdge, const MediaReadOptions& options)
        : asset_(std::move(asset)), pictures_(asset_, track, longEdge, options) {}

    TrimGrab grab(const MediaTime& time, const MediaTime& before, const MediaTime& after,
                  const CancellationToken& token) override {
        // The source outlives the request that opened it, so each grab brings its own token in
        // place of the earlier one.
        pictures_.setCancellation(token);
        ClipPicture picture = pictures_.pictureAt(time, before, after);
        return {std::move(picture.image), picture.seconds};
    }

private:
    MediaAsset asset_;
    ClipPictureReader pictures_;
};

}  // namespace

double trimFrameDuration(double frameRate) { return clipFrameDuration(frameRate); }

// For a usable rate of 25 the step is 0.04 s; a clip lasting only 0.02 s gives 0.02, so a step is
// never longer than the clip.
double trimFrameStep(double duration, double frameRate) { return std::min(trimFrameDuration(frameRate), duration); }

std::unique_ptr<TrimFrameSource> TrimReader::openClip(const Url& url, const TrimFrameKind& kind,
                                                      const CancellationToken& token) {
    MediaReadOptions options;
    options.cancellation = token;
    MediaAsset asset = MediaAsset::open(url, options);
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) throw Problem(MediaErrors::unreadable(asset.name()));
    // Copied out first, because `track` was obtained from `asset`, which is moved away in the next
    // statement.
    const MediaTrack chosen = *track;
    return std::make_unique<ClipFrameSource>(std::move(asset), chosen, kind.longEdge, options);
}

TrimReader::TrimReader(Opener open, std::shared_ptr<Executor> queue)
    : open_(open ? std::move(open) : Opener(&TrimReader::openClip)),
      queue_(queue ? std::move(queue) : QueueExecutor::serial("Kelmo.trim")) {}

TrimReader::~TrimReader() = default;

// Empty until the first request. The kind is stored before the clip is opened, so a value here
// does not prove that the opening succeeded.
std::optional<bool> TrimReader::openedForThumbnails() const {
    std::lock_guard lock(mutex_);
    return thumbnail_;
}

// The lock is held while the clip opens, so a second caller waits instead of opening it twice.
// `url` matters only until an opening succeeds; later calls get the same source, and the reference
// stays valid for the reader's life because `generator_` is not replaced.
TrimFrameSource& TrimReader::generator(const Url& url, bool thumbnail, const CancellationToken& token) {
    std::lock_guard lock(mutex_);
    // The first request fixes the kind; a clip that could not be opened is tried again
    // on the next request, under that same kind.
    if (!thumbnail_) thumbnail_ = thumbnail;
    if (!generator_) generator_ = open_(url, *thumbnail_ ? kTrimThumbnail : kTrimPreview, token);
    return *generator_;
}

pixel::Bitmap TrimReader::frame(const GradeSnapshot& snapshot, bool thumbnail, const Source& source,
                                const std::optional<ClipRange>& trim, double time, const CancellationToken& token,
                                TrimFrameReport* report) {
    throwIfCancelled(token);
    TrimFrameSource& clip = generator(snapshot.frame.url, thumbnail, token);
    // The tolerance follows the reader's fixed kind, not the argument; `generator` has just made
    // sure that the kind has a value.
    const double tolerance = *openedForThumbnails() ? kTrimThumbnail.toleranceSeconds : 0;
    const MediaTime window = MediaTime::fromSeconds(tolerance, kTrimRequestTimescale);
    TrimGrab grabbed = clip.grab(MediaTime::fromSeconds(time, kTrimRequestTimescale), window, window, token);
    throwIfCancelled(token);
    // With a tolerance the frame may lie beside the asked time: asked for 5.0 s, a thumbnail may
    // show 4.8 s and is then developed at 4.8. The asked time serves only when the real one is
    // unknown.
    const double t = std::isfinite(grabbed.seconds) ? grabbed.seconds : time;

    std::vector<pixel::Image> neighbours;
    const Grade& grade = snapshot.frame.grade;
    if (!thumbnail && grade.temporalAmount && *grade.temporalAmount > 0) {
        const double lo = trim ? trim->start : 0, hi = trim ? trim->end : source.duration;
        // Neighbours are looked for around `t`, the frame really read, and inside the kept range.
        const std::vector<NeighbourFrame> near =
            readNeighbours(t, source.frameRate, lo, hi, token, [&](double seconds) {
                // Zero tolerance asks for exactly that frame. The finer timescale helps here: a
                // frame of 1001/24000 s is 2502.5 ticks at 60,000 but a whole 25,025 at 600,000.
                TrimGrab grab = clip.grab(MediaTime::fromSeconds(seconds, kTrimNeighbourTimescale),
                                          MediaTime::zero(), MediaTime::zero(), token);
                return NeighbourFrame{std::move(grab.image), grab.seconds};
            });
        for (const NeighbourFrame& n : near) {
            neighbours.push_back(n.image);
            if (report) report->neighbours.push_back(n.seconds);
        }
    }

    if (report) report->frameTime = t;
    const pixel::Image developed =
        Engine::develop(grabbed.image, grade, snapshot.library, neighbours, std::nullopt, t);
    const pixel::Rect extent = developed.extent();
    // A picture without a finite, non-empty extent has no bitmap size to render into.
    if (extent.isEmpty() || extent.isInfinite()) throw Problem(kCannotPreview);
    try {
        return pixel::RenderContext::shared().render(developed, extent, pixel::PixelFormat::RGBA8,
                                                     pixel::ColorSpace::sRGB());
    } catch (const Cancelled&) {
        // Kept apart from the catch-all below, since callers drop a cancelled request silently but
        // show a failed one.
        throw;
    } catch (...) {
        throw Problem(kCannotPreview);
    }
}

}  // namespace kelmo
