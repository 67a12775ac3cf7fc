/*
 * Turns pointer events and accessibility steps on one layer row into select, seek and edit
 * callbacks, and works out what the layer's bar shows. A press fixes the mode, movement builds a
 * preview from the stored layer, and the release sends either that preview or a seek. setLayer
 * must have supplied a layout before pointer events or nudges have any effect. The bar and text
 * helpers keep no state and work from the layer passed to them.
 */
#include "timeline/strip/TimelineLayerGesture.h"

#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
// Length of the part before the movie's end: offset 8 and length 4 in a 10 s movie give 2. It is
// negative for a layer that starts after the end.
double visibleLength(const VideoLayer& layer, double duration) {
    return std::min(layer.end - layer.start, duration - layer.offset);
}
}  // namespace

// Leaves the mode and preview alone, so a refresh in the middle of a drag does not end it; the
// next movement starts from the new layer.
void TimelineLayerGesture::setLayer(const VideoLayer& layer, const TimelineLayout& layout, bool selected,
                                    std::function<double()> playhead) {
    layer_ = layer;
    layout_ = layout;
    selected_ = selected;
    playhead_ = std::move(playhead);
}

// Both edges dereference the layout unchecked, so callers test layout_ first.
double TimelineLayerGesture::startX() const { return layout_->xPosition(layer_.offset); }
double TimelineLayerGesture::endX() const { return layout_->xPosition(layer_.timelineEnd()); }

TimelineLayerEdit TimelineLayerGesture::edit() const {
    return TimelineLayerEdit{layer_, *layout_, playhead_ ? playhead_() : 0};
}

bool TimelineLayerGesture::outsideMovie() const { return layout_ && layer_.offset >= layout_->draft->duration; }

double TimelineLayerGesture::frameStep() const {
    if (!layout_) return 0;
    const TimelineMedia* media = layout_->draft->mediaFor(layer_.source);
    return media ? media->frameDuration : 0;
}

double TimelineLayerGesture::clickTime(double x, bool alt) const {
    double t = layout_->time(x);
    const double duration = layout_->draft->duration;
    if (!alt) {
        double best = kKeySnap;
        for (const LayerKey& key : layer_.motion.keys) {
            if (!(key.time >= layer_.start && key.time < layer_.end)) continue;
            // Keys are in source time: a key at 3 in a layer with start 1 and offset 5 lies at 7
            // on the timeline.
            const double kt = key.time - layer_.start + layer_.offset;
            // Stopping here relies on the keys being in ascending time.
            if (kt >= duration) break;
            const double d = std::fabs(layout_->xPosition(kt) - x);
            if (d < best) {
                best = d;
                t = kt;
            }
        }
    }
    // A mode means the press was on the bar. The small margin keeps the seek before the layer's
    // exclusive end, and the outer max lets the offset win if the limits cross.
    if (mode_) t = std::max(layer_.offset, std::min(std::min(layer_.timelineEnd(), duration) - 0.00001, t));
    return t;
}

void TimelineLayerGesture::handlePointer(const TimelinePointerEvent& event) {
    if (!layout_) return;
    if (event.phase == TimelinePointerPhase::began) {
        // A new press first clears whatever an interrupted gesture left.
        preview_.reset();
        mode_.reset();
        const double sx = startX(), ex = endX();
        const double x = event.start.x;
        if (x >= sx - kPressSlack && x <= ex + kPressSlack) {
            // A 24-point bar gets 8-point zones, which leaves its middle third for moving; from 33
            // points on each zone is 11.
            const double zone = std::min((ex - sx) / 3, kEdgeZone);
            // selected_ is still the state before this press, so the press that selects a layer
            // can move it but not trim it.
            if (!selected_) mode_ = TimelineLayerEdit::Mode::move;
            else if (x < sx + zone) mode_ = TimelineLayerEdit::Mode::trimStart;
            else if (x > ex - zone) mode_ = TimelineLayerEdit::Mode::trimEnd;
            else mode_ = TimelineLayerEdit::Mode::move;
        }
        if (callbacks_.select) callbacks_.select();
        return;
    }
    // Once a preview exists the travel test no longer applies, so the pointer can bring the layer
    // back to where it began. The release passes through here too, and its position counts.
    if (mode_ && (preview_ || std::fabs(event.current.x - event.start.x) > kClickTravel))
        preview_ = edit().dragged(*mode_, !event.alt, event.start.x, event.current.x);
    if (event.phase != TimelinePointerPhase::ended) return;
    if (!preview_) {
        // clickTime reads mode_, so the mode is cleared only after the seek.
        const double t = clickTime(event.current.x, event.alt);
        if (callbacks_.seek) callbacks_.seek(t);
    } else if (!(*preview_ == layer_)) {
        // The copy outlives the reset, and the gesture is cleared before the callback so that code
        // called from it sees no old preview.
        const VideoLayer edited = *preview_;
        mode_.reset();
        preview_.reset();
        if (callbacks_.edit) callbacks_.edit(edited);
        return;
    }
    mode_.reset();
    preview_.reset();
}

void TimelineLayerGesture::endGesture() {
    mode_.reset();
    preview_.reset();
}

void TimelineLayerGesture::nudge(TimelineLayerEdit::Mode mode, double delta) {
    if (!layout_) return;
    const double duration = layout_->draft->duration;
    // An end past the movie is anchored at the movie's end. With end 12 and duration 10, both 12
    // and 11.96 map to the same x and a step back would do nothing; from 10 it trims to 9.96.
    const double anchor = mode == TimelineLayerEdit::Mode::trimEnd ? std::min(layer_.timelineEnd(), duration)
                                                                   : layer_.offset;
    const VideoLayer edited =
        edit().dragged(mode, false, layout_->xPosition(anchor), layout_->xPosition(anchor + delta));
    if (callbacks_.select) callbacks_.select();
    if (!(edited == layer_) && callbacks_.edit) callbacks_.edit(edited);
}

void TimelineLayerGesture::toggleHidden() {
    VideoLayer copy = layer_;
    copy.hidden = !copy.hidden;
    if (callbacks_.select) callbacks_.select();
    if (callbacks_.edit) callbacks_.edit(copy);
}

bool TimelineLayerGesture::canMoveToStart() const {
    return layout_ && layer_.offset != 0 && layout_->draft->duration != 0;
}

// Selects and seeks to 0 even when the layer is already at the start; only the edit is left out
// then.
void TimelineLayerGesture::moveToStart() {
    VideoLayer copy = layer_;
    copy.offset = 0;
    if (callbacks_.select) callbacks_.select();
    if (!(copy == layer_) && callbacks_.edit) callbacks_.edit(copy);
    if (callbacks_.seek) callbacks_.seek(0);
}

void TimelineLayerGesture::select() {
    if (callbacks_.select) callbacks_.select();
}

void TimelineLayerGesture::selectAndSeek() {
    if (callbacks_.select) callbacks_.select();
    if (callbacks_.seek) callbacks_.seek(layer_.offset);
}

TimelineLayerBar TimelineLayerBar::of(const VideoLayer& shown, bool previewing, const TimelineLayout& layout,
                                      bool selected, bool hasPoster) {
    TimelineLayerBar bar;
    const double duration = layout.draft->duration;
    bar.startX = layout.xPosition(shown.offset);
    // Both edges stop at the content width, so this is the width of the part inside the movie.
    bar.width = layout.xPosition(shown.timelineEnd()) - bar.startX;
    const double w = bar.width;
    const double length = shown.end - shown.start;
    const double visible = visibleLength(shown, duration);
    bar.label = w > 38;
    bar.grips = selected && w > 14;
    bar.gripWidth = std::min(w / 3, 9.0);
    bar.markers = !shown.motion.keys.empty() && w > 10;
    bar.name = w > 62;
    bar.poster = hasPoster && w > 128;
    // The 0.001 s tolerance keeps rounding from marking a layer that ends exactly with the movie.
    bar.chevron = bar.name && visible < length - 0.001 && w > 96;
    if (bar.name) {
        // A drag on a bar between 170 and 230 points wide still shows the length, since the range
        // needs more room.
        if (previewing && w > 230) {
            bar.timeText = TimelineDraft::timecode(shown.offset, true) + " – " +
                           TimelineDraft::timecode(shown.offset + visible, true);
            bar.timeIsRange = true;
        } else if (w > 170) {
            bar.timeText = TimelineDraft::timecode(visible, true);
        }
    }
    return bar;
}

namespace TimelineLayerText {

std::string label(const VideoLayer& layer) { return "Video layer, " + layer.source.lastPathComponent(); }

std::string value(const VideoLayer& shown) {
    return TimelineDraft::timecode(shown.offset, true) + ", " + TimelineDraft::timecode(shown.end - shown.start, true) +
           " long, " +
           (shown.hidden ? "hidden" : "visible");
}

std::string help() {
    return "Click to select and seek. Drag to move, or drag a selected edge to trim. Hold Alt to turn off snapping.";
}

}  // namespace TimelineLayerText

}  // namespace kelmo
