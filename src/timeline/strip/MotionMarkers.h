#pragma once
// Where the keyframe diamonds of a cut or layer go: along the part of its span inside
// the window, a diamond per key, none closer than 3 points to the one before, each at
// least 4 points inside the span's ends.
#include <vector>

#include "timeline/model/ClipMotion.h"
#include "timeline/strip/TimelineLayout.h"

namespace kelmo {

struct MotionMarkers {
    static constexpr double kHeight = 10;
    static constexpr double kHalfWidth = 4;

    // What a markers view draws: `shift` is the drawn part's left edge from the span's
    // own left edge, `width` its width, `xs` the diamonds' centres from the drawn
    // part's left edge (each diamond spans x ± 4, y 1 … 9).
    struct Placement {
        double shift = 0;
        double width = 0;
        std::vector<double> xs;
        friend bool operator==(const Placement&, const Placement&) = default;
    };

    // Keys of `keys` (sorted by time, source seconds) of the source range start … end
    // that begins at `timelineStart`.
    static Placement place(const std::vector<LayerKey>& keys, double start, double end, double timelineStart,
                           const TimelineLayout& layout);

    // Two markers draw the same when their spacings are one object, their ranges and
    // windows are equal and their key lists are equal.
    static bool same(const std::vector<LayerKey>& keysA, double startA, double endA, double timelineStartA,
                     const TimelineLayout& a, const std::vector<LayerKey>& keysB, double startB, double endB,
                     double timelineStartB, const TimelineLayout& b) {
        return a.spacing == b.spacing && a.window == b.window && startA == startB && endA == endB &&
               timelineStartA == timelineStartB && keysA == keysB;
    }
};

}  // namespace kelmo
