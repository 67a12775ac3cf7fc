// The edits of the picture cuts: move, add, trim, split, duplicate, remove, mute and
// restore, each one undo step when, and only when, the cuts changed.
#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

// Shrinks both fades in proportion when together they outlast the cut. Fades of 3 and 1 seconds in
// a cut of 2 become 1.5 and 0.5. The fade-out is taken as the remainder so that rounding cannot
// push the sum past the length. A negative length leaves the level as it is.
TimelineLevel fitFades(TimelineLevel level, double length) {
    const double both = level.fadeIn + level.fadeOut;
    if (both > length && length >= 0) {
        level.fadeIn = level.fadeIn / both * length;
        level.fadeOut = std::max(0.0, length - level.fadeIn);
    }
    return level;
}

// A level equal to the default is returned as none, so a cut with nothing special about its sound
// compares equal to one that never had a level.
std::optional<TimelineLevel> fittedLevel(TimelineLevel level, double length) {
    level = fitFades(level, length);
    if (level == TimelineLevel{}) return std::nullopt;
    return level;
}

// Rounds to the nearest frame, but gives the exact duration within half a frame of the end, since
// a clip need not last a whole number of frames. With 0.04-second frames and a duration of 10.03,
// 5.03 becomes 5.04 and 10.02 becomes 10.03.
double snapToFrame(double time, double duration, double frameDuration) {
    if (time >= duration - frameDuration / 2) return duration;
    return std::max(0.0, std::round(time / frameDuration) * frameDuration);
}

// Builds the edited list in `next` and returns the new playhead, or nothing if the action is
// refused or changes nothing. Until the commit at the end, `cuts`, `starts` and `duration` still
// describe the timeline before the edit, and the cases rely on that.
std::optional<double> TimelineDraft::apply(const Action& action, std::optional<std::size_t> selected, double playhead) {
    using Kind = Action::Kind;
    PersistentVector<TimelineCut> next = cuts;
    double landing = playhead;

    if (action.kind == Kind::add) {
        const TimelineMedia* m = mediaFor(action.url);
        if (!m) return std::nullopt;
        TimelineCut cut;
        cut.source = action.url;
        cut.start = m->frame.trim ? m->frame.trim->start : 0;
        cut.end = m->frame.trim ? m->frame.trim->end : m->duration;
        if (!cutFits(cut, *m)) return std::nullopt;
        next.push_back(std::move(cut));
        // This is still the old duration, which is where the appended cut begins.
        landing = duration;
    } else {
        const std::optional<std::size_t> index = selected ? selected : cutIndex(playhead);
        if (!index || *index >= cuts.size()) return std::nullopt;
        const std::size_t i = *index;
        // Refers into `cuts`, not `next`, so it stays usable after the erase in the move case.
        const TimelineCut& cut = cuts[i];
        const TimelineMedia* m = mediaFor(cut.source);
        if (!m) return std::nullopt;
        const double f = m->frameDuration;
        const double length = cut.end - cut.start;

        switch (action.kind) {
        case Kind::move: {
            if (action.destination == i || action.destination >= cuts.size()) return std::nullopt;
            next.erase(next.begin() + std::ptrdiff_t(i));
            next.insert(next.begin() + std::ptrdiff_t(action.destination), cut);
            // The destination is the cut's index after the move. With cuts of 2, 3 and 4 seconds,
            // moving the first to index 2 gives 3, 4, 2 and lands at 7.
            landing = 0;
            for (std::size_t k = 0; k < action.destination; ++k) landing += next[k].end - next[k].start;
            break;
        }
        case Kind::trim: {
            const double s = snapToFrame(action.time, m->duration, f);
            TimelineCut trimmed = cut;
            // The fixed edge limits the moving one, so that one frame remains.
            if (action.startEdge) trimmed.start = std::max(0.0, std::min(s, cut.end - f));
            else trimmed.end = std::min(std::max(s, cut.start + f), m->duration);
            const double newLength = trimmed.end - trimmed.start;
            trimmed.sound = fittedLevel(cutLevel(cut), newLength);
            next.set(i, std::move(trimmed));
            // After an end trim the playhead goes to the last remaining frame, because the end
            // itself already belongs to the next cut.
            landing = action.startEdge ? starts[i] : starts[i] + std::max(0.0, newLength - f);
            break;
        }
        case Kind::split: {
            // locate works on the cut under the playhead, so a selected cut can be split only
            // while the playhead is in it.
            if (cutIndex(playhead) != i) return std::nullopt;
            const auto p = locate(playhead);
            if (!p) return std::nullopt;
            const TimelineLevel level = cutLevel(cut);
            TimelineCut first = cut;
            first.end = *p;
            // Only the outer fades survive: the first half keeps the fade-in and the second the
            // fade-out, leaving none at the join.
            first.sound = fittedLevel({level.volume, level.fadeIn, 0}, *p - cut.start);
            TimelineCut second = cut;
            second.id = Uuid::random();
            second.start = *p;
            second.sound = fittedLevel({level.volume, 0, level.fadeOut}, cut.end - *p);
            next.set(i, std::move(first));
            next.insert(next.begin() + std::ptrdiff_t(i + 1), std::move(second));
            landing = starts[i] + (*p - cut.start);
            break;
        }
        case Kind::duplicate: {
            TimelineCut copy = cut;
            copy.id = Uuid::random();
            next.insert(next.begin() + std::ptrdiff_t(i + 1), std::move(copy));
            landing = starts[i] + length;
            break;
        }
        case Kind::remove:
            next.erase(next.begin() + std::ptrdiff_t(i));
            // The following cut moves up to the same start. Removing the last of several has no
            // follower, so the playhead goes to the start of the one before.
            landing = (i + 1 == cuts.size() && cuts.size() > 1) ? starts[i - 1] : starts[i];
            break;
        case Kind::toggleMute:
            if (!m->hasAudio) return std::nullopt;
            next.update(i, [](TimelineCut& c) { c.muted = !c.muted; });
            break;
        case Kind::restore:
            next.update(i, [&](TimelineCut& c) {
                c.start = 0;
                c.end = m->duration;
            });
            landing = starts[i];
            break;
        case Kind::add:
            break;
        }
    }

    // pushUndo has to run before the assignment, as it snapshots the current cuts, and reindex
    // before the clamp, which needs the new duration.
    if (next == cuts) return std::nullopt;
    pushUndo(playhead);
    cuts = std::move(next);
    reindex();
    return std::min(std::max(landing, 0.0), duration);
}

}  // namespace kelmo
