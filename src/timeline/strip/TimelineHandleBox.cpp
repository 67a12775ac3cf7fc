/*
 * Places a posed picture in the overlay as a turned box and derives the outline, the grips and the
 * hit test from it. make() fills the fields that the other methods read, so it has to come first.
 * The outline keeps the true corners, while grips are pulled into the view; gripAt measures
 * against those pulled-in positions.
 */
#include "timeline/strip/TimelineHandleBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/develop/FramingGeometry.h"
#include "timeline/model/TimelineDraft.h"

namespace kelmo {

namespace {
HandlePoint plus(HandlePoint a, HandlePoint b, double k) { return {a.x + b.x * k, a.y + b.y * k}; }

double distance(HandlePoint a, HandlePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

HandlePoint clampInto(HandlePoint p, HandleSize size, double margin) {
    return {keptInside(p.x, size.width, margin), keptInside(p.y, size.height, margin)};
}

constexpr double kCornerMargin = 9;
constexpr double kRotateMargin = 14;
constexpr double kRotateReach = 25;
}  // namespace

TimelineHandleBox TimelineHandleBox::make(const LayerPose& pose, bool fill, HandleSize picture, HandleSize view) {
    TimelineHandleBox box;
    box.pose = pose;
    box.viewSize = view;
    // A side under one pixel is treated as one, which avoids dividing by zero.
    const double kx = picture.width < 1 ? view.width : view.width / picture.width;
    const double ky = picture.height < 1 ? view.height : view.height / picture.height;
    // For 1920 × 1080 in a 960 × 960 view the factors are 0.5 and about 0.889: fitting takes 0.5
    // and gives 960 × 540, filling takes 0.889 and gives about 1707 × 960.
    const double k = fill ? std::max(kx, ky) : std::min(kx, ky);
    box.halfSize = {picture.width * k * pose.scale / 2, picture.height * k * pose.scale / 2};
    box.center = {pose.x * view.width, pose.y * view.height};
    box.angle = pose.rotation * std::numbers::pi / 180;
    const double c = std::fabs(std::cos(box.angle));
    const double s = std::fabs(std::sin(box.angle));
    // At 90 degrees the cosine is 0 and the sine 1, so the two half sides swap.
    box.halfExtent = {c * box.halfSize.width + s * box.halfSize.height,
                      c * box.halfSize.height + s * box.halfSize.width};
    return box;
}

std::array<HandlePoint, 4> TimelineHandleBox::corners() const { return insetCorners(0); }

std::array<HandlePoint, 4> TimelineHandleBox::insetCorners(double inset) const {
    // u runs along the picture's width and v along its height; with y down, a positive angle turns
    // clockwise.
    const HandlePoint u{std::cos(angle), std::sin(angle)};
    const HandlePoint v{-std::sin(angle), std::cos(angle)};
    const double hw = std::max(halfSize.width - inset, 0.0);
    const double hh = std::max(halfSize.height - inset, 0.0);
    return {plus(plus(center, u, -hw), v, -hh), plus(plus(center, u, hw), v, -hh), plus(plus(center, u, hw), v, hh),
            plus(plus(center, u, -hw), v, hh)};
}

std::array<HandlePoint, 4> TimelineHandleBox::cornerGrips() const {
    std::array<HandlePoint, 4> grips = corners();
    // Each grip is clamped by itself, so the four need not form a rectangle any more.
    for (HandlePoint& grip : grips) grip = clampInto(grip, viewSize, kCornerMargin);
    return grips;
}

HandlePoint TimelineHandleBox::rotateGrip() const {
    const HandlePoint up{std::sin(angle), -std::cos(angle)};
    const double hh = halfSize.height;
    const HandlePoint outside = plus(center, up, hh + kRotateReach);
    HandlePoint candidate = clampInto(outside, viewSize, kRotateMargin);
    // Example: an upright picture filling a view 540 high has its centre at 270 and hh 270. The
    // outside spot is at y -25, so the grip moves inside to 270 - 245 = 25. The minimum of 26
    // keeps it beyond the crowding distance of 20 tested next, unless clamping pulls it closer.
    if (!(candidate == outside))
        candidate = clampInto(plus(center, up, std::max(hh - kRotateReach, 26.0)), viewSize, kRotateMargin);
    if (distance(candidate, center) <= 20)
        candidate = clampInto(plus(center, up, -(hh + kRotateReach)), viewSize, kRotateMargin);
    return candidate;
}

TimelineHandleBox::Grip TimelineHandleBox::gripAt(HandlePoint point) const {
    if (distance(point, rotateGrip()) < 14) return Grip::rotate;
    // The centre is tested before the corners so that a tiny picture, whose corner grips crowd the
    // middle, can still be moved.
    if (distance(point, center) < 7) return Grip::move;
    for (const HandlePoint& grip : cornerGrips())
        if (distance(point, grip) < 12) return Grip::scale;
    return Grip::move;
}

HandleSize handlePictureSize(const TimelineMedia& media, const ClipMotion& motion) {
    if (!motion.crop) return {media.size.width, media.size.height};
    const auto kept = cropSize(*motion.crop, media.size.width, media.size.height);
    return {kept.width, kept.height};
}

}  // namespace kelmo
