#include "engine/sources/SourceLoading.h"

#include "engine/sources/PreviewRaster.h"
#include "engine/sources/RawDevelop.h"
#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaImage.h"
#include "platform/pixel/Raster.h"
#include "platform/stills/StillFile.h"
#include "records/FileKinds.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

namespace kelmo::Engine {

namespace {

using pixel::ColorSpace;
using pixel::Image;

// ---- Stills -------------------------------------------------------------------------

Source stillSource(Image image, double width, double height, StillDates dates) {
    Source source;
    source.image = std::move(image);
    source.size = {width, height};
    source.dates = std::move(dates);
    return source;
}

Source loadStill(const Url& url, double longEdge, const CancellationToken& cancel) {
    // Through the safe local file check: regular files only, no link as the last
    // component, never blocking on a named pipe. The header's size is checked
    // before anything is allocated for the pixels.
    const StillFile file = StillFile::open(url);
    const double width = file.info().orientedWidth(), height = file.info().orientedHeight();
    if (longEdge == 0) return stillSource(file.deferredImage(), width, height, file.info().dates);
    throwIfCancelled(cancel);
    return stillSource(file.image(longEdge, cancel), width, height, file.info().dates);
}

// ---- RAW files ----------------------------------------------------------------------

Source loadRaw(const Url& url, double longEdge, const CancellationToken& cancel,
               const std::function<void()>& working) {
    if (!isSafeLocalFileURL(url)) throw Problem(openMessage(url));
    if (longEdge > 0) {
        // Fitted and rendered to half floats straight from LibRaw's linear result.
        RawPreview preview = developRawPreviewForSource(url, longEdge, cancel, working);
        Image image = Image::fromBitmap(preview.bitmap, ColorSpace::extendedLinearSRGB());
        return stillSource(std::move(image), preview.width, preview.height, preview.facts.dates);
    }
    RawDevelopment development = developRawForSource(url, longEdge, cancel, working);
    const auto owner = std::make_shared<const RawBitmap16>(std::move(development.bitmap));
    // Opaque, so straight alpha means the same as premultiplied: the codes decode
    // through the table while they are read instead of one power per sample.
    Image image = Image::fromBuffer(owner, owner->samples.data(), owner->width, owner->height,
                                    static_cast<std::ptrdiff_t>(owner->width) * 8, pixel::PixelFormat::RGBA16,
                                    ColorSpace::sRGB(), pixel::Alpha::straight);
    const pixel::Rect extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite()) throw Problem(openMessage(url));
    return stillSource(std::move(image), development.width, development.height, development.facts.dates);
}

// ---- Clips ----------------------------------------------------------------------------

constexpr double kEdge = 0.00001;  // seconds: the slack of every window comparison

// A clip's picture kept as half floats, with the clip's colour space it was labelled with.
Image keptPicture(const ClipPicture& picture, const Url& url) {
    std::optional<Image> raster = rasterizeHalfFloat(picture.image);
    if (!raster) throw Problem(openMessage(url));
    return raster->withColorSpace(picture.image.colorSpace());
}

Source readPoster(const Frame& frame, double longEdge, double position, const CancellationToken& cancel) {
    MediaReadOptions options;
    options.cancellation = cancel;
    const MediaAsset asset = MediaAsset::open(frame.url, options);
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) throw Problem(kMissingVideoTrackMessage);
    const double duration = asset.duration().seconds();
    const float fps = track->nominalFrameRate;
    if (!(std::isfinite(duration) && duration > 0)) throw Problem(kNoPlayableDurationMessage);
    throwIfCancelled(cancel);

    ClipPictureReader pictures(asset, *track, longEdge, options);
    const double t = posterTime(duration, fps, position);
    const MediaTime at = MediaTime::fromSeconds(t, 60000);
    ClipPicture poster;
    try {
        poster = pictures.pictureAt(at);
    } catch (const Problem&) {
        // Not the exact frame: any frame near the time will do.
        throwIfCancelled(cancel);
        poster = pictures.pictureAt(at, MediaTime::positiveInfinity(), MediaTime::positiveInfinity());
    }

    Source source;
    source.image = keptPicture(poster, frame.url);
    const MediaSize shown = track->displaySize();
    source.size = {shown.width, shown.height};
    source.time = std::isfinite(poster.seconds) ? poster.seconds : t;
    source.duration = duration;
    const TrackTransform& p = track->preferredTransform;
    source.transform = {p.a, p.b, p.c, p.d, p.tx, p.ty};
    source.frameRate = static_cast<double>(fps);
    source.temporal = frame.grade.temporalAmount && *frame.grade.temporalAmount > 0;
    if (!source.temporal) return source;

    // Neighbours for temporal denoise: the frames just before and after the poster,
    // exact, inside the trim (or the whole clip).
    const double k = fps > 0 ? 1.0 / static_cast<double>(fps) : 1.0 / 30.0;
    const double start = frame.trim ? frame.trim->start : 0.0;
    const double end = frame.trim ? frame.trim->end : duration;
    for (const double offset : {-k, k}) {
        throwIfCancelled(cancel);
        const double m = source.time + offset;
        if (!(start - kEdge <= m && m < end - kEdge)) continue;
        const double request = std::max(std::min(m + 0.12 * k, end - kEdge), 0.0);
        try {
            const ClipPicture neighbour = pictures.pictureAt(MediaTime::fromSeconds(request, 600000));
            const double s = neighbour.seconds;
            const double gap = std::abs(source.time - s);
            if (!(s + kEdge >= start && s < end - kEdge && kEdge < gap && gap <= 1.65 * k)) continue;
            source.frames.push_back(keptPicture(neighbour, frame.url));
        } catch (const Problem&) {
            // A neighbour that cannot be read only means less denoising.
        }
    }
    return source;
}

}  // namespace

// ---- Public operations ----------------------------------------------------------------

std::string openMessage(const Url& url) { return stillOpenMessage(url.lastPathComponent()); }

std::string posterTimeoutMessage(const Url& url) {
    return "Opening " + url.lastPathComponent() +
           " timed out. Check drive access and retry, or choose the clip again using Add.";
}

double posterTime(double duration, double frameRate, double position) {
    const double latest = std::max(duration - 0.5 / std::max(frameRate, 1.0), 0.0);
    return std::min(latest, position * duration);
}

void loadVideoPoster(const std::shared_ptr<PosterResult>& box, const Frame& frame, double longEdge,
                     double position) {
    try {
        box->result = readPoster(frame, longEdge, position, box->cancel);
    } catch (...) {
        box->result = std::current_exception();
    }
    box->ready.release();
}

Source posterWithTimeout(const Frame& frame, double longEdge, double position, const CancellationToken& cancel,
                         const PosterWait& wait) {
    auto box = std::make_shared<PosterResult>();
    // The caller's cancellation reaches the task too; the box's own token is how a
    // wait that gave up stops it.
    box->cancel = cancel.child();
    try {
        // A thread of its own, not the shared pool: a poster stalled on a slow drive
        // must not hold a worker that the pixel work of other loads needs.
        std::thread([box, frame, longEdge, position, task = wait.task] { task(box, frame, longEdge, position); })
            .detach();
    } catch (const std::system_error&) {
        throw Problem(openMessage(frame.url));
    }
    if (box->ready.try_acquire_for(wait.timeout)) {
        if (auto* source = std::get_if<Source>(&box->result)) return std::move(*source);
        if (auto* error = std::get_if<std::exception_ptr>(&box->result)) std::rethrow_exception(*error);
    }
    box->cancel.cancel();
    throw Problem(posterTimeoutMessage(frame.url));
}

ExportSource loadExportSource(const Frame& frame, const CancellationToken& cancel,
                              const std::function<void()>& working) {
    const std::string extension = lowercaseExtension(frame.url.lastPathComponent());
    if (clipExtensions().count(extension) || rawExtensions().count(extension))
        return {loadSource(frame, 0, kExportPosterPosition, cancel, working), [] {}, [](int, int) {}};
    throwIfCancelled(cancel);
    const StillFile file = StillFile::open(frame.url);
    StillStream stream = file.stream();
    return {stillSource(std::move(stream.image), file.info().orientedWidth(), file.info().orientedHeight(),
                        file.info().dates),
            std::move(stream.finish), std::move(stream.release)};
}

Source loadSource(const Frame& frame, double longEdge, double position, const CancellationToken& cancel,
                  const std::function<void()>& working) {
    const std::string extension = lowercaseExtension(frame.url.lastPathComponent());
    if (clipExtensions().count(extension)) return posterWithTimeout(frame, longEdge, position, cancel);
    throwIfCancelled(cancel);
    if (rawExtensions().count(extension)) return loadRaw(frame.url, longEdge, cancel, working);
    return loadStill(frame.url, longEdge, cancel);
}

}  // namespace kelmo::Engine
