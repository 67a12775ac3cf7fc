/*
 * Turns the pointer events of one sound's lane into select, seek and edit callbacks. A press picks
 * the drag mode, moves build a preview through dragged(), and the release runs dragged() once more
 * and sends the result. dragged() starts from the untouched sound and the whole pointer travel, so
 * repeated events add up no error. Events have no effect until setSound has supplied a layout.
 */
#include "timeline/strip/TimelineSoundLane.h"

#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

double soundLengthInside(const TimelineSound& sound, double duration) {
    return std::min(sound.end - sound.start, duration - sound.offset);
}

std::optional<TimelineSoundLane::Snap> TimelineSoundLane::snapTarget(const TimelineLayout& layout, double t) {
    const TimelineDraft& draft = *layout.draft;
    if (!(t >= 0 && t <= draft.duration) || draft.cuts.empty()) return std::nullopt;
    const std::size_t i = layout.cutAt(t);
    const double a = draft.starts[i];
    const double b = a + layout.cutLength(i);
    const double target = t - a < b - t ? a : b;
    // Measured in points because a second can have a different width in each cell.
    const double distance = std::abs(layout.xPosition(target) - layout.xPosition(t));
    if (distance <= kSnapDistance) return Snap{target - t, distance};
    return std::nullopt;
}

TimelineSound TimelineSoundLane::dragged(const TimelineSound& sound, const AudioAnalysis* analysis,
                                         const TimelineLayout& layout, Drag mode, double sx, double cx) {
    TimelineSound r = sound;
    const double offset = sound.offset, in = sound.start, out = sound.end;
    const double length = out - in;
    const double end = offset + length;
    const double duration = layout.draft->duration;
    switch (mode) {
    case Drag::move: {
        const double proposed = offset + layout.time(cx) - layout.time(sx);
        const std::optional<Snap> head = snapTarget(layout, proposed);
        const std::optional<Snap> tail = snapTarget(layout, proposed + length);
        double shift = 0;
        if (head && tail) shift = tail->distance < head->distance ? tail->shift : head->shift;
        else if (head) shift = head->shift;
        else if (tail) shift = tail->shift;
        // At least 0.05 s of the sound, or all of a shorter one, stays inside: in a 60 s timeline
        // a 10 s sound stops at offset 59.95.
        r.offset = std::max(std::min(proposed + shift, duration - std::min(length, 0.05)), 0.0);
        break;
    }
    case Drag::trimStart: {
        const double minimum = std::min(length, 0.01);
        const double proposed = layout.time(layout.xPosition(offset) + cx - sx);
        const double upper = std::min(duration, end) - minimum;
        const std::optional<Snap> snap = snapTarget(layout, proposed);
        const double a = std::min(snap ? proposed + snap->shift : proposed, upper);
        // Offset and source start move together so the rest of the sound keeps its place, and
        // neither is pulled below 0: with offset 5 and start 2, a drag to 1 gives offset 3 and
        // start 0.
        const double delta = std::max(-std::min(offset, in), a - offset);
        r.offset = offset + delta;
        r.start = in + delta;
        break;
    }
    case Drag::trimEnd: {
        const double minimum = std::min(length, 0.01);
        double proposed = layout.time(layout.xPosition(end) + cx - sx);
        if (const std::optional<Snap> snap = snapTarget(layout, proposed)) proposed += snap->shift;
        // A sound running past the timeline's end keeps its tail unless the edge is pulled inside.
        if (end > duration && proposed >= duration - 0.00001) return sound;
        // Without an analysis the end can be shortened but not extended.
        const double limit = analysis ? analysis->duration : out;
        r.end = std::min(in + std::max(proposed - offset, minimum), limit);
        break;
    }
    }
    r.level = fitFades(r.level, r.end - r.start);
    return r;
}

void TimelineSoundLane::setSound(const TimelineSound& sound, const AudioAnalysis* analysis,
                                 const TimelineLayout& layout, bool selected) {
    sound_ = sound;
    // Kept as a bare pointer, so the analysis must outlive the events that follow.
    analysis_ = analysis;
    layout_ = layout;
    selected_ = selected;
}

void TimelineSoundLane::endGesture() {
    drag_.reset();
    preview_.reset();
}

void TimelineSoundLane::handlePointer(const TimelinePointerEvent& event) {
    if (!layout_) return;
    const TimelineLayout& layout = *layout_;
    const double sx = event.start.x, cx = event.current.x;
    switch (event.phase) {
    case TimelinePointerPhase::began: {
        endGesture();
        const double left = layout.xPosition(sound_.offset);
        const double right = layout.xPosition(sound_.offset + sound_.end - sound_.start);
        if (left - kPressSlack <= sx && sx <= right + kPressSlack) {
            drag_ = Drag::move;
            if (selected_) {
                // A 30-point clip has trim zones of 10 points, leaving 10 in the middle to move
                // it.
                const double e = std::min((right - left) / 3, kTrimZone);
                if (sx <= left + e) drag_ = Drag::trimStart;
                else if (sx >= right - e) drag_ = Drag::trimEnd;
            }
        }
        // Sent after the mode is chosen: the press that first selects a sound can move it but not
        // trim it.
        if (callbacks_.select) callbacks_.select();
        return;
    }
    case TimelinePointerPhase::changed: {
        // An existing preview keeps the drag going when the pointer comes back within 3 points of
        // the press.
        const bool moved = preview_.has_value() || std::abs(cx - sx) > kClickTravel;
        if (moved && drag_) preview_ = dragged(sound_, analysis_, layout, *drag_, sx, cx);
        return;
    }
    case TimelinePointerPhase::ended: {
        const bool moved = preview_.has_value() || std::abs(cx - sx) > kClickTravel;
        if (moved && drag_) {
            const TimelineSound r = dragged(sound_, analysis_, layout, *drag_, sx, cx);
            // Cleared before the callback, so a handler that reads the lane sees no preview.
            endGesture();
            if (r.isValid() && r != sound_ && callbacks_.edit) callbacks_.edit(r);
        } else {
            endGesture();
            if (callbacks_.seek) callbacks_.seek(layout.time(cx));
        }
        return;
    }
    }
}

}  // namespace kelmo
