/*
 * Supplies the graded pictures of a timeline's video layers for successive output times. advance()
 * opens a stream when a layer becomes active, drops it when the layer ends, and lets layerFrame()
 * move it to the wanted source time. Streams only read forward, so the times passed to advance()
 * must not go back. It also records which layers were drawn, and checkLayersSampled() uses that
 * record to refuse a timeline in which one was missed.
 */
#include "timeline/export/LayerStreams.h"

#include "engine/develop/Develop.h"
#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "records/FileKinds.h"
#include "timeline/export/TimelineExporter.h"
#include "timeline/player/LayerSamples.h"

#include <cmath>
#include <limits>

namespace kelmo::timeline_export {

// Rounds to the nearest tick, so a product that lands just below a whole tick is not cut down to
// the previous one.
std::int64_t ticksOf(double seconds) { return std::int64_t(std::round(seconds * MediaTime::kDefaultTimescale)); }

LayerStreams::LayerStreams(const TimelinePlan& plan, const CancellationToken& cancel) : plan_(plan), cancel_(cancel) {
    for (const VideoLayer& layer : plan_.canvas.layers) {
        if (layer.hidden) continue;
        bool placed = false;
        for (auto& group : groups_) {
            const VideoLayer& first = group.front();
            // Layers with the same source and the same timing need the same source frame at each
            // moment, so they share one stream, kept under the id of the group's first layer.
            // Their motion may differ, as it plays no part in decoding.
            if (first.source == layer.source && first.offset == layer.offset && first.start == layer.start &&
                first.end == layer.end) {
                group.push_back(layer);
                placed = true;
                break;
            }
        }
        if (!placed) groups_.push_back({layer});
    }
}

std::unique_ptr<VideoStream> LayerStreams::open(const VideoLayer& layer) {
    const std::string name = layer.source.lastPathComponent();
    const auto found = plan_.frames.find(layer.source);
    if (found == plan_.frames.end() || found->second.url != layer.source || !isSafeLocalFileURL(found->second.url))
        throw Problem(TimelineExporter::kLayerMissingMessage);
    // The trim is changed on a copy, so the plan's own frame keeps its range for other uses of the
    // same source.
    Frame frame = found->second;
    frame.trim = ClipRange{layer.start, layer.end};
    if (!isClipFile(layer.source.path())) throw Problem("Select a video range for " + name + ".");
    checkGradeNeeds(frame, *library_);
    const TimelineShot shot = openShot(assets_, frame, true, layer.start, layer.end,
                                       MediaTime(ticksOf(layer.offset), MediaTime::kDefaultTimescale), cancel_);
    return std::make_unique<VideoStream>(shot, std::nullopt, cancel_);
}

std::unordered_map<Uuid, pixel::Image> LayerStreams::advance(const Engine::CubeLibrary& library, double t) {
    // open() reads the library through this pointer, so it has to be set before the first stream
    // is opened.
    library_ = &library;
    for (const auto& group : groups_) {
        const VideoLayer& first = group.front();
        if (!isLayerActive(first, t)) {
            // Erasing the entry destroys the stream once its layer is over, so only active layers
            // hold one.
            active_.erase(first.id);
            continue;
        }
        throwIfCancelled(cancel_);
        if (!active_.count(first.id)) active_.emplace(first.id, open(first));
    }
    std::unordered_map<Uuid, pixel::Image> pictures;
    for (const auto& group : groups_) {
        const auto stream = active_.find(group.front().id);
        if (stream == active_.end()) continue;
        const MediaTime time(ticksOf(layerSourceTime(group.front(), t)), MediaTime::kDefaultTimescale);
        for (const VideoLayer& layer : group) {
            pictures[layer.id] = layerFrame(*stream->second, time, library, group.size() == 1);
            sampled_.insert(layer.id);
        }
    }
    return pictures;
}

// Layers that start at or after the end are ignored. At 30 frames a second the output times lie
// about 0.033 s apart, so a layer lasting 0.02 s can fall between two of them and never be drawn.
void LayerStreams::checkLayersSampled(double end) const {
    for (const VideoLayer& layer : plan_.canvas.layers)
        if (!layer.hidden && end > layer.offset && !sampled_.count(layer.id))
            throw Problem("The layer \u201c" + layer.source.lastPathComponent() +
                          "\u201d falls between output frames. Lengthen it or move it earlier.");
}

pixel::Image layerFrame(VideoStream& stream, const MediaTime& time, const Engine::CubeLibrary& library, bool reuse) {
    const TimelineShot& shot = stream.shot();
    const bool temporal = wantsTemporal(shot.frame);
    if (!stream.center) {
        stream.center = stream.read();
        if (stream.center) stream.next = stream.read();
    }
    // Moves on until the centre is the last frame that starts at or before the wanted time. With
    // frames at 0, 0.04 and 0.08, a time of 0.05 makes 0.04 the centre and leaves 0.08 as next.
    // The tolerance keeps a tiny rounding difference from holding back a frame that is due.
    while (stream.next && stream.next->pts <= time + kWindowTolerance) {
        if (temporal) stream.previous = stream.center;
        stream.center = std::move(stream.next);
        // The graded picture belongs to the old centre, so it is dropped whenever the centre
        // moves.
        stream.graded.reset();
        stream.next = stream.read();
    }
    // Before its first frame a layer shows that frame, as a cut does: a clip's video
    // often starts a little after zero (a phone's first frame at 0.017 s).
    if (!stream.center) throw Problem("No video at the requested layer time in " + shot.name() + ".");
    // With no frame after it, the last one is held for its own duration, or for the shot's frame
    // duration if it has none. A last frame at 2.00 s lasting 0.04 s serves times up to about 2.04
    // s; later ones are an error, not a frozen picture.
    if (!stream.next) {
        const MediaTime lasts = stream.center->duration.isNumeric() && stream.center->duration > MediaTime::zero()
                                    ? stream.center->duration
                                    : shot.frameDuration;
        if (time >= stream.center->pts + lasts + kWindowTolerance)
            throw Problem("The video layer ends before its out point in " + shot.name() + ".");
    }
    if (reuse && stream.graded) return *stream.graded;
    const pixel::Image upright = uprightImage(*stream.center, shot, stream.buffers);
    const std::vector<pixel::Image> neighbours = neighbourImages(stream.previous, *stream.center, stream.next, shot, stream.buffers);
    pixel::Image developed = Engine::develop(upright, shot.frame.grade, library, neighbours, upright.colorSpace(),
                                             stream.center->pts.seconds(), Engine::Folding::never);
    if (reuse) stream.graded = developed;
    return developed;
}

}  // namespace kelmo::timeline_export
