// The edits of everything on the timeline that sounds: the mix as a whole, single
// sounds on their lanes, the recording behind them, and a clip's own sound detached
// onto a lane.
#include <algorithm>
#include <cmath>

#include "platform/core/Problem.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
// The shortest piece a sound split leaves on either side, in seconds.
constexpr double kMinimumSoundPiece = 0.01;
// How close to the end of the picture a sound may begin.
constexpr double kEndMargin = 0.001;
// How far a sound may end past a replacement recording's length.
constexpr double kReplacementSlack = 0.0001;
}  // namespace

// Refuses or ignores a mix before its first write, so a false return leaves both the draft and its
// undo history as they were. The other sound edits here, except detachAudio, end in this method.
bool TimelineDraft::applyMix(const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& nextSounds,
                             double nextMaster, bool record, double playhead) {
    if (!TimelineMix::isValid(levels, nextSounds, nextMaster)) return false;
    // Levels pair with cuts by index, so the counts must match before the loops below read
    // levels[i].
    if (levels.size() != cuts.size()) return false;
    bool levelsSame = true;
    for (std::size_t i = 0; i < cuts.size() && levelsSame; ++i) levelsSame = cutLevel(cuts[i]) == levels[i];
    if (levelsSame && nextSounds == sounds && nextMaster == master) return false;
    // Runs while the draft still holds the old values. Any later and the undo step would capture a
    // partly edited draft; any earlier and an unchanged mix would leave an empty step.
    pushUndoUnlessJoining(record, playhead);
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        if (cutLevel(cuts[i]) == levels[i]) continue;
        // The level is fitted to the cut's own length, so the stored value can differ from the one
        // passed in.
        cuts.update(i, [&](TimelineCut& cut) { cut.sound = fittedLevel(levels[i], cut.end - cut.start); });
    }
    // The changed cuts are new elements: the motion index must point at them.
    if (!levelsSame) reindex();
    sounds = nextSounds;
    master = nextMaster;
    return true;
}

// Edits a copy of the sound list and hands the whole of it to applyMix, so a result that fails
// validation never reaches the draft. Returns the id to select, or none when the id is unknown,
// the edit is refused or nothing changes.
std::optional<Uuid> TimelineDraft::applySound(const SoundAction& action, const Uuid& id, double playhead) {
    using Kind = SoundAction::Kind;
    const auto found = std::find_if(sounds.begin(), sounds.end(), [&](const TimelineSound& s) { return s.id == id; });
    if (found == sounds.end()) return std::nullopt;
    const std::size_t i = std::size_t(found - sounds.begin());
    const TimelineMix current = mix();
    std::vector<TimelineSound> next = sounds;
    TimelineSound& sound = next[i];
    Uuid selection = id;

    switch (action.kind) {
    case Kind::move:
        // With a duration of 10, a value of 12 becomes 9.999 and -3 becomes 0. The inner max keeps
        // the upper bound from going negative on a timeline shorter than the margin.
        sound.offset = std::max(0.0, std::min(action.value, std::max(0.0, duration - kEndMargin)));
        break;
    case Kind::restoreFull:
        sound.offset = 0;
        sound.start = 0;
        sound.end = action.value;
        break;
    case Kind::split: {
        const double d = playhead - sound.offset;
        // Written as a negated test so that a playhead that is not a number is refused too.
        if (!(d >= kMinimumSoundPiece && sound.offset + (sound.end - sound.start) - playhead >= kMinimumSoundPiece))
            return std::nullopt;
        TimelineSound tail = sound;
        tail.id = Uuid::random();
        tail.offset = playhead;
        // For a sound at offset 2 playing source 1 to 9, a playhead at 5 gives d = 3: the front
        // keeps 1 to 4, and the tail starts at 5 playing 4 to 9.
        tail.start = sound.start + d;
        // The fade-out goes with the tail and the fade-in stays with the front. Both are zero at
        // the seam, so the split adds no dip there.
        tail.level = fitFades({sound.level.volume, 0, sound.level.fadeOut}, tail.end - tail.start);
        sound.end = sound.start + d;
        sound.level = fitFades({sound.level.volume, sound.level.fadeIn, 0}, d);
        selection = tail.id;
        // The insert may move the elements and leave the sound reference dangling, so the front is
        // finished first.
        next.insert(next.begin() + std::ptrdiff_t(i + 1), std::move(tail));
        break;
    }
    case Kind::duplicate: {
        TimelineSound copy = sound;
        copy.id = Uuid::random();
        // The copy begins where the original ends: offset 2 with source 1 to 9 puts it at 10. It
        // is refused if that lies at or past the end margin.
        copy.offset = sound.offset + (sound.end - sound.start);
        if (!(copy.offset < duration - kEndMargin)) return std::nullopt;
        selection = copy.id;
        next.insert(next.begin() + std::ptrdiff_t(i + 1), std::move(copy));
        break;
    }
    case Kind::remove:
        next.erase(next.begin() + std::ptrdiff_t(i));
        break;
    case Kind::toggleMute:
        sound.muted = !sound.muted;
        break;
    case Kind::trimToEnd:
        if (!(sound.offset < duration)) return std::nullopt;
        // With a duration of 10, a sound at offset 8 playing 3 to 7 gets the end 10 - 8 + 3 = 5.
        // The min keeps a sound that already ends earlier from growing.
        sound.end = std::min(duration - sound.offset + sound.start, sound.end);
        sound.level = fitFades(sound.level, sound.end - sound.start);
        break;
    }
    if (!applyMix(current.levels, next, current.master, true, playhead)) return std::nullopt;
    return selection;
}

// Changes a copy of the mix, so a throw halfway through the sounds leaves the draft untouched.
void TimelineDraft::replaceRecording(const Url& oldSource, const Url& newSource, double newLength, double playhead) {
    if (!(std::isfinite(newLength) && newLength > 0)) throw Problem("Check the length of the replacement file.");
    TimelineMix changed = mix();
    for (TimelineSound& sound : changed.sounds) {
        if (!(sound.source == oldSource)) continue;
        // The furthest second used counts, not the old file's length: an edit ending at 8 accepts
        // an 8 second replacement for a longer recording.
        if (sound.end > newLength + kReplacementSlack)
            throw Problem("The replacement is shorter than your edit. Choose the original recording.");
        sound.source = newSource;
    }
    if (!changed.isValid()) throw Problem("Choose a supported local recording.");
    applyMix(changed.levels, changed.sounds, changed.master, true, playhead);
}

std::optional<Uuid> TimelineDraft::detachAudio(double playhead) {
    const auto index = cutIndex(playhead);
    if (!index) return std::nullopt;
    const TimelineCut& cut = cuts[*index];
    const TimelineMedia* m = mediaFor(cut.source);
    if (!m || !m->hasAudio) return std::nullopt;
    TimelineSound sound;
    sound.source = cut.source;
    sound.offset = starts[*index];
    sound.start = cut.start;
    sound.end = cut.end;
    sound.muted = false;
    sound.level = cutLevel(cut);
    sound.role = TimelineRole::voice;
    sound.ducking = false;
    // Checked before the undo push, so a refused detach leaves no step behind.
    if (!sound.isValid()) return std::nullopt;
    pushUndo(playhead);
    // The cut is muted because its sound now plays from the lane; otherwise it would be heard
    // twice.
    cuts.update(*index, [](TimelineCut& c) { c.muted = true; });
    reindex();
    sounds.push_back(sound);
    return sound.id;
}

}  // namespace kelmo
