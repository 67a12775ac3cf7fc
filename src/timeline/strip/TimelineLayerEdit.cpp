/*
 * Turns a pointer movement into an edited copy of a stored video layer. dragged asks the layout
 * for times, offers the moving edges to snapOffset when snapping is on, then clamps the result to
 * the timeline and the clip. Neither method changes any state, so a caller can repeat the call
 * with a longer movement.
 */
#include "timeline/strip/TimelineLayerEdit.h"

#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

double TimelineLayerEdit::snapOffset(const std::vector<double>& candidates) const {
    const TimelineDraft& draft = *layout.draft;
    const double duration = draft.duration;
    // Distances are compared in points but the result is in seconds; on a tie the target
    // considered first stays.
    double best = kSnapDistance;
    double shift = 0;
    if (draft.cuts.empty()) return 0;
    for (double c : candidates) {
        if (!(c >= 0 && c <= duration)) continue;
        const double cx = layout.xPosition(c);
        const std::size_t i = layout.cutAt(c);
        auto consider = [&](double target) {
            if (!(target >= 0 && target <= duration)) return;
            const double d = std::abs(layout.xPosition(target) - cx);
            if (d < best) {
                best = d;
                shift = target - c;
            }
        };
        consider(draft.starts[i]);
        consider(draft.starts[i] + layout.cutLength(i));
        consider(playhead);
        for (const VideoLayer& other : draft.canvas.layers) {
            if (other.hidden || other.id == layer.id) continue;
            consider(other.offset);
            consider(other.timelineEnd());
        }
    }
    return shift;
}

VideoLayer TimelineLayerEdit::dragged(Mode mode, bool snapping, double sx, double cx) const {
    const TimelineDraft& draft = *layout.draft;
    const TimelineMedia* media = draft.mediaFor(layer.source);
    const double duration = draft.duration;
    // Without the clip's media or a positive duration there are no limits to clamp to, so the
    // layer comes back as it was.
    if (!media || !(duration > 0)) return layer;
    VideoLayer r = layer;
    const double offset = layer.offset, in = layer.start, out = layer.end;
    const double length = out - in;
    const double timelineEnd = offset + length;
    const double minimum = std::min(length, media->frameDuration);
    switch (mode) {
    case Mode::move: {
        const double next = offset + layout.time(cx) - layout.time(sx);
        const double s = snapping ? snapOffset({next, next + length}) : 0;
        // A layer that already runs past the end may stay but not go further: with duration 10,
        // length 4 and offset 8 the upper limit is max(6, 8) = 8.
        r.offset = std::min(std::max(next + s, 0.0), std::max(duration - length, offset));
        break;
    }
    case Mode::trimStart: {
        const double proposed = layout.time(layout.xPosition(offset) + cx - sx);
        const double s = snapping ? snapOffset({proposed}) : 0;
        const double upper = std::max(std::min(timelineEnd, duration) - minimum, offset);
        // Offset and source start move by the same delta, which keeps the timeline end fixed. With
        // offset 2 and start 1 the edge goes left by 1 s at most.
        const double delta = std::max(-std::min(offset, in), std::min(proposed + s, upper) - offset);
        r.offset = offset + delta;
        r.start = in + delta;
        break;
    }
    case Mode::trimEnd: {
        double proposed = layout.time(layout.xPosition(timelineEnd) + cx - sx);
        if (snapping) proposed += snapOffset({proposed});
        // xPosition stops at the content width, so an end at 12 in a 10 s movie reads as 10.
        // Without this return a press that barely moved would cut off the 2 s past the end.
        if (timelineEnd > duration && proposed >= duration - 0.00001) return layer;
        r.end = std::min(in + std::max(proposed - offset, minimum), media->duration);
        break;
    }
    }
    return r;
}

}  // namespace kelmo
