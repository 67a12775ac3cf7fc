/*
 * Holds the strip's state for the current draft and turns pointer, menu and step input into player
 * seeks and edit callbacks. The draft is read-only here: a trim lives in trimPeek_, a reorder in
 * dragIndex_ and dropIndex_, and the edit goes out through cutAction on release. Layouts are made
 * from the draft, the zoom and the visible rect, and come back in with each pointer event. The
 * selected cut is the one under the playhead, so selecting a cut means seeking to it.
 */
#include "timeline/strip/TimelineStripModel.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

TimelineStripModel::TimelineStripModel() : draft_(std::make_shared<TimelineDraft>()) {}

void TimelineStripModel::setDraft(std::shared_ptr<const TimelineDraft> draft) {
    // draft_ must stay non-null, since the other methods dereference it unchecked: a null draft
    // becomes an empty one.
    draft_ = draft ? std::move(draft) : std::make_shared<TimelineDraft>();
    // The cut under the playhead is worked out anew for the new cuts: a split or an
    // added clip may put another cut there without the playhead moving.
    currentCut_ = draft_->cutIndex(player_ ? player_->time() : 0);
}

double TimelineStripModel::stripWidth(double offeredWidth) const {
    return std::max(offeredWidth - 2 * kInset, 1.0) * zoom_;
}

int TimelineStripModel::contentWidth(const TimelineSpacing& spacing) {
    // The small allowance keeps rounding noise in the summed widths from adding a point:
    // 640.0000002 gives 640, not 641.
    return int(std::ceil(spacing.width + 2 * kInset - 1e-6));
}

TimelineLayout TimelineStripModel::layout(double offeredWidth) {
    TimelineLayout layout;
    layout.draft = draft_;
    layout.spacing = spacingCache_.spacing(*draft_, stripWidth(offeredWidth));
    layout.window = TimelineWindow::covering(visibleRect_, offeredWidth - 2 * kInset, layout.spacing->width);
    return layout;
}

int TimelineStripModel::rowsExtent() const {
    return int(draft_->canvas.layers.size()) * 38 + int(draft_->sounds.size()) * 46;
}

int TimelineStripModel::shownRows() const { return std::min(rowsExtent(), 138); }

bool TimelineStripModel::playheadVisible() const {
    return !trimPeek_ && !dragIndex_ && !draft_->cuts.empty();
}

// Returns true when the playhead enters another cut or leaves the cuts, so a caller can ignore
// moves within one cut.
bool TimelineStripModel::playheadMoved(double time) {
    const std::optional<std::size_t> cut = draft_->cutIndex(time);
    if (cut == currentCut_) return false;
    currentCut_ = cut;
    return true;
}

void TimelineStripModel::followPlayhead(double time, const TimelineLayout& layout) {
    if (!(visibleRect_.width > 0)) return;
    const double x = layout.xPosition(time) + kInset;
    if (x < visibleRect_.minX() || x > visibleRect_.maxX() - 2) {
        if (callbacks_.scrollTo) callbacks_.scrollTo(std::max(x - kFollowFraction * visibleRect_.width, 0.0));
    }
}

void TimelineStripModel::centrePlayhead(const TimelineLayout& layout) {
    const double time = player_ ? player_->time() : 0;
    if (callbacks_.scrollTo) callbacks_.scrollTo(std::max(layout.xPosition(time) - 0.5 * visibleRect_.width, 0.0));
}

std::optional<std::size_t> TimelineStripModel::current() const {
    if (currentCut_) return currentCut_;
    return draft_->cutIndex(player_ ? player_->time() : 0);
}

bool TimelineStripModel::cellSelected(std::size_t index) const {
    // A selected sound or layer takes the highlight from the cut, though the cut stays current.
    return current() == index && !selectedSound_ && !selectedLayer_;
}

std::optional<std::ptrdiff_t> TimelineStripModel::pinned() const {
    if (dragIndex_) return std::ptrdiff_t(*dragIndex_);
    if (trimPeek_) return std::ptrdiff_t(trimPeek_->index);
    return std::nullopt;
}

void TimelineStripModel::writeSelectedSound(std::optional<Uuid> id) {
    selectedSound_ = id;
    if (callbacks_.selectedSoundChanged) callbacks_.selectedSoundChanged(id);
}

void TimelineStripModel::stopForEdit() {
    if (player_ && player_->playing()) {
        player_->stopPlayback();
        player_->refreshStill();
    }
}

void TimelineStripModel::endGesture() {
    // Read before the reset, so the end of a peek is announced once, and reorders or clicks
    // announce nothing.
    const bool hadPeek = trimPeek_.has_value();
    dragIndex_.reset();
    dropIndex_.reset();
    dragOffset_ = 0;
    trimPeek_.reset();
    if (hadPeek && callbacks_.peekChanged) callbacks_.peekChanged(std::nullopt);
}

void TimelineStripModel::autoScroll(double x) {
    if (!(visibleRect_.width > 0) || !callbacks_.scrollTo) return;
    if (x < visibleRect_.minX() + kScrollMargin) callbacks_.scrollTo(std::max(visibleRect_.minX() - kScrollStep, 0.0));
    if (x > visibleRect_.maxX() - kScrollMargin) callbacks_.scrollTo(visibleRect_.minX() + kScrollStep);
}

void TimelineStripModel::handlePointer(const TimelinePointerEvent& event, const TimelineLayout& layout) {
    using Phase = TimelinePointerPhase;
    // A press always starts afresh: a gesture whose release was lost must not leave
    // its trim or move behind for this one to send.
    if (event.phase == Phase::began) endGesture();
    const TimelineDraft& draft = *draft_;
    if (draft.cuts.empty()) return;

    // Judged by the press, not the current point, so a scrub goes on when the pointer slips below
    // the ruler.
    if (event.start.y < kRulerBand) {
        const double t = layout.time(event.current.x);
        if (player_) {
            if (event.phase == Phase::ended) player_->seek(t);
            else player_->scrub(t);
        }
        return;
    }

    // The cell under the press owns the whole gesture, wherever the pointer goes. The checks that
    // follow drop an event whose layout was made for a different number of cuts, as its indices
    // would not match.
    const std::size_t i = layout.indexAt(event.start.x);
    if (i >= draft.cuts.size() || i >= layout.count() || layout.draft->cuts.size() != draft.cuts.size()) return;
    const TimelineCut& cut = draft.cuts[i];

    if (event.phase == Phase::ended) {
        if (trimPeek_ && trimPeek_->index == i) {
            // Copied because endGesture clears it. The gesture ends before the action is sent, so
            // a handler that changes the draft finds none in progress.
            const TimelinePeek peek = *trimPeek_;
            endGesture();
            if (callbacks_.cutAction) callbacks_.cutAction(TimelineDraft::Action::trim(peek.isStart, peek.time), i);
        } else if (dropIndex_ && dragIndex_) {
            const std::size_t drop = *dropIndex_;
            endGesture();
            if (callbacks_.cutAction) callbacks_.cutAction(TimelineDraft::Action::move(drop), i);
        } else {
            double t = layout.time(event.current.x);
            if (!event.alt && cut.motion) {
                double best = kKeySnap;
                for (const LayerKey& key : cut.motion->keys) {
                    if (!(key.time >= cut.start && key.time < cut.end)) continue;
                    // From source time to timeline time: a key at 12 in a cut that starts at
                    // source 10 and timeline 30 lies at 32.
                    const double kt = key.time - cut.start + draft.starts[i];
                    // Breaking here counts on the keys being in time order.
                    if (kt >= draft.duration) break;
                    const double d = std::abs(layout.xPosition(kt) - event.current.x);
                    if (d < best) {
                        t = kt;
                        best = d;
                    }
                }
            }
            endGesture();
            if (player_) player_->seek(t);
        }
        return;
    }

    const double offset = event.start.x - layout.spacing->origins[i];
    const double width = layout.spacing->widths[i];
    if (event.phase == Phase::began) {
        // Playback must stop before a drag: the trim test below reads the playhead at every event,
        // and a moving one could turn a trim into a reorder midway.
        stopForEdit();
        writeSelectedSound(std::nullopt);
        if (callbacks_.selectLayer) callbacks_.selectLayer(std::nullopt);
    }
    const double dx = event.current.x - event.start.x;
    const std::optional<std::size_t> underPlayhead = draft.cutIndex(player_ ? player_->time() : 0);
    const bool trim = underPlayhead == i && (offset <= kTrimZone || offset >= width - kTrimZone);
    if (trim) {
        if (event.phase != Phase::changed) return;
        const bool isStart = offset <= kTrimZone;
        const TimelineMedia* media = draft.mediaFor(cut.source);
        if (!media) return;
        const double fd = media->frameDuration;
        const double edge = isStart ? cut.start : cut.end;
        // dx is the whole travel since the press and the cut is unedited until release, so steps
        // do not add up. For a 10 s cut in a 200-point cell, 30 points are 1.5 s.
        const double t = snapToFrame((cut.end - cut.start) * dx / width + edge, media->duration, fd);
        // Leaves one frame of the cut: with 0.04 s frames, a cut from 2 to 5 lets its start reach
        // 4.96 or its end 2.04.
        const double next = isStart ? std::max(std::min(t, cut.end - fd), 0.0)
                                    : std::min(std::max(t, cut.start + fd), media->duration);
        trimPeek_ = TimelinePeek{i, isStart, next};
        if (callbacks_.peekChanged) callbacks_.peekChanged(trimPeek_);
        autoScroll(event.current.x);
        return;
    }
    // Once a reorder has begun it stays one, even when the pointer returns within the threshold.
    if (std::abs(dx) > kReorderThreshold || dragIndex_) {
        dragIndex_ = i;
        dragOffset_ = dx;
        dropIndex_ = layout.indexAt(event.current.x);
    }
    if (event.phase == Phase::changed) autoScroll(event.current.x);
}

std::optional<double> TimelineStripModel::dropIndicatorX(const TimelineLayout& layout) const {
    if (!dropIndex_ || !dragIndex_ || *dropIndex_ == *dragIndex_) return std::nullopt;
    const std::size_t d = *dropIndex_;
    if (d >= layout.count()) return std::nullopt;
    // The line goes after the target cell when the cut moves later and before it when the cut
    // moves earlier. With 100-point cells, cut 0 dragged onto cut 2 gives 200 + 100 - 2 = 298.
    return layout.spacing->origins[d] + (*dragIndex_ < d ? layout.spacing->widths[d] : 0) - 2;
}

double TimelineStripModel::trimHandleShift(bool isStart, std::size_t index, const TimelineLayout& layout) const {
    if (index >= draft_->cuts.size() || index >= layout.count()) return 0;
    const TimelineCut& cut = draft_->cuts[index];
    const double edge = isStart ? cut.start : cut.end;
    const double shown = trimPeek_ && trimPeek_->index == index && trimPeek_->isStart == isStart ? trimPeek_->time : edge;
    // The inverse of the conversion in handlePointer, so the handle follows the pointer: 1.5 s of
    // a 10 s cut in 200 points gives 30.
    return (shown - edge) / (cut.end - cut.start) * layout.spacing->widths[index];
}

std::vector<TimelineStripModel::MenuItem> TimelineStripModel::cutMenu(std::size_t index) const {
    using Action = TimelineDraft::Action;
    using Kind = Action::Kind;
    std::vector<MenuItem> items;
    if (index >= draft_->cuts.size()) return items;
    const TimelineCut& cut = draft_->cuts[index];
    const std::size_t count = draft_->cuts.size();
    // The first cut gets no action because index - 1 would wrap around. The last cut's "Move
    // later" does carry one, but runMenuItem drops disabled items.
    items.push_back({"Move earlier", index > 0, index > 0 ? std::optional(Action::move(index - 1)) : std::nullopt});
    items.push_back({"Move later", index + 1 < count, Action::move(index + 1)});
    items.push_back({"Duplicate", true, Action::of(Kind::duplicate)});
    items.push_back({"Restore full clip", true, Action::of(Kind::restore)});
    const TimelineMedia* media = draft_->mediaFor(cut.source);
    if (media && media->hasAudio) items.push_back({cut.muted ? "Unmute" : "Mute", true, Action::of(Kind::toggleMute)});
    items.push_back({"", false, std::nullopt});
    items.push_back({"Remove from timeline", true, Action::of(Kind::remove)});
    return items;
}

void TimelineStripModel::runMenuItem(const MenuItem& item, std::size_t index) {
    if (!item.enabled || !item.action || !callbacks_.cutAction) return;
    // index must be the one cutMenu was given, as the move targets were worked out from it.
    callbacks_.cutAction(*item.action, index);
}

void TimelineStripModel::selectCut(std::size_t index) {
    if (index >= draft_->cuts.size()) return;
    if (callbacks_.selectLayer) callbacks_.selectLayer(std::nullopt);
    writeSelectedSound(std::nullopt);
    if (player_) player_->seek(draft_->starts[index]);
}

void TimelineStripModel::stepTrim(bool isStart, std::size_t index, bool up) {
    if (index >= draft_->cuts.size() || !callbacks_.cutAction) return;
    const TimelineCut& cut = draft_->cuts[index];
    const TimelineMedia* media = draft_->mediaFor(cut.source);
    if (!media) return;
    const double edge = isStart ? cut.start : cut.end;
    const double step = up ? media->frameDuration : -media->frameDuration;
    // Sent at once as a finished trim, with no peek: a start at 2 with 0.04 s frames steps up to
    // 2.04.
    callbacks_.cutAction(TimelineDraft::Action::trim(isStart, edge + step), index);
}

void TimelineStripModel::stepRuler(bool up) {
    if (!player_) return;
    // Steps one second and stops at the ends: 0.4 down gives 0. The clamp needs a duration that is
    // not negative.
    const double t = std::clamp(player_->time() + (up ? 1.0 : -1.0), 0.0, draft_->duration);
    player_->seek(t);
}

void TimelineStripModel::selectLayer(const Uuid& id) {
    stopForEdit();
    writeSelectedSound(std::nullopt);
    if (callbacks_.selectLayer) callbacks_.selectLayer(id);
}

void TimelineStripModel::selectSound(const Uuid& id) {
    stopForEdit();
    if (callbacks_.selectLayer) callbacks_.selectLayer(std::nullopt);
    if (callbacks_.selectSound) callbacks_.selectSound(id);
}

}  // namespace kelmo
