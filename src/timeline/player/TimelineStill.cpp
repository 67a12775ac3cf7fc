/*
 * Makes one exact picture of the timeline at a given second: it reads the source frame of the
 * shot, develops it with the cut's grade and, when a plan is set, composes the active layers over
 * the canvas before converting the result for display. Open readers and developed pictures are
 * kept between calls under a key that is empty for the shot itself and the layer's id for a layer.
 * These caches change without a lock, so renders must run one after another. Cancellation is
 * tested between the costly steps and leaves as an exception.
 */
#include "timeline/player/TimelineStill.h"

#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/MediaImage.h"
#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/RenderContext.h"
#include "timeline/player/LayerSamples.h"
#include "timeline/player/TimelineComposition.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace kelmo {

namespace {

struct Read {
    pixel::Image image;
    double seconds = 0;  // the frame's presentation time
};

// Returns the frame's own presentation time with the picture, since the frame found need not start
// at the time asked for.
Read readAt(FrameReader& reader, const MediaTrack& track, double time, double edge) {
    const DecodedFrame frame = reader.frameAt(MediaTime::fromSeconds(time));
    const ConversionOptions conversion = pictureConversion(track, edge);
    return {pictureImage(std::make_shared<const FloatRGBABuffer>(convertFrame(frame, conversion))), frame.seconds()};
}

}  // namespace

TimelineStill::TimelineStill() : strand_(QueueExecutor::urgentSerial("Kelmo.timeline.still")) {}

TimelineStill::~TimelineStill() = default;

// Finds the reader kept under the key, or opens one when there is none or the key now names
// another file. The reference holds until that entry is erased.
TimelineStill::Generator& TimelineStill::generator(const Key& key, const Frame& file,
                                                   const std::optional<MediaAsset>& asset,
                                                   const CancellationToken& cancel) {
    auto found = generators_.find(key);
    if (found != generators_.end() && found->second.url == file.url) {
        // The kept reader still carries the token of an earlier request, so it must take this
        // one's before it reads.
        found->second.reader->setCancellation(cancel);
        return found->second;
    }
    MediaReadOptions options;
    options.cancellation = cancel;
    MediaAsset opened = asset ? *asset : MediaAsset::open(file.url, options);
    const MediaTrack* track = opened.firstVideoTrack();
    if (!track) throw Problem("Cannot preview " + file.url.lastPathComponent() + ".");
    auto reader = std::make_unique<FrameReader>(opened, *track, options);
    // emplace leaves an existing key untouched, so the old reader has to go first. It goes only
    // after the new one has opened; a failure above keeps the old entry.
    generators_.erase(key);
    return generators_.emplace(key, Generator{file.url, opened, std::move(reader)}).first->second;
}

pixel::Image TimelineStill::image(const Key& key, const Frame& file, const std::optional<MediaAsset>& asset,
                                  std::optional<double> interval, const Engine::CubeLibrary& library, double time,
                                  double edge, bool scrubbing, bool bake, const CancellationToken& cancel) {
    throwIfCancelled(cancel);
    // A picture made at a larger edge also serves a smaller request, but the time must match
    // exactly and the whole clip record must be equal, so a changed grade or trim develops anew.
    if (const auto plate = plates_.find(key);
        plate != plates_.end() && plate->second.file == file && plate->second.time == time && plate->second.edge >= edge)
        return plate->second.image;

    Generator& source = generator(key, file, asset, cancel);
    const MediaTrack& track = source.reader->track();
    const Read centre = readAt(*source.reader, track, time, edge);
    ++reads_;
    throwIfCancelled(cancel);
    const double x = std::isfinite(centre.seconds) ? centre.seconds : time;

    std::vector<pixel::Image> neighbours;
    // Only a grade that looks across time needs the frames before and after. Scrubbing goes
    // without them to save up to two reads.
    if (!scrubbing && isTemporal(file.grade) && file.trim) {
        const double i = interval.value_or(track.frameDurationSeconds());
        const ClipRange trim = *file.trim;
        for (const double offset : {-i, i}) {
            throwIfCancelled(cancel);
            const double c = x + offset;
            // Neighbours stay inside the cut. With x = 2.0, 0.04 s frames and a trim of 2 to 5,
            // 1.96 is skipped and 2.04 is kept.
            if (!(c >= trim.start - 1e-5 && c < trim.end - 1e-5)) continue;
            try {
                // Aims 0.12 of a frame past the expected start, here 2.0448, so that a slightly
                // late timestamp does not yield the frame before.
                const Read near = readAt(*source.reader, track, std::max(0.0, std::min(c + 0.12 * i, trim.end - 1e-5)), edge);
                ++reads_;
                const double a = near.seconds;
                // Checks the frame really received: inside the trim, not the centre frame again,
                // and at most 1.65 intervals away. At 0.04 s that is 0.066 s, so a frame at 2.08
                // beside 2.0 is left out.
                if (trim.start <= a + 1e-5 && a < trim.end - 1e-5 && 1e-5 < std::abs(x - a) && std::abs(x - a) <= 1.65 * i)
                    neighbours.push_back(near.image);
            } catch (const Cancelled&) {
                // Without this the catch-all below would swallow the cancellation and the work
                // would go on.
                throw;
            } catch (...) {
                // A neighbour that cannot be read is left out.
            }
        }
    }
    // Step by step, as the export develops: the still must match the exported frame.
    const pixel::Image graded = Engine::develop(centre.image, file.grade, library, neighbours, centre.image.colorSpace(),
                                                x, Engine::Folding::never);
    if (!bake || scrubbing) return graded;
    std::optional<pixel::Image> baked;
    try {
        const pixel::Rect extent = graded.extent();
        // Only a finite, non-empty extent can be rendered to a bitmap; otherwise `baked` stays
        // empty and the throw below reports it.
        if (extent.width > 0 && extent.height > 0 && !extent.isInfinite()) {
            pixel::Bitmap bitmap = pixel::RenderContext::shared().render(
                graded, extent, pixel::PixelFormat::RGBAh, pixel::ColorSpace::extendedLinearSRGB());
            // The bitmap's image starts at the origin, so it is moved back to where the graded
            // picture lay.
            baked = pixel::Image::fromBitmap(bitmap, std::nullopt).translated(extent.x, extent.y);
        }
    } catch (...) {
    }
    if (!baked) throw Problem("Cannot preview " + file.url.lastPathComponent() + ".");
    plates_[key] = Plate{file, time, edge, *baked};
    return *baked;
}

pixel::Bitmap TimelineStill::render(const TimelineProgram::Shot& shot, std::size_t index,
                                    const Engine::CubeLibrary& library, bool scrubbing,
                                    const std::optional<TimelinePlan>& plan, double time,
                                    const CancellationToken& cancel) {
    // Keeps the time just inside the shot. For a shot from 2 to 5 with source start 10, time 5
    // becomes 4.99999 and reads source second 12.99999, not the first instant after the cut.
    const double tL = std::min(shot.end - 1e-5, time);
    const double local = std::clamp(tL - shot.start, 0.0, shot.end - shot.start);
    const double v1Time = shot.sourceStart + local;

    std::vector<const VideoLayer*> active;
    std::set<Uuid> ids;
    if (plan)
        for (const VideoLayer& layer : plan->canvas.layers)
            if (isLayerActive(layer, tL)) {
                active.push_back(&layer);
                ids.insert(layer.id);
            }
    // Closes the readers of layers that are no longer active; the shot's own reader has an empty
    // key and stays.
    std::erase_if(generators_, [&](const auto& entry) { return entry.first && !ids.count(*entry.first); });
    if (plan && !scrubbing) std::erase_if(plates_, [&](const auto& entry) { return entry.first && !ids.count(*entry.first); });
    else plates_.clear();

    const double edge = scrubbing ? kScrubEdge : kStillEdge;
    const pixel::Image v1 = image(std::nullopt, shot.file, shot.asset, shot.interval, library, v1Time, edge, scrubbing,
                                  plan.has_value(), cancel);
    pixel::Image picture = v1;
    if (plan) {
        const auto samples = planLayerSamples(*plan, int(edge), tL);
        std::unordered_map<Uuid, pixel::Image> layers;
        std::unordered_map<LayerSample, pixel::Image> shared;
        for (const VideoLayer* layer : active) {
            const std::optional<Frame> record = layerRecord(*plan, *layer);
            if (!record) throw Problem("Reconnect " + layer->source.lastPathComponent() + " to preview this layer.");
            const double w = layerSourceTime(*layer, tL);
            const LayerSample sample = layerSample(*record, *layer, tL);
            // The layer shows the very frame already developed for the shot, so that picture is
            // reused. For a temporal grade the trims must match as well, because the trim decides
            // which neighbours took part.
            if (record->url == shot.file.url && record->grade == shot.file.grade && std::abs(w - v1Time) < 1e-5 &&
                (!isTemporal(record->grade) || record->trim == shot.file.trim)) {
                layers[layer->id] = v1;
                continue;
            }
            // Layers with an equal sample share one read within this still.
            if (const auto found = shared.find(sample); found != shared.end()) {
                layers[layer->id] = found->second;
                continue;
            }
            const auto planned = samples.find(sample);
            const double layerEdge = planned == samples.end() ? edge : planned->second;
            // No opened asset or interval is passed, so the layer's file is opened by its URL and
            // the interval comes from its track.
            const pixel::Image read =
                image(layer->id, *record, std::nullopt, std::nullopt, library, w, layerEdge, scrubbing, true, cancel);
            layers[layer->id] = read;
            shared.emplace(sample, read);
        }
        throwIfCancelled(cancel);
        const pixel::Rect e = v1.extent();
        // The canvas size is worked out from the extent of the developed shot, so it has to follow
        // that step.
        const MediaSize size = canvasSize(*plan, int(edge), {e.width, e.height});
        if (!(size.width > 0 && size.height > 0)) throw Problem("Cannot preview " + shot.file.url.lastPathComponent() + ".");
        picture = composeCanvas(*plan, index, v1, v1Time, layers, tL, size);
    }
    std::optional<pixel::Bitmap> shown = renderDisplay(picture);
    if (!shown) throw Problem("Cannot preview " + shot.file.url.lastPathComponent() + ".");
    return std::move(*shown);
}

}  // namespace kelmo
