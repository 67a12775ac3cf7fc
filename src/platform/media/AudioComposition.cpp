/*
 * Finds one track's gain at a tick by binary search, which needs the ramps sorted by start.
 */
#include "platform/media/AudioComposition.h"

#include <algorithm>

namespace kelmo {

double gainAt(const std::vector<GainRamp>& ramps, double t) {
    if (ramps.empty() || t < double(ramps.front().start)) return 1;
    // The last ramp that starts at or before t.
    auto it = std::upper_bound(ramps.begin(), ramps.end(), t,
                               [](double time, const GainRamp& r) { return time < double(r.start); });
    const GainRamp& r = *(it - 1);
    if (t >= double(r.end) || r.end <= r.start) return r.to;
    // From 1 to 0 over ticks 0 to 600,000, tick 150,000 gives u = 0.25 and gain 0.75.
    const double u = (t - double(r.start)) / double(r.end - r.start);
    return double(r.from) + (double(r.to) - double(r.from)) * u;
}

}  // namespace kelmo
