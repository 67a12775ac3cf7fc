#pragma once
// Following one image detail from proxy to proxy: a follower keeps the detail's
// patch at the anchor frame (the reference), an adaptive template, the last pose
// and a velocity; each search predicts the detail's place, scores positions and
// scales by normalised cross-correlation against both patches with penalties for
// unlikely motion and size change, refines the best coarse to fine, and accepts
// or loses it. Everything is in proxy pixels of the encoded frame.
#include "framing/MaskTrackerClip.h"
#include "framing/MaskTrackerProxy.h"
#include "records/LocalMask.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelmo::MaskTracker {

constexpr int kPatchSide = 17;
constexpr int kPatchSize = kPatchSide * kPatchSide;
using Patch = std::array<double, kPatchSize>;

struct Pose {
    double x = 0;      // column in proxy pixels (pixel centres at whole numbers)
    double y = 0;      // row from the top
    double scale = 1;  // size relative to the anchor frame
    friend bool operator==(const Pose&, const Pose&) = default;
};

struct Candidate {
    double x = 0;
    double y = 0;
    double scale = 1;
    double score = 0;
    double referenceMatch = -1;
    double templateMatch = -1;
};

// A view of a proxy's pixels for the search.
struct ProxyView {
    std::int64_t width = 0;
    std::int64_t height = 0;
    const std::uint8_t* luma = nullptr;
    double time = 0;
    static ProxyView of(const Proxy& p) { return {p.width, p.height, p.luma.data(), p.time}; }
};

struct PatchStats {
    double mean = 0;
    double ssd = 0;    // sum of squared deviations from the mean
    double sigma = 0;  // standard deviation
};

// Samples a 17 × 17 bilinear patch of half size h around (x, y) into `out`. The
// caller keeps the square inside the proxy.
PatchStats samplePatch(const ProxyView& proxy, double x, double y, double h, Patch& out);
// Zero mean and unit length, so that the dot product of two patches is their
// normalised cross-correlation.
void normalise(Patch& patch, const PatchStats& stats);

struct Follower {
    std::int64_t width = 0;
    std::int64_t height = 0;
    double radius = 0;   // patch half size at scale 1, 6..70 proxy pixels
    Patch reference{};   // the anchor patch, zero mean and unit length
    Patch templ{};       // the adaptive patch, unit length
    Patch scratch{};     // the patch being scored
    Pose pose;
    double velocityX = 0;  // proxy pixels per sample step
    double velocityY = 0;
    double time = 0;
    double interval = 0;
    std::int64_t weakMatches = 0;

    // Starts on the anchor proxy for the mask as resolved at the anchor time. Throws
    // "Place the center on a distinct detail away from the edge, then try again."
    static Follower start(const ProxyView& anchor, const LocalMask& mask, const Orientation& orientation,
                          double sampleInterval);

    // Scores the candidate (x, y, s) against the prediction (px, py) and the
    // previous scale s0; replaces `best` when it scores strictly higher.
    void evaluate(const ProxyView& proxy, double x, double y, double s, double px, double py, double s0,
                  Candidate& best);
};

// One tracking step: the new pose on the proxy, or none when the detail is lost
// in this direction (the pose, velocity, time and template then stay as they were).
std::optional<Pose> search(Follower& follower, const ProxyView& proxy);

// The keyframe of a pose on a proxy of the follower's size, in fractions of the
// displayed frame.
MaskKeyframe keyframe(const Pose& pose, double seconds, std::int64_t width, std::int64_t height,
                      const Orientation& orientation);

// Follows the buffer from its newest proxy to its oldest, appending one keyframe
// per found pose (newest first); sets `lost` at the first failed search. Each proxy
// leaves the buffer once followed, and `released`, when given, is told how many
// are left after each step. The buffer is emptied in every case; throws Cancelled
// (checked before each search).
void followBackward(std::vector<Proxy>& buffer, Follower& follower, bool& lost, std::vector<MaskKeyframe>& keyframes,
                    const Orientation& orientation, const CancellationToken& cancellation,
                    const std::function<void(std::size_t)>& released = {});

}  // namespace kelmo::MaskTracker
