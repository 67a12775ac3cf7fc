#pragma once
// What the strip's one mouse adaptor reports: the phase of a press-drag-release
// gesture, the press point and the current point in strip content coordinates (x is
// strip x, y grows downward), and whether Alt is held at this event. Owners (the cut
// lane, the sound lanes, the layer rows, the canvas handles) apply their own click,
// drag and trim rules to these reports.
namespace kelmo {

struct StripPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const StripPoint&, const StripPoint&) = default;
};

enum class TimelinePointerPhase { began, changed, ended };

struct TimelinePointerEvent {
    TimelinePointerPhase phase = TimelinePointerPhase::began;
    StripPoint start;    // where the gesture's press was
    StripPoint current;  // where the pointer is now
    bool alt = false;    // Alt held at this event (turns snapping off where a lane allows it)
};

}  // namespace kelmo
