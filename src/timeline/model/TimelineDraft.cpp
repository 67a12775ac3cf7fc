/*
 * Keeps the editable timeline together with what is derived from its cuts: start times, total
 * duration and a sorted table of motions. reindex rebuilds these after cuts are replaced, while
 * setMotion, which changes no length, adjusts the motion table alone. The setters test the new
 * value first, then record the old state for undo, then change the draft. Playhead questions start
 * at cutIndex, on which locate and target build. The mix, the plan and the trimmed frames are
 * handed out as values of their own.
 */
#include "timeline/model/TimelineDraft.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/media/MediaTime.h"

namespace kelmo {

namespace {
// Hundredths of a second per tick of the timecode.
constexpr std::int32_t kHundredths = 100;
// Just under half a frame: a key within this of the time is "on this frame".
constexpr double kKeyTolerance = 0.49;

}  // namespace

namespace {
// Binary search over entries sorted by cut index. It yields the first entry not below `index`,
// which may belong to a later cut or be the end, so callers compare the index before using it.
auto entryAt(auto& entries, std::size_t index) {
    return std::lower_bound(entries.begin(), entries.end(), index,
                            [](const auto& entry, std::size_t i) { return entry.first < i; });
}
}  // namespace

const ClipMotion* CutMotions::find(std::size_t index) const {
    const auto found = entryAt(entries_, index);
    return found != entries_.end() && found->first == index ? found->second : nullptr;
}

const ClipMotion& CutMotions::at(std::size_t index) const {
    const ClipMotion* motion = find(index);
    if (!motion) throw std::out_of_range("no motion at this cut");
    return *motion;
}

// Copies the motions themselves rather than the pointers, so the map does not depend on the
// draft's cuts. The entries ascend, which makes the end the right hint for each insertion.
std::map<std::size_t, ClipMotion> CutMotions::copy() const {
    std::map<std::size_t, ClipMotion> table;
    for (const auto& [index, motion] : entries_) table.emplace_hint(table.end(), index, *motion);
    return table;
}

void CutMotions::set(std::size_t index, const ClipMotion* motion) {
    const auto found = entryAt(entries_, index);
    // The search position is also the insertion point that keeps the entries sorted.
    if (found != entries_.end() && found->first == index) found->second = motion;
    else entries_.emplace(found, index, motion);
}

void CutMotions::erase(std::size_t index) {
    const auto found = entryAt(entries_, index);
    if (found != entries_.end() && found->first == index) entries_.erase(found);
}

// A cut absent from the map has the default motion.
ClipMotion TimelinePlan::motion(std::size_t cutIndex) const {
    const auto found = motions.find(cutIndex);
    return found != motions.end() ? found->second : ClipMotion{};
}

const TimelineMedia* TimelineDraft::mediaFor(const Url& url) const {
    const auto found = media.find(url);
    return found != media.end() ? &found->second : nullptr;
}

// Recomputes the tables that depend on the cuts. Cuts of 2, 3 and 4 seconds give starts 0, 2 and 5
// and a duration of 9. The motion table holds pointers into the cuts, so it must be rebuilt
// whenever the list is replaced. Indices ascend here, so appending keeps it sorted.
void TimelineDraft::reindex() {
    motions.clear();
    starts.clear();
    starts.reserve(cuts.size());
    double sum = 0;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const TimelineCut& cut = cuts[i];
        if (cut.motion) motions.append(i, &*cut.motion);
        starts.push_back(sum);
        sum += cut.end - cut.start;
    }
    duration = sum;
}

// Derived tables are left out of the state, because restore recomputes them.
TimelineDraft::State TimelineDraft::snapshot(double playhead) const { return {canvas, sounds, master, cuts, playhead}; }

void TimelineDraft::restore(State state) {
    canvas = std::move(state.canvas);
    sounds = std::move(state.sounds);
    master = state.master;
    cuts = std::move(state.cuts);
    reindex();
}

// Call before changing anything, since it stores the draft as it stands. Past the limit the oldest
// step is dropped, and redo is cleared because its states continue from a timeline that is about
// to change.
void TimelineDraft::pushUndo(double playhead) {
    undo.push_back(snapshot(playhead));
    if (undo.size() > kUndoLimit) undo.erase(undo.begin());
    redo.clear();
}

// With `record` false the change joins the latest undo step, whose stored state already precedes
// it. A new step is still made if there is none to join, or if redo holds states, which means the
// draft was reached by undoing.
void TimelineDraft::pushUndoUnlessJoining(bool record, double playhead) {
    if (record || undo.empty() || !redo.empty()) pushUndo(playhead);
}

// Moves one state across: the current draft goes onto the opposite stack and the taken one
// replaces it. The stored playhead is clamped only after restore, when `duration` belongs to the
// restored cuts.
std::optional<double> TimelineDraft::undoRedo(bool back, double playhead) {
    std::vector<State>& from = back ? undo : redo;
    std::vector<State>& to = back ? redo : undo;
    if (from.empty()) return std::nullopt;
    State state = std::move(from.back());
    from.pop_back();
    to.push_back(snapshot(playhead));
    const double stored = state.playhead;
    restore(std::move(state));
    return std::min(std::max(stored, 0.0), duration);
}

TimelineMix TimelineDraft::mix() const {
    TimelineMix result;
    result.levels.reserve(cuts.size());
    for (const TimelineCut& cut : cuts) result.levels.push_back(cutLevel(cut));
    result.sounds = sounds;
    result.master = master;
    return result;
}

// Returns false both for an unchanged canvas and for one that does not fit; neither touches the
// undo history.
bool TimelineDraft::setCanvas(const TimelineCanvas& next, bool record, double playhead) {
    if (next == canvas || !canvasFits(next)) return false;
    pushUndoUnlessJoining(record, playhead);
    canvas = next;
    return true;
}

bool TimelineDraft::setMotion(const ClipMotion& motion, std::ptrdiff_t index, bool record, double playhead) {
    if (index < 0 || std::size_t(index) >= cuts.size()) return false;
    if (!motion.isValid()) return false;
    const std::size_t i = std::size_t(index);
    // No stored motion counts as the default one, so setting the default on such a cut is no
    // change.
    if (motion == cuts[i].motion.value_or(ClipMotion{})) return false;
    pushUndoUnlessJoining(record, playhead);
    const bool plain = motion == ClipMotion{};
    cuts.update(i, [&](TimelineCut& cut) {
        if (plain) cut.motion.reset();
        else cut.motion = motion;
    });
    // The pointer is taken after the update, so that it refers to the motion as now stored in
    // `cuts`.
    if (plain) motions.erase(i);
    else motions.set(i, &*cuts[i].motion);
    return true;
}

// Bisects the starts for the last one not after `time`. With starts 0, 2 and 5, time 2 gives index
// 1, as a boundary belongs to the later cut. Times before zero give the first cut and times past
// the end the last, so only an empty timeline has no answer.
std::optional<std::size_t> TimelineDraft::cutIndex(double time) const {
    if (cuts.empty()) return std::nullopt;
    if (starts.size() < 2) return 0;
    std::size_t lo = 0, hi = starts.size();
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (time >= starts[mid]) lo = mid;
        else hi = mid;
    }
    return lo;
}

// Turns a timeline time into a source time on the cut's own frame grid, counted from its start.
// For a cut placed at 5 that starts at source second 1, with 0.04-second frames, time 6.01 is
// 25.25 frames in, rounds to 25 and gives 2.0.
std::optional<double> TimelineDraft::locate(double time) const {
    const auto i = cutIndex(time);
    if (!i) return std::nullopt;
    const TimelineCut& cut = cuts[*i];
    const TimelineMedia* m = mediaFor(cut.source);
    if (!m) return std::nullopt;
    const double fd = m->frameDuration;
    const double n = std::round((time - starts[*i]) / fd);
    const double s = cut.start + n * fd;
    // Both sides must keep at least a frame, apart from the slack, so a point at either edge of
    // the cut yields nothing.
    if ((s - cut.start) + kFrameSlack >= fd && (cut.end - s) + kFrameSlack >= fd) return s;
    return std::nullopt;
}

std::vector<Frame> TimelineDraft::trimmedFrames() const {
    std::vector<Frame> frames;
    frames.reserve(cuts.size());
    for (const TimelineCut& cut : cuts) {
        // A cut without media cannot be built by validate or the actions; skip one
        // rather than play something that is not its clip.
        const TimelineMedia* m = mediaFor(cut.source);
        if (!m) continue;
        Frame frame = m->frame;
        frame.trim = ClipRange{cut.start, cut.end};
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::optional<TimelinePlan> TimelineDraft::plan() const {
    // A default canvas and no motions leave nothing for a plan to describe.
    if (canvas == TimelineCanvas{} && motions.empty()) return std::nullopt;
    TimelinePlan result;
    // Keyed by source, so layers showing the same clip share one entry.
    for (const VideoLayer& layer : canvas.layers)
        if (const TimelineMedia* m = mediaFor(layer.source)) result.frames[layer.source] = m->frame;
    if (!cuts.empty())
        if (const TimelineMedia* m = mediaFor(cuts[0].source)) result.size = m->size;
    result.canvas = canvas;
    result.cutCount = cuts.size();
    result.motions = motions.copy();
    return result;
}

std::optional<TimelineTarget> TimelineDraft::target(double playhead, const std::optional<Uuid>& layerId) const {
    const auto index = cutIndex(playhead);
    if (!index) return std::nullopt;
    TimelineTarget result;
    result.index = *index;
    // An id that matches no layer falls back to the cut under the playhead. Even for a layer, an
    // empty timeline has already returned nothing.
    if (layerId) {
        const auto found = std::find_if(canvas.layers.begin(), canvas.layers.end(),
                                        [&](const VideoLayer& l) { return l.id == *layerId; });
        if (found != canvas.layers.end()) result.layer = *found;
    }
    const TimelineCut& cut = cuts[*index];
    const TimelineMedia* m = mediaFor(result.layer ? result.layer->source : cut.source);
    if (!m) return std::nullopt;
    result.media = *m;
    if (result.layer) {
        result.motion = result.layer->motion;
        result.offset = result.layer->offset;
        result.start = result.layer->start;
        result.end = result.layer->end;
    } else {
        result.motion = cut.motion.value_or(ClipMotion{});
        result.offset = starts[*index];
        result.start = cut.start;
        result.end = cut.end;
    }
    // Maps the playhead into source time and holds it between the start and the last frame. With
    // offset 5 and start 1, playhead 6.5 gives 2.5. The outer max makes the start win when the
    // range is shorter than a frame.
    result.time = std::max(result.start, std::min(playhead + result.start - result.offset,
                                                  result.end - m->frameDuration));
    return result;
}

// Without keys the pose applies to the whole motion. With keys, one close enough to `time` is
// overwritten, and otherwise a new key is added.
ClipMotion TimelineTarget::applyingPose(const LayerPose& pose) const {
    ClipMotion result = motion;
    if (result.keys.empty()) {
        result.pose = pose;
        return result;
    }
    // At 0.04 seconds a frame the tolerance is 0.0196, so a key one whole frame away is not taken
    // for this one.
    if (const auto key = result.keyIndex(time, kKeyTolerance * media.frameDuration)) {
        result.keys[*key].pose = pose;
        return result;
    }
    const auto later = std::find_if(result.keys.begin(), result.keys.end(),
                                    [&](const LayerKey& k) { return k.time > time; });
    // Inserting before the first later key, or at the end if there is none, keeps keys that are in
    // time order in that order.
    result.keys.insert(later, LayerKey{time, pose});
    return result;
}

std::string TimelineDraft::timecode(double seconds, bool hundredths) {
    // Hundredths through the media clock's rounding (halves away from zero); a value
    // that is not a number, infinite or beyond 64 bits of hundredths reads as zero.
    const MediaTime ticks = MediaTime::fromSeconds(seconds > 0 ? seconds : 0.0, kHundredths);
    const std::int64_t h = ticks.isNumeric() ? ticks.value() : 0;
    // There are 6,000 hundredths in a minute: 75.5 seconds is 7,550, which gives 1 minute, 15
    // seconds and 50 hundredths, or 01:15.50. Hours are not split off, so 3,600 seconds reads
    // 60:00.
    const std::int64_t minutes = h / 6000;
    const std::int64_t secs = h / 100 - minutes * 60;
    char text[64];
    if (hundredths)
        std::snprintf(text, sizeof text, "%02lld:%02lld.%02lld", (long long)minutes, (long long)secs,
                      (long long)(h % 100));
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld", (long long)minutes, (long long)secs);
    return text;
}

// The slacks let through an end slightly past the media and a length slightly under one frame, but
// the start must still lie strictly before the end.
bool TimelineDraft::cutFits(const TimelineCut& cut, const TimelineMedia& m) {
    return cut.source == m.frame.url && std::isfinite(cut.start) && std::isfinite(cut.end) && cut.start >= 0 &&
           cut.end <= m.duration + kCutEndSlack && cut.start < cut.end &&
           (cut.end - cut.start) + kFrameSlack >= m.frameDuration;
}

bool TimelineDraft::canvasFits(const TimelineCanvas& candidate) const {
    // Tested before any frames are gathered, so an oversized list costs no copying.
    if (candidate.layers.size() > TimelineCanvas::kMaximumLayers) return false;
    std::vector<Frame> items;
    for (const VideoLayer& layer : candidate.layers)
        if (const TimelineMedia* m = mediaFor(layer.source)) items.push_back(m->frame);
    if (!candidate.isValid(PersistentVector<Frame>(std::move(items)))) return false;
    // isValid knows the clips but not how long they last, so each layer's end and its one-frame
    // minimum are checked here against the media.
    for (const VideoLayer& layer : candidate.layers) {
        const TimelineMedia* m = mediaFor(layer.source);
        if (!m) return false;
        if (!(layer.end <= m->duration + kLayerEndSlack)) return false;
        if (!((layer.end - layer.start) + kFrameSlack >= m->frameDuration)) return false;
    }
    return true;
}

// The first entry for a URL stays; adding media again under the same URL changes nothing.
void TimelineDraft::addMedia(const TimelineMedia& m) { media.try_emplace(m.frame.url, m); }

}  // namespace kelmo
