#pragma once
// The arithmetic of a video layer drag: how a horizontal pointer movement becomes a
// new timeline offset or a new source in or out point, within the limits of the
// timeline and the clip, with the moving edge snapped (unless Alt is held) to a cut
// boundary, the playhead or an edge of another visible layer strictly closer than 7
// points. Every call starts again from the stored layer with the whole movement
// since the press, so rounding never accumulates.
#include <vector>

#include "timeline/model/TimelineCanvas.h"
#include "timeline/strip/TimelineLayout.h"

namespace kelmo {

struct TimelineLayerEdit {
    enum class Mode { move, trimStart, trimEnd };

    static constexpr double kSnapDistance = 7;  // points, exclusive

    VideoLayer layer;       // as stored in the draft
    TimelineLayout layout;
    double playhead = 0;    // the player's time at this event

    // The shift in seconds that brings the best candidate onto a target, or 0.
    double snapOffset(const std::vector<double>& candidates) const;
    // The layer as the gesture leaves it after the pointer went from sx to cx.
    VideoLayer dragged(Mode mode, bool snapping, double sx, double cx) const;
};

}  // namespace kelmo
