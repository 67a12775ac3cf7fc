/*
 * Tracks one image detail by matching small sampled patches, walking a buffer of proxies from its
 * end to its start. Follower::start() fixes the reference patch; followBackward() then calls
 * search() once per proxy, and search() tries many candidates through evaluate(), which samples,
 * normalises and scores them. The Follower carries the state between steps: pose, velocity,
 * template, time and the count of weak matches. Its scratch patch is shared working space that
 * evaluate() overwrites, so it holds the last patch sampled, not the best one.
 */
#include "framing/MaskTrackerSearch.h"

#include "platform/core/Problem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelmo::MaskTracker {

namespace {

constexpr double kMinSSD = 578;  // 289 samples × a variance of 2
const char* const kBadAnchor = "Place the center on a distinct detail away from the edge, then try again.";

double dot(const Patch& a, const Patch& b) {
    double sum = 0;
    for (int k = 0; k < kPatchSize; ++k) sum += a[k] * b[k];
    return sum;
}

// The square of half size h around (x, y) lies inside the proxy with room for the
// bilinear partner on the right and below. False for anything not a number.
bool inside(const ProxyView& p, double x, double y, double h) {
    // Strict on the right and bottom because samplePatch() also reads column c + 1 and row r + 1:
    // at width 320, x + h stays below 319, so c is at most 318 and its partner 319 is the last
    // column.
    return x >= h && x + h < static_cast<double>(p.width - 1) && y >= h && y + h < static_cast<double>(p.height - 1);
}

}  // namespace

PatchStats samplePatch(const ProxyView& proxy, double x, double y, double h, Patch& out) {
    // Seventeen samples have sixteen gaps, so the side 2h is divided by 16; h = 8 gives a step of
    // exactly one pixel.
    const double step = 2 * h * 0.0625;
    const double left = x - h, top = y - h;
    const std::int64_t W = proxy.width;
    const std::uint8_t* luma = proxy.luma;
    double sum = 0, squares = 0;
    for (int i = 0; i < kPatchSide; ++i) {
        const double sy = top + i * step;
        const auto r = static_cast<std::int64_t>(sy);
        const double fy = sy - static_cast<double>(r);
        const std::uint8_t* row0 = luma + r * W;
        const std::uint8_t* row1 = row0 + W;
        for (int j = 0; j < kPatchSide; ++j) {
            const double sx = left + j * step;
            const auto c = static_cast<std::int64_t>(sx);
            const double fx = sx - static_cast<double>(c);
            const double p00 = row0[c], p10 = row0[c + 1], p01 = row1[c], p11 = row1[c + 1];
            const double upper = p00 + fx * (p10 - p00);
            const double lower = p01 + fx * (p11 - p01);
            const double value = upper + fy * (lower - upper);
            out[i * kPatchSide + j] = value;
            sum += value;
            squares += value * value;
        }
    }
    PatchStats stats;
    stats.mean = sum / kPatchSize;
    // Gives the squared deviations without a second pass. Rounding can leave a flat patch slightly
    // below zero, hence the clamp before the root; dividing by 17 is dividing by the root of 289.
    stats.ssd = squares - sum * stats.mean;
    stats.sigma = std::sqrt(std::max(stats.ssd, 0.0)) / kPatchSide;
    return stats;
}

void normalise(Patch& patch, const PatchStats& stats) {
    // Needs ssd above zero, so callers compare it with kMinSSD first.
    const double length = std::sqrt(stats.ssd);
    for (double& v : patch) v = (v - stats.mean) / length;
}

Follower Follower::start(const ProxyView& anchor, const LocalMask& mask, const Orientation& orientation,
                         double sampleInterval) {
    double u = 0, v = 0;
    orientation.toSource.apply(mask.centerX, mask.centerY, u, v);
    const double W = static_cast<double>(anchor.width), H = static_cast<double>(anchor.height);
    // Pixel centres sit at whole numbers, so u = 0.5 at width 320 becomes 159.5; keyframe()
    // reverses this.
    const double x = W * u - 0.5, y = H * v - 0.5;
    const double margin = std::min({x, y, W - 1 - x, H - 1 - y});
    const double D = std::min(W, H) * mask.radius * 0.78;
    if (!std::isfinite(margin) || !std::isfinite(D)) throw Problem(kBadAnchor);
    const double radius = std::min(margin - 1, std::clamp(D, 7.0, 70.0));
    if (!(radius >= 6)) throw Problem(kBadAnchor);
    // std::min can pass over a NaN in y, so the bounds are tested once more; the !(...) form makes
    // NaN fail.
    if (!(radius <= x && x + radius < W - 1 && radius <= y && y + radius < H - 1)) throw Problem(kBadAnchor);

    Follower f;
    const PatchStats stats = samplePatch(anchor, x, y, radius, f.reference);
    if (!(stats.ssd > kMinSSD && stats.sigma >= 2.4)) throw Problem(kBadAnchor);
    normalise(f.reference, stats);
    f.width = anchor.width;
    f.height = anchor.height;
    f.radius = radius;
    f.templ = f.reference;
    f.scratch = f.reference;
    f.pose = Pose{x, y, 1};
    f.time = anchor.time;
    f.interval = sampleInterval;
    return f;
}

void Follower::evaluate(const ProxyView& proxy, double x, double y, double s, double px, double py, double s0,
                        Candidate& best) {
    if (!(s >= 0.45 && s <= 2.1)) return;
    const double h = s * radius;
    if (!inside(proxy, x, y, h)) return;
    const PatchStats stats = samplePatch(proxy, x, y, h, scratch);
    if (!(stats.ssd > kMinSSD && stats.sigma > 1.5)) return;
    normalise(scratch, stats);
    const double cR = dot(reference, scratch);
    const double cT = dot(templ, scratch);
    // Distance is penalised relative to the patch size: 10 pixels off at a reach of 20 costs 0.021
    // × 0.25, about 0.005.
    const double reach = radius * s0;
    const double change = (s - s0) / s0;
    const double score =
        0.22 * cR + 0.78 * cT - 0.021 * ((x - px) * (x - px) + (y - py) * (y - py)) / (reach * reach) - 0.6 * change * change;
    if (score > best.score) best = Candidate{x, y, s, score, cR, cT};
}

std::optional<Pose> search(Follower& f, const ProxyView& proxy) {
    if (proxy.width != f.width || proxy.height != f.height) return std::nullopt;
    const double dt = proxy.time - f.time;
    if (dt == 0 || !std::isfinite(dt) || std::abs(dt) > std::max(3.5 * f.interval, 0.25)) return std::nullopt;

    // Unsigned, because velocity is measured in the order the proxies are visited, whichever way
    // time runs. The cap limits how far a long gap can extrapolate.
    const double steps = std::min(std::abs(dt) / f.interval, 1.7);
    const double px = f.pose.x + steps * f.velocityX;
    const double py = f.pose.y + steps * f.velocityY;
    const double s0 = f.pose.scale;
    // If no candidate can be scored, the matches stay at -1 and the acceptance test below reports
    // a loss.
    Candidate best{px, py, s0, -std::numeric_limits<double>::infinity(), -1, -1};
    const double u = std::max(0.14 * f.radius * s0, 1.5);

    for (int m = -2; m <= 2; ++m)
        for (int k = -2; k <= 2; ++k) f.evaluate(proxy, px + k * u, py + m * u, s0, px, py, s0, best);
    if (best.templateMatch < 0.81)
        for (int m = -5; m <= 5; ++m)
            for (int k = -5; k <= 5; ++k) {
                // The inner 25 positions were scored above; only the 96 around them are new.
                if (std::abs(m) <= 2 && std::abs(k) <= 2) continue;
                f.evaluate(proxy, px + k * u, py + m * u, s0, px, py, s0, best);
            }
    for (const double level : {0.5, 0.25, 0.125, 0.0625}) {
        // Copied because evaluate() replaces best during the loops; reading best directly would
        // shift the grid midway.
        const double bx = best.x, by = best.y, bs = best.scale;
        const double d = u * level;
        for (int m = -1; m <= 1; ++m)
            for (int k = -1; k <= 1; ++k) {
                if (m == 0 && k == 0) continue;
                f.evaluate(proxy, bx + k * d, by + m * d, bs, px, py, s0, best);
            }
        const double x = best.x, y = best.y;
        f.evaluate(proxy, x, y, bs - level * 0.1 * s0, px, py, s0, best);
        f.evaluate(proxy, x, y, bs + level * 0.1 * s0, px, py, s0, best);
    }

    const double cT = best.templateMatch, cR = best.referenceMatch;
    if (!(cT > 0.52 && cR > 0.12)) return std::nullopt;
    // Weak matches are still accepted twice in a row; the third ends the track. One strong match
    // resets the count.
    if (cT < 0.69 || cR < 0.24) {
        if (++f.weakMatches >= 3) return std::nullopt;
    } else {
        f.weakMatches = 0;
    }

    const double h = f.radius * best.scale;
    if (!inside(proxy, best.x, best.y, h)) return std::nullopt;
    // The winner is sampled again, since scratch holds whichever candidate was scored last. Every
    // exit comes before the template is touched.
    const PatchStats stats = samplePatch(proxy, best.x, best.y, h, f.scratch);
    if (!(stats.ssd > kMinSSD && stats.sigma > 1.5)) return std::nullopt;
    normalise(f.scratch, stats);
    const double rate = cT > 0.75 ? 0.3 : 0.1;
    double length = 0;
    for (int k = 0; k < kPatchSize; ++k) {
        f.templ[k] += (f.scratch[k] - f.templ[k]) * rate;
        length += f.templ[k] * f.templ[k];
    }
    // Blending shortens the vector, and a dot product is a correlation only at unit length.
    const double norm = std::sqrt(std::max(length, 0.00000001));
    for (double& value : f.templ) value /= norm;

    // The floor keeps a tiny time gap from inflating the velocity. Moving 4 pixels in one step
    // with an old velocity of 2 gives 2.6 + 0.7 = 3.3.
    const double per = std::max(steps, 0.5);
    f.velocityX = 0.65 * (best.x - f.pose.x) / per + 0.35 * f.velocityX;
    f.velocityY = 0.65 * (best.y - f.pose.y) / per + 0.35 * f.velocityY;
    f.pose = Pose{best.x, best.y, best.scale};
    f.time = proxy.time;
    return f.pose;
}

MaskKeyframe keyframe(const Pose& pose, double seconds, std::int64_t width, std::int64_t height,
                      const Orientation& orientation) {
    double x = 0, y = 0;
    orientation.toDisplay.apply((pose.x + 0.5) / static_cast<double>(width), (pose.y + 0.5) / static_cast<double>(height),
                                x, y);
    return MaskKeyframe{seconds, std::max(std::min(x, 1.0), 0.0), std::max(std::min(y, 1.0), 0.0), pose.scale};
}

void followBackward(std::vector<Proxy>& buffer, Follower& follower, bool& lost, std::vector<MaskKeyframe>& keyframes,
                    const Orientation& orientation, const CancellationToken& cancellation,
                    const std::function<void(std::size_t)>& released) {
    while (!buffer.empty()) {
        if (cancellation.isCancelled()) {
            buffer.clear();
            if (released) released(0);
            throw Cancelled{};
        }
        const Proxy& proxy = buffer.back();
        const std::optional<Pose> pose = search(follower, ProxyView::of(proxy));
        if (!pose) {
            lost = true;
            buffer.clear();
        } else {
            // proxy refers into the buffer, so the keyframe is built before pop_back() destroys
            // it.
            keyframes.push_back(keyframe(*pose, proxy.time, proxy.width, proxy.height, orientation));
            buffer.pop_back();
        }
        if (released) released(buffer.size());
    }
}

}  // namespace kelmo::MaskTracker
