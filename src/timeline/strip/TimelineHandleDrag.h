#pragma once
// One drag of the on-canvas handles, and the overlay's gesture and accessibility
// rules around it. A drag works from the box of its press, so rounding never adds
// up; moves and scales snap to the canvas centre and edges within 5 pt and turns to
// every 15° within 2°, unless snapping is off (Alt held, read at every event).
#include <optional>
#include <string>
#include <vector>

#include "timeline/strip/TimelineHandleBox.h"

namespace kelmo {

struct HandleChange {
    LayerPose pose;
    bool first = false;  // the first change of a gesture, or an accessibility action
    friend bool operator==(const HandleChange&, const HandleChange&) = default;
};

struct TimelineHandleDrag {
    TimelineHandleBox box;
    TimelineHandleBox::Grip grip = TimelineHandleBox::Grip::move;
    HandlePoint start;
    LayerPose pose;
    double turn = 0;       // degrees turned so far, unsnapped
    double lastAngle = 0;  // radians, the pointer around the centre at the last update
    bool produced = false;
    std::optional<double> guideX;
    std::optional<double> guideY;

    static TimelineHandleDrag begin(const TimelineHandleBox& box, HandlePoint start);

    // The pose for the pointer at `point`; none when it did not change or cannot be
    // worked out (a point that is not finite, an empty overlay, a turn too near the
    // centre).
    std::optional<HandleChange> update(HandlePoint point, bool snapping);
};

// The overlay's pointer rule: a press starts a drag and sends nothing, every move
// and the release update it, and a release where the press was on an unchanged pose
// sends nothing, so a click never makes an undo step.
class TimelineHandleGesture {
public:
    void began(const TimelineHandleBox& box, HandlePoint start);
    std::optional<HandleChange> changed(HandlePoint point, bool snapping);
    // `pose` is the overlay's pose now (which follows the edits the drag sent).
    std::optional<HandleChange> ended(HandlePoint point, bool snapping, const LayerPose& pose);
    // A lost grab ends the drag without sending anything.
    void cancel() { drag_.reset(); }

    const std::optional<TimelineHandleDrag>& drag() const { return drag_; }

private:
    std::optional<TimelineHandleDrag> drag_;
};

// The overlay's accessibility element.
namespace TimelineHandleAccess {

enum class Action { center, moveLeft, moveRight, moveUp, moveDown, rotateClockwise, rotateCounterclockwise };

// The named actions in order, with their names.
const std::vector<std::pair<Action, std::string>>& actions();
std::string label();
std::string help();
// "X 50%, Y 50%, scale 100%, rotation 0.0 degrees".
std::string value(const LayerPose& pose);
// An action, or the adjustable step (±0.05 scale, clamped): none when the new pose
// leaves the model's ranges or does not change what the action changes.
std::optional<LayerPose> perform(Action action, const LayerPose& pose);
std::optional<LayerPose> adjust(bool increment, const LayerPose& pose);

}  // namespace TimelineHandleAccess

}  // namespace kelmo
