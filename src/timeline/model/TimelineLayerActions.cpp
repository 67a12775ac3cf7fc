// The edits of the canvas's video layers: adding a picture-in-picture, and removing,
// duplicating, splitting, hiding, reordering and moving one layer.
#include <algorithm>
#include <cmath>

#include "platform/media/MediaTime.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
// A new layer: at most this scale, its right edge at 95 % of the width and its lower
// edge this far above the lower black bar.
constexpr double kInsetScale = 0.34;
constexpr double kInsetRight = 0.95;
constexpr double kInsetBottomMargin = 0.04;
// A new layer leaves this share of the picture between the bars.
constexpr double kInsetShareBetweenBars = 0.85;
}  // namespace

std::optional<Uuid> TimelineDraft::addVideoLayer(const Url& source, double playhead) {
    const TimelineMedia* m = mediaFor(source);
    if (!m || canvas.layers.size() >= TimelineCanvas::kMaximumLayers) return std::nullopt;
    VideoLayer layer;
    layer.source = source;
    layer.start = m->frame.trim ? m->frame.trim->start : 0;
    const double sourceEnd = m->frame.trim ? m->frame.trim->end : m->duration;
    layer.offset = (playhead >= 0 && playhead + m->frameDuration <= duration) ? playhead : 0;
    layer.end = std::min(duration + layer.start - layer.offset, sourceEnd);

    MediaSize reference{double(canvas.width), double(canvas.height)};
    if (!(canvas.width > 0 && canvas.height > 0)) {
        const TimelineMedia* first = cuts.empty() ? nullptr : mediaFor(cuts[0].source);
        reference = first ? first->size : m->size;
    }
    const MediaSize own = m->size;
    const double a = std::min(kInsetScale, kInsetShareBetweenBars * (1 - 2 * canvas.bars));
    const double k = std::min(reference.width / own.width, reference.height / own.height);
    const double w = k * a * own.width / reference.width;
    const double h = k * a * own.height / reference.height;
    layer.motion = ClipMotion{};
    layer.motion.pose = LayerPose{kInsetRight - w / 2, (1 - canvas.bars - kInsetBottomMargin) - h / 2, a, 0, 1};
    layer.hidden = false;

    TimelineCanvas next = canvas;
    next.layers.push_back(layer);
    if (!canvasFits(next)) return std::nullopt;
    pushUndo(playhead);
    canvas = std::move(next);
    return layer.id;
}

bool TimelineDraft::canSplitLayer(const VideoLayer& layer, double t) const {
    const TimelineMedia* m = mediaFor(layer.source);
    if (!m || layer.hidden) return false;
    // Compared on the media clock's ticks, so that a time a rounding error away from
    // the layer's edge counts as the edge.
    const auto ticks = [](double x) { return MediaTime::fromSeconds(x); };
    const MediaTime at = ticks(t);
    if (!at.isNumeric() || !(at >= ticks(layer.offset)) || !(at < ticks(layer.timelineEnd()))) return false;
    if (canvas.layers.size() > TimelineCanvas::kMaximumLayers - 1) return false;
    return m->frameDuration <= t - layer.offset + kFrameSlack && m->frameDuration <= layer.timelineEnd() - t + kFrameSlack;
}

std::optional<Uuid> TimelineDraft::applyLayer(LayerAction action, const Uuid& id, double playhead) {
    const auto found = std::find_if(canvas.layers.begin(), canvas.layers.end(),
                                    [&](const VideoLayer& l) { return l.id == id; });
    if (found == canvas.layers.end()) return std::nullopt;
    const std::size_t i = std::size_t(found - canvas.layers.begin());
    TimelineCanvas next = canvas;
    auto& layers = next.layers;
    std::optional<Uuid> selection = id;
    const bool full = canvas.layers.size() > TimelineCanvas::kMaximumLayers - 1;

    switch (action) {
    case LayerAction::remove:
        layers.erase(layers.begin() + std::ptrdiff_t(i));
        selection.reset();
        break;
    case LayerAction::duplicate: {
        if (full) return id;
        VideoLayer copy = layers[i];
        copy.id = Uuid::random();
        selection = copy.id;
        layers.insert(layers.begin() + std::ptrdiff_t(i + 1), std::move(copy));
        break;
    }
    case LayerAction::split: {
        if (full || !canSplitLayer(layers[i], playhead)) return id;
        VideoLayer& layer = layers[i];
        const double p = std::min(std::max(layer.start, playhead + layer.start - layer.offset), layer.end);
        VideoLayer tail = layer;
        tail.id = Uuid::random();
        tail.start = p;
        tail.offset = playhead;
        layer.end = p;
        selection = tail.id;
        layers.insert(layers.begin() + std::ptrdiff_t(i + 1), std::move(tail));
        break;
    }
    case LayerAction::toggleHidden:
        layers[i].hidden = !layers[i].hidden;
        break;
    case LayerAction::bringForward:
        if (i + 1 >= layers.size()) return id;
        std::swap(layers[i], layers[i + 1]);
        break;
    case LayerAction::sendBackward:
        if (i == 0) return id;
        std::swap(layers[i], layers[i - 1]);
        break;
    case LayerAction::moveToPlayhead:
        layers[i].offset = (playhead >= 0 && playhead < duration) ? playhead : 0;
        break;
    }
    // Refused and unchanged edits answer with the given id, as successful ones do, so
    // callers tell them apart by the canvas or the undo depth.
    if (next == canvas || !canvasFits(next)) return id;
    pushUndo(playhead);
    canvas = std::move(next);
    return selection;
}

}  // namespace kelmo
