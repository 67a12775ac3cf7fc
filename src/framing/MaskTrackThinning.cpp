#include "framing/MaskTrackThinning.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kelmo {

namespace {

// How far sample k lies from the line between samples a and b, in tolerances
// (above 1 means it must be kept).
double deviation(const std::vector<MaskKeyframe>& s, std::size_t a, std::size_t b, std::size_t k, double position,
                 double scale) {
    const MaskKeyframe& p = s[a];
    const MaskKeyframe& q = s[b];
    const double u = (s[k].seconds - p.seconds) / std::max(q.seconds - p.seconds, 1e-9);
    const double dx = std::abs(p.x + (q.x - p.x) * u - s[k].x);
    const double dy = std::abs(p.y + (q.y - p.y) * u - s[k].y);
    const double ds = std::abs(p.scale + (q.scale - p.scale) * u - s[k].scale);
    const double worst = std::max({dx / position, dy / position, ds / scale});
    return std::isfinite(worst) ? worst : 2;  // a sample that is not a number is kept
}

}  // namespace

std::vector<std::size_t> keptSamples(const std::vector<MaskKeyframe>& samples, std::size_t mustKeep,
                                     double position, double scale) {
    const std::size_t n = samples.size();
    if (n <= 2) {
        std::vector<std::size_t> all(n);
        for (std::size_t i = 0; i < n; ++i) all[i] = i;
        return all;
    }
    std::vector<bool> keep(n, false);
    keep[0] = keep[n - 1] = true;
    if (mustKeep < n) keep[mustKeep] = true;
    // Splits each span at its worst sample until every dropped one fits; an explicit
    // stack, since a jagged track could nest as deep as it is long.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t from = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (keep[i]) spans.emplace_back(std::exchange(from, i), i);
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        if (b - a < 2) continue;
        std::size_t worstAt = a;
        double worst = 1;
        for (std::size_t k = a + 1; k < b; ++k) {
            const double d = deviation(samples, a, b, k, position, scale);
            if (d > worst) worst = d, worstAt = k;
        }
        if (worstAt == a) continue;
        keep[worstAt] = true;
        spans.emplace_back(a, worstAt);
        spans.emplace_back(worstAt, b);
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) kept.push_back(i);
    return kept;
}

MaskTrack thinnedTrack(const MaskTrack& track, std::size_t limit) {
    if (track.samples.size() <= limit) return track;
    std::size_t anchorAt = track.samples.size();
    if (track.anchor) {
        for (std::size_t i = 0; i < track.samples.size(); ++i)
            if (track.samples[i].seconds == *track.anchor) anchorAt = i;
    }
    double position = kThinPositionTolerance, scale = kThinScaleTolerance;
    std::vector<std::size_t> kept;
    for (int round = 0; round < 64; ++round) {
        kept = keptSamples(track.samples, anchorAt, position, scale);
        if (kept.size() <= limit) break;
        position *= 1.5;
        scale *= 1.5;
    }
    MaskTrack thin = track;
    thin.samples.clear();
    thin.samples.reserve(kept.size());
    for (std::size_t i : kept) thin.samples.push_back(track.samples[i]);
    return thin;
}

}  // namespace kelmo
