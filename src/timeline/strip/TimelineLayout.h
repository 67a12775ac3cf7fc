#pragma once
// A draft with its spacing and the window: converts timeline seconds to strip x and
// back, finds the cut under an x and lists the cut cells worth building. Cheap to
// copy: it shares the draft and the spacing.
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "records/Uuid.h"
#include "timeline/strip/TimelineSpacing.h"
#include "timeline/strip/TimelineWindow.h"

namespace kelmo {

struct TimelineDraft;

struct TimelineLayout {
    struct Cell {
        Uuid id;
        std::size_t index = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    std::shared_ptr<const TimelineDraft> draft;      // never null
    std::shared_ptr<const TimelineSpacing> spacing;  // made from this draft
    TimelineWindow window;

    std::size_t count() const { return spacing->widths.size(); }
    // x of a timeline time: times before 0 give 0, past the end the content width, a
    // time on a boundary belongs to the later cut.
    double xPosition(double time) const;
    // The timeline time at an x, clamped to the timeline.
    double time(double x) const;
    // The cell holding x: the last whose origin is at or left of it (0 left of all).
    std::size_t indexAt(double x) const;
    // The cells from the one under the window's start to the one under its end, and
    // `pinned` after them when it is a valid index outside that run.
    std::vector<Cell> visibleCells(std::optional<std::ptrdiff_t> pinned = std::nullopt) const;
    // The cut whose timeline range holds `time` (the last start at or before it, 0
    // with fewer than two cuts).
    std::size_t cutAt(double time) const;
    // Length of cut i in source seconds.
    double cutLength(std::size_t i) const;
};

}  // namespace kelmo
