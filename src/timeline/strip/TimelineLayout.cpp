/*
 * Maps timeline seconds to strip x and back, one cut at a time. Both directions find the cut by
 * binary search, take the clamped fraction inside it and apply that to the other scale, so each
 * cut can have its own points per second. Draft and spacing must describe the same cuts, because
 * one index is used for both.
 */
#include "timeline/strip/TimelineLayout.h"

#include <algorithm>
#include <cmath>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {
namespace {

// The last index whose value is at or below `v` (0 when `v` lies before them all).
std::size_t lastAtOrBelow(const std::vector<double>& values, double v) {
    // Needs ascending values. Of equal values the last wins, and an empty list gives 0.
    std::size_t lo = 0, hi = values.size();
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (v >= values[mid]) lo = mid;
        else hi = mid;
    }
    return lo;
}

double clamp01(double f, double nanValue) {
    // 0/0 from a cut without length or width arrives as NaN, which std::clamp would pass through.
    if (std::isnan(f)) return nanValue;
    return std::clamp(f, 0.0, 1.0);
}

}  // namespace

double TimelineLayout::cutLength(std::size_t i) const {
    const TimelineCut& cut = draft->cuts[i];
    return cut.end - cut.start;
}

std::size_t TimelineLayout::cutAt(double t) const {
    if (draft->starts.size() < 2) return 0;
    return lastAtOrBelow(draft->starts, t);
}

double TimelineLayout::xPosition(double t) const {
    if (count() == 0) return 0;
    const std::size_t i = cutAt(t);
    // With starts 0 and 4, a second cut 4 s long, origin 100 and width 50, t = 6 gives f = 0.5 and
    // x = 125.
    const double f = clamp01((t - draft->starts[i]) / cutLength(i), 0);
    return spacing->origins[i] + f * spacing->widths[i];
}

std::size_t TimelineLayout::indexAt(double x) const {
    if (count() < 2) return 0;
    return lastAtOrBelow(spacing->origins, x);
}

double TimelineLayout::time(double x) const {
    if (count() == 0) return 0;
    const std::size_t i = indexAt(x);
    const double f = clamp01((x - spacing->origins[i]) / spacing->widths[i], 1);
    return draft->starts[i] + f * cutLength(i);
}

std::vector<TimelineLayout::Cell> TimelineLayout::visibleCells(std::optional<std::ptrdiff_t> pinned) const {
    std::vector<Cell> cells;
    const std::size_t n = count();
    std::size_t first = 1, last = 0;  // an empty run
    if (n > 0) {
        first = indexAt(window.start);
        last = indexAt(window.end);
        cells.reserve(last - first + 2);
        for (std::size_t i = first; i <= last; ++i) cells.push_back({draft->cuts[i].id, i});
    }
    if (pinned && *pinned >= 0 && std::size_t(*pinned) < n) {
        const auto p = std::size_t(*pinned);
        // The pinned cell comes last whatever its index: run 3 to 6 with 1 pinned gives 3, 4, 5,
        // 6, 1.
        if (p < first || p > last) cells.push_back({draft->cuts[p].id, p});
    }
    return cells;
}

}  // namespace kelmo
