#include "engine/sources/ClipNeighbours.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {

bool usableRate(double rate) { return std::isfinite(rate) && rate > 0; }

// Times within this of each other count as the same instant.
constexpr double kEpsilon = 0.00001;
// A frame further than this many frame durations away is not a neighbour.
constexpr double kReach = 1.65;
// How far past the neighbour's own time it is asked for, in frame durations (and
// when the rate is unknown, in seconds).
constexpr double kNudge = 0.12;
constexpr double kUnknownNudge = 0.004;

}  // namespace

double clipFrameDuration(double frameRate) { return usableRate(frameRate) ? 1 / frameRate : 1.0 / 30; }

std::vector<NeighbourFrame> readNeighbours(double actual, double frameRate, double lo, double hi,
                                           const CancellationToken& token, const NeighbourRead& read) {
    const double d = clipFrameDuration(frameRate);
    const double nudge = usableRate(frameRate) ? kNudge * d : kUnknownNudge;
    std::vector<NeighbourFrame> kept;
    for (const double offset : {-d, d}) {
        throwIfCancelled(token);
        const double t = actual + offset;
        if (!(lo - kEpsilon <= t && t < hi - kEpsilon)) continue;
        const double asked = std::max(0.0, std::min(t + nudge, hi - kEpsilon));
        NeighbourFrame near;
        try {
            near = read(asked);
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            continue;  // a neighbour that cannot be read is left out
        }
        const double a = near.seconds;
        const double apart = std::abs(actual - a);
        if (lo <= a + kEpsilon && a < hi - kEpsilon && apart > kEpsilon && apart <= kReach * d)
            kept.push_back(std::move(near));
    }
    return kept;
}

}  // namespace kelmo
