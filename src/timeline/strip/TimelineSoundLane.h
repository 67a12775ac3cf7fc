#pragma once
// The gestures of one sound's lane: a press selects the sound; a drag of the clip
// moves it, a drag near an edge of the selected clip trims that edge; a release
// without a move seeks. Moves and trims snap a sound edge to a cut boundary within
// 7 points, always (no key turns it off). The lane never edits the draft: it hands
// one finished sound to `edit` on release, which the editor applies as one undo step.
#include <functional>
#include <optional>
#include <utility>

#include "timeline/model/AudioAnalysis.h"
#include "timeline/model/TimelineSound.h"
#include "timeline/strip/TimelineLayout.h"
#include "timeline/strip/TimelinePointerEvent.h"

namespace kelmo {

class TimelineSoundLane {
public:
    enum class Drag { move, trimStart, trimEnd };

    static constexpr double kSnapDistance = 7;   // points, inclusive
    static constexpr double kClickTravel = 3;    // points a press may travel and stay a click
    static constexpr double kPressSlack = 2;     // points outside the clip that still grab it
    static constexpr double kTrimZone = 12;      // points at each end, a third of narrower clips

    struct Snap {
        double shift = 0;     // seconds to add to the time
        double distance = 0;  // points
    };

    // The nearer boundary of the cut under `t` when it lies within 7 points; a time
    // halfway inside a cut goes to its end. None outside 0 … duration or without cuts.
    static std::optional<Snap> snapTarget(const TimelineLayout& layout, double t);

    // The sound as the gesture `mode` leaves it after the pointer went from sx to cx.
    static TimelineSound dragged(const TimelineSound& sound, const AudioAnalysis* analysis,
                                 const TimelineLayout& layout, Drag mode, double sx, double cx);

    struct Callbacks {
        std::function<void()> select;
        std::function<void(double)> seek;
        std::function<void(const TimelineSound&)> edit;
    };

    // What the lane shows and edits now; set before every event.
    void setSound(const TimelineSound& sound, const AudioAnalysis* analysis, const TimelineLayout& layout,
                  bool selected);
    void setCallbacks(Callbacks callbacks) { callbacks_ = std::move(callbacks); }

    void handlePointer(const TimelinePointerEvent& event);
    // A gesture whose release was lost: its state goes, nothing is sent.
    void endGesture();

    const std::optional<Drag>& drag() const { return drag_; }
    const std::optional<TimelineSound>& preview() const { return preview_; }
    // The sound to draw: the preview while a gesture runs, else the sound.
    const TimelineSound& shown() const { return preview_ ? *preview_ : sound_; }

private:
    TimelineSound sound_;
    const AudioAnalysis* analysis_ = nullptr;
    std::optional<TimelineLayout> layout_;
    bool selected_ = false;
    Callbacks callbacks_;
    std::optional<Drag> drag_;
    std::optional<TimelineSound> preview_;
};

// How much of a sound lies inside the timeline, in seconds.
double soundLengthInside(const TimelineSound& sound, double duration);

}  // namespace kelmo
