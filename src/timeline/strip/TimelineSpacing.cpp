/*
 * Works out how wide each cut's cell is and where it begins, and keeps the last result for reuse.
 * When the minimum widths alone fill the strip, every cell gets 100 points and the total may
 * exceed the available width; otherwise the spare room goes to the longer cuts.
 */
#include "timeline/strip/TimelineSpacing.h"

#include <algorithm>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

std::shared_ptr<const TimelineSpacing> TimelineSpacing::make(const TimelineDraft& draft, double available) {
    std::vector<double> lengths;
    lengths.reserve(draft.cuts.size());
    for (const TimelineCut& cut : draft.cuts) lengths.push_back(cut.end - cut.start);
    return make(draft.starts, draft.duration, lengths, available);
}

std::shared_ptr<const TimelineSpacing> TimelineSpacing::make(const std::vector<double>& starts, double duration,
                                                             const std::vector<double>& lengths, double available) {
    auto spacing = std::make_shared<TimelineSpacing>();
    spacing->starts = starts;
    spacing->duration = duration;
    spacing->available = available;
    const std::size_t n = lengths.size();
    spacing->widths.assign(n, kMinimumWidth);
    if (double(n) * kMinimumWidth < available) {
        // Pin the shortest cuts at the minimum, each taking its 100 points out of the
        // room and its length out of the time the room is spread over.
        std::vector<double> sorted = lengths;
        std::sort(sorted.begin(), sorted.end());
        double room = available;
        double left = duration;
        double scale = room / std::max(left, 0.00001);
        // Pinning a cut lowers the scale for the rest, so going from shortest to longest settles
        // it in one pass. For 600 points and lengths 1, 4 and 15, the scale starts at 30, the 1 is
        // pinned, and 500 / 19 gives about 26.3, enough for the 4 to get 105 points.
        for (double h : sorted) {
            if (scale * h >= kMinimumWidth) break;
            room = std::max(room - kMinimumWidth, 0.0);
            left -= h;
            scale = room / std::max(left, 0.00001);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const double w = lengths[i] * scale;
            spacing->widths[i] = w > kMinimumWidth ? w : kMinimumWidth;
        }
    }
    spacing->origins.resize(n);
    double x = 0;
    for (std::size_t i = 0; i < n; ++i) {
        spacing->origins[i] = x;
        x += spacing->widths[i];
    }
    spacing->width = x;
    return spacing;
}

std::shared_ptr<const TimelineSpacing> TimelineSpacingCache::spacing(const TimelineDraft& draft, double available) {
    // TimelineRuler::same compares spacing pointers, so an equal spacing made anew would count as
    // a change.
    if (last_ && last_->available == available && last_->duration == draft.duration && last_->starts == draft.starts) {
        return last_;
    }
    last_ = TimelineSpacing::make(draft, available);
    return last_;
}

}  // namespace kelmo
