// What the viewer shows besides the preview: the poster time of a trimmed edge, the
// on-canvas handles and when they show, and the recovery of a preview that stopped.
#include <algorithm>
#include <cmath>

#include "timeline/editor/TimelineStudio.h"

namespace kelmo {

namespace {
std::int64_t tick(double seconds) { return std::llround(seconds * 600000.0); }
}  // namespace

std::optional<Url> TimelineStudio::recordingToLocate() const {
    if (!draft_) return std::nullopt;
    for (const TimelineSound& sound : draft_->sounds)
        if (!sound.muted && unavailableRecordings_.contains(sound.source)) return sound.source;
    return std::nullopt;
}

std::optional<double> TimelineStudio::posterTime(const TimelinePeek& peek) const {
    if (!draft_ || peek.index >= draft_->cuts.size()) return std::nullopt;
    const TimelineMedia* media = draft_->mediaFor(draft_->cuts[peek.index].source);
    if (!media) return std::nullopt;
    // The out edge shows the last frame before the out point.
    const double time = peek.isStart ? peek.time : peek.time - media->frameDuration;
    return std::max(time, 0.0);
}

std::optional<TimelineTarget> TimelineStudio::handlesTarget() const {
    if (!draft_ || !showsCanvas_ || player_.playing() || peek_ || poster_ || player_.issue()) return std::nullopt;
    const double time = playhead();
    auto target = draft_->target(time, selectedLayer_);
    if (!target) return std::nullopt;
    if (target->layer) {
        const VideoLayer& layer = *target->layer;
        if (layer.hidden || !(tick(time) >= tick(layer.offset) && tick(layer.timelineEnd()) > tick(time)))
            return std::nullopt;
    }
    return target;
}

void TimelineStudio::applyHandlePose(const LayerPose& pose, bool record) {
    if (!draft_) return;
    const auto target = draft_->target(playhead(), selectedLayer_);
    if (!target) return;
    applyMotion(target->applyingPose(pose), record);
}

void TimelineStudio::retryPlayback() {
    if (!draft_) return;
    reloadProgram(*draft_, playhead());
    announce();
}

}  // namespace kelmo
