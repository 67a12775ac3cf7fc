#include "timeline/player/TimelineLayerStream.h"

#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "platform/media/MediaImage.h"
#include "timeline/player/LayerSamples.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

std::string nameOf(const Frame& file) { return file.url.lastPathComponent(); }

// The conversion of a layer's pictures: upright, and within `edge` at even sides when
// the clip is larger (the reduction applies to the unturned size).
ConversionOptions layerConversion(const MediaTrack& track, int edge) {
    ConversionOptions options;
    options.orientation = track.preferredTransform;
    const MediaSize natural = track.naturalSize;
    if (edge < std::max(natural.width, natural.height)) {
        const MediaSize size = evenSizeWithin(natural, edge);
        options.width = int(size.width);
        options.height = int(size.height);
    }
    return options;
}

}  // namespace

std::unique_ptr<TimelineLayerStream> TimelineLayerStream::open(const Frame& file, int edge, double time,
                                                               const CancellationToken& cancel) {
    MediaReadOptions options;
    options.cancellation = cancel;
    MediaAsset asset = MediaAsset::open(file.url, options);
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track || !file.trim) throw Problem("Cannot open the video layer " + nameOf(file) + ".");
    throwIfCancelled(cancel);
    return std::unique_ptr<TimelineLayerStream>(new TimelineLayerStream(file, edge, time, asset, *track, cancel));
}

TimelineLayerStream::TimelineLayerStream(Frame file, int edge, double time, MediaAsset asset, const MediaTrack& track,
                                         const CancellationToken& cancel)
    : file_(std::move(file)),
      edge_(edge),
      asset_(std::move(asset)),
      reader_(asset_, track, [&] {
          MediaReadOptions options;
          options.cancellation = cancel;
          return options;
      }()),
      conversion_(layerConversion(track, edge)),
      interval_(track.frameDurationSeconds()),
      lastTime_(time) {
    // One frame before the first requested time, so that a temporal grade has its neighbour.
    const double from = std::max(file_.trim->start, time - interval_);
    reader_.startReading(MediaTimeRange::fromSeconds(from, std::max(from, file_.trim->end)));
}

TimelineLayerStream::~TimelineLayerStream() = default;

pixel::Image TimelineLayerStream::picture(const DecodedFrame& frame) const {
    return pictureImage(std::make_shared<const FloatRGBABuffer>(convertFrame(frame, conversion_)));
}

pixel::Image TimelineLayerStream::read(double time, const Engine::CubeLibrary& library,
                                       const CancellationToken& cancel) {
    lastTime_ = time;
    reader_.setCancellation(cancel);
    const bool temporal = isTemporal(file_.grade);
    std::optional<DecodedFrame> pending;
    if (!exhausted_ && !(frameEnd_ > time + 1e-5)) {
        for (;;) {
            throwIfCancelled(cancel);
            std::optional<DecodedFrame> sample = reader_.nextFrame();
            if (!sample) {
                exhausted_ = true;
                break;
            }
            throwIfCancelled(cancel);
            ++decoded_;
            const double pts = sample->seconds();
            const MediaTime length = sample->duration();
            const double d = length.isNumeric() && length > MediaTime::zero() && std::isfinite(length.seconds())
                                 ? length.seconds()
                                 : interval_;
            frameEnd_ = pts + d;
            // The frame being skipped goes into the temporal window, which so holds the
            // frames just before the one shown.
            if (pending && temporal) history_.push(picture(*pending), true, pending->seconds(), interval_);
            pending = std::move(sample);
            if (frameEnd_ > time + 1e-5) break;
        }
    }
    if (pending) {
        const pixel::Image image = shrinkToEdge(picture(*pending), edge_);
        const double pts = pending->seconds();
        const LiveWindow::Pushed pushed = history_.push(image, temporal, pts, interval_);
        // Layers are small, but a stream develops every frame with one grade, and the
        // folded lattice is baked once per grade and cached: it pays at any size.
        frame_ = Engine::develop(pushed.frame, file_.grade, library, pushed.neighbours, image.colorSpace(), pts,
                                 Engine::Folding::always);
        ++graded_;
    }
    if (!frame_) throw Problem("No video at the selected point in " + nameOf(file_) + ".");
    return *frame_;
}

}  // namespace kelmo
