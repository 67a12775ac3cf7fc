// The editor's own slow work: probing clips, analysing sounds, the graded poster of a
// cut's edge and the movie export.
#include <algorithm>
#include <cmath>

#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/MediaAsset.h"
#include "platform/pixel/RenderContext.h"
#include "timeline/editor/TimelineEditorPorts.h"
#include "timeline/export/TimelineExporter.h"

namespace kelmo {

namespace {
// The frame shown at exactly `time` (no tolerance), within 1280 × 1280, developed
// with the clip's own grade and no neighbour frames.
pixel::Bitmap posterFrame(const TimelineMedia& media, double time, const SharedCubeLibrary& library,
                          const CancellationToken& token) {
    // Runs on a worker and opens the clip afresh on each call, so calls share no reader. The token
    // goes into the options first because both the asset and the picture reader are given them.
    MediaReadOptions options;
    options.cancellation = token;
    const MediaAsset asset = MediaAsset::open(media.frame.url, options);
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) throw Problem("No playable frames in " + media.frame.url.lastPathComponent() + ".");
    ClipPictureReader pictures(asset, *track, 1280, options);
    const ClipPicture picture = pictures.pictureAt(MediaTime::fromSeconds(time, 600000));
    // Stops a cancelled poster between reading the picture and developing it, so no grading is
    // spent on an answer nobody wants.
    throwIfCancelled(token);
    // Develop gets the second the reader reports for the picture; a NaN or infinite one falls back
    // to the requested time.
    const double at = std::isfinite(picture.seconds) ? picture.seconds : time;
    // Stands in when the shared library pointer is null, so develop can take a reference either
    // way.
    static const Engine::CubeLibrary none;
    const pixel::Image developed =
        Engine::develop(picture.image, media.frame.grade, library ? *library : none, {}, std::nullopt, at);
    const pixel::Rect extent = developed.extent();
    // A bitmap needs a finite, non-empty area, so any other extent becomes a Problem before
    // rendering.
    if (extent.isEmpty() || extent.isInfinite()) throw Problem("The poster could not be drawn.");
    return pixel::RenderContext::shared().render(developed, extent, pixel::PixelFormat::RGBA8,
                                                 pixel::ColorSpace::sRGB());
}
}  // namespace

TimelineEditorServices TimelineEditorServices::standard() {
    TimelineEditorServices services;
    services.probe = [](const Frame& frame, const CancellationToken& token) {
        return TimelineMedia::probe(frame, token);
    };
    services.analyze = [](const Url& url, const CancellationToken& token) { return AudioAnalysis::analyze(url, token); };
    // A plain function with no captured state, so several workers may call it at once.
    services.poster = posterFrame;
    services.exportMovie = [](const TimelineMovieOrder& order, const std::function<void(double)>& progress,
                              const CancellationToken& token) {
        TimelineExportRequest request;
        request.frames = order.frames;
        request.muted = order.muted;
        request.destination = order.destination;
        if (order.library) request.library = *order.library;
        // Clamped while still 64-bit, so the cast to int cannot overflow: -5 becomes 0, and
        // anything above kMaximumLongEdge becomes that limit. Without a long edge the request
        // keeps its default.
        if (order.longEdge) request.longEdge = int(std::clamp<std::int64_t>(*order.longEdge, 0, kMaximumLongEdge));
        request.mix = order.mix;
        request.plan = order.plan;
        TimelineExporter::exportMovie(request, progress, token);
    };
    return services;
}

}  // namespace kelmo
