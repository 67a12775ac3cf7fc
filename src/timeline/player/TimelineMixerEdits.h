#pragma once
// What the mixer panel's controls send: the draft's mix with one value changed, and
// the drag state that makes one slider drag one undo step and keeps a camera-sound
// drag on the cut where it began while the playhead moves on.
#include "timeline/player/TimelineMixerModel.h"

#include <optional>

namespace kelmo {

struct TimelineMixerDrag {
    bool dragging = false;           // the drag has sent its first change
    std::optional<Uuid> pinnedCut;  // the cut whose camera sound the drag edits

    // A level slider's press pins the edited cut (none for a sound); the master's
    // pins nothing.
    void beginLevel(const TimelineMixerModel& model);
    void beginMaster() { pinnedCut.reset(); }
    void end() {
        dragging = false;
        pinnedCut.reset();
    }
    // The pushUndo flag of the next change: true only for a drag's first change.
    bool takePushUndo() {
        const bool first = !dragging;
        dragging = true;
        return first;
    }
};

namespace TimelineMixerEdits {

// The draft's mix with field `field` of the selected sound's level, else of the
// edited cut's level, set to `value`; unchanged when neither is there.
TimelineMix level(const TimelineMixerModel& model, MixerLevelField field, double value);
TimelineMix master(const TimelineMixerModel& model, double value);
// The mix with the selected sound's role or ducking changed; none without it.
std::optional<TimelineMix> role(const TimelineMixerModel& model, TimelineRole role);
std::optional<TimelineMix> ducking(const TimelineMixerModel& model, bool on);

}  // namespace TimelineMixerEdits

}  // namespace kelmo
