/*
 * Answers where a tracked mask sits at a given time and how strongly it acts there. sample finds
 * the pose and resolved writes it into a mask without a track, while weight works out the fades
 * separately, so a caller needs both for the full effect. The lookups rely on samples in rising
 * time order, which isValid checks but the others take for granted.
 */
#include "engine/develop/MaskMotion.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

namespace {
constexpr double kStartMargin = 1e-5;   // seconds before start that still count
constexpr double kMinFade = 0.001;      // seconds
constexpr double kMaxFade = 0.12;       // seconds
constexpr double kMinStep = 1e-9;       // smallest time difference interpolated over

// The length of a fade toward a lost end: the distance to the reference time, but
// no longer than the window.
double fadeLength(double distance, double window) { return distance >= kMinFade ? std::min(distance, window) : kMinFade; }
}  // namespace

std::optional<MaskKeyframe> sample(const MaskTrack& track, double t) {
    const auto& s = track.samples;
    if (!std::isfinite(t) || s.empty()) return std::nullopt;
    if (t <= s.front().seconds) return s.front();
    if (t >= s.back().seconds) return s.back();
    std::size_t lo = 0, hi = s.size() - 1;
    // Halves the range while keeping s[lo].seconds ≤ t < s[hi].seconds, so it ends on the two
    // neighbouring samples around t.
    while (hi - lo >= 2) {
        const std::size_t mid = (lo + hi) / 2;
        if (t >= s[mid].seconds)
            lo = mid;
        else
            hi = mid;
    }
    const MaskKeyframe& a = s[lo];
    const MaskKeyframe& b = s[hi];
    // For samples at 2.0 and 2.5 s, t = 2.1 gives u = 0.2, a fifth of the way from a to b.
    const double u = (t - a.seconds) / std::max(b.seconds - a.seconds, kMinStep);
    return MaskKeyframe{t, a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.scale + (b.scale - a.scale) * u};
}

double weight(const MaskTrack& track, double t) {
    // The negated comparison also sends a NaN time to 0.
    if (!(t >= track.start - kStartMargin) || t >= track.end || track.samples.empty()) return 0;
    const double first = track.samples.front().seconds, last = track.samples.back().seconds;
    // A quarter of the sampled span, so short tracks get short fades: 0.2 s of samples fade over
    // 0.05 s, and spans from 0.48 s on reach the 0.12 s cap.
    const double span = (last - first) * 0.25;
    const double window = span >= kMinFade ? std::min(span, kMaxFade) : kMinFade;  // NaN gives the minimum
    double u = 1, v = 1;
    // With an anchor this fade acts only before it, and the one below only after it, so the weight
    // at the anchor itself is not reduced. With a first sample at 1.0 s and a 0.12 s fade, t =
    // 1.03 gives u = 0.25.
    if (track.lostBefore && (!track.anchor || t < *track.anchor)) {
        const double ref = track.anchor.value_or(track.end);
        u = (t - first) / fadeLength(ref - first, window);
    }
    if (track.lostAfter && (!track.anchor || t > *track.anchor)) {
        const double ref = track.anchor.value_or(track.start);
        v = (last - t) / fadeLength(last - ref, window);
    }
    const double w = std::min(u, v);
    return w > 0 ? std::min(w, 1.0) : 0.0;  // also 0 for a NaN
}

// The range checks are written as negated conditions so that a NaN fails them too.
bool isValid(const MaskTrack& track) {
    if (track.samples.size() < 2) return false;
    if (!std::isfinite(track.start) || !(track.start >= 0)) return false;
    if (!std::isfinite(track.end) || !(track.end > track.start)) return false;
    if (track.anchor && !(track.start <= *track.anchor && *track.anchor < track.end)) return false;
    double previous = 0;
    for (std::size_t i = 0; i < track.samples.size(); ++i) {
        const MaskKeyframe& k = track.samples[i];
        if (!(track.start <= k.seconds && k.seconds <= track.end)) return false;
        if (!(k.x >= 0 && k.x <= 1) || !(k.y >= 0 && k.y <= 1)) return false;
        if (!(k.scale >= 0.25 && k.scale <= 4)) return false;
        if (i > 0 && !(k.seconds > previous)) return false;
        previous = k.seconds;
    }
    return true;
}

// Each sample is clamped on its own, so a shift past an edge cannot be undone: x = 0.9 moved by
// 0.2 becomes 1, and moved back becomes 0.8.
MaskTrack shifted(const MaskTrack& track, double dx, double dy) {
    MaskTrack moved = track;
    auto move = [](double value, double by) {
        const double sum = value + by;
        return std::isfinite(sum) ? std::clamp(sum, 0.0, 1.0) : value;
    };
    for (MaskKeyframe& k : moved.samples) {
        k.x = move(k.x, dx);
        k.y = move(k.y, dy);
    }
    return moved;
}

LocalMask resolved(const LocalMask& mask, double t) {
    if (!mask.track) return mask;
    LocalMask out = mask;
    out.track.reset();
    if (const auto k = sample(*mask.track, t)) {
        out.centerX = k->x;
        out.centerY = k->y;
        const double r = mask.radius * k->scale;
        out.radius = std::isfinite(r) ? std::clamp(r, 0.01, 1.5) : 0.3;
    }
    return out;
}

}  // namespace kelmo
