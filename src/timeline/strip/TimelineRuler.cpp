/*
 * Walks the cells the window touches and spaces the ticks of each one by its own width, so a
 * tick's time comes from its cut's start and length, not from one scale for the whole strip.
 */
#include "timeline/strip/TimelineRuler.h"

#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

std::vector<RulerTick> TimelineRuler::ticks(const TimelineLayout& layout) {
    std::vector<RulerTick> out;
    if (layout.count() == 0) return out;
    const TimelineSpacing& spacing = *layout.spacing;
    const double canvas = layout.window.end - layout.window.start;
    const std::size_t first = layout.indexAt(layout.window.start);
    const std::size_t last = layout.indexAt(layout.window.end);
    for (std::size_t b = first; b <= last; ++b) {
        const double w = spacing.widths[b];
        // A 420-point cell gets 4 majors 105 points apart and 20 steps of 21 points. Without the
        // floor of 1, cells of 100 to 105 points would get no ticks.
        const long majors = std::max(1L, long(std::trunc(w / 105)));
        const long ticks = 5 * majors;
        const double rel = spacing.origins[b] - layout.window.start;
        const long from = std::max(0L, long(std::trunc((-100 - rel) * double(ticks) / w)));
        // k stops short of ticks because that position is the next cell's first tick.
        const long to = std::min(long(std::trunc((canvas - rel) * double(ticks) / w)) + 1, ticks);
        const double start = layout.draft->starts[b];
        const double length = layout.cutLength(b);
        for (long k = from; k < to; ++k) {
            RulerTick tick;
            tick.x = w * double(k) / double(ticks) + rel;
            tick.major = k % 5 == 0;
            if (tick.major) tick.label = TimelineDraft::timecode(start + double(k) / double(ticks) * length, true);
            out.push_back(std::move(tick));
        }
    }
    return out;
}

}  // namespace kelmo
