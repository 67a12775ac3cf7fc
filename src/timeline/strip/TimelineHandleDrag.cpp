/*
 * Converts a press and the pointer positions that follow into new poses, and offers similar
 * changes as single steps through named actions. begin() freezes the box and picks the grip. Moves
 * and scales are computed from that frozen box and the start point, so repeated updates do not
 * pile up error, while rotation accumulates from one update to the next. The gesture holds one
 * drag between began and ended and returns nothing outside that span.
 */
#include "timeline/strip/TimelineHandleDrag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace kelmo {

namespace {
constexpr double kSnapPoints = 5;
constexpr double kTurnSnap = 15;      // degrees
constexpr double kTurnSnapReach = 2;  // degrees
constexpr double kMinimumScale = 0.02;
constexpr double kMaximumScale = 10;
constexpr double kMaximumTurn = 1080;

double clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// One axis of a move: the centre line, the near edge and the far edge, the nearest
// winning (the earlier on a tie) when it lies within 5 pt.
double snapAxis(double position, double size, double half, std::optional<double>& guide) {
    // Targets are positions for the picture's centre, guides the lines to show for them. With size
    // 1000 and half 200, a centre at 203 snaps to 200, which puts the near edge on 0, and the
    // guide is 0.
    const double targets[3] = {size / 2, half, size - half};
    const double guides[3] = {size / 2, 0, size};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(targets[i] - position) < std::fabs(targets[best] - position)) best = i;
    if (std::fabs(targets[best] - position) <= kSnapPoints) {
        guide = guides[best];
        return targets[best];
    }
    return position;
}
}  // namespace

TimelineHandleDrag TimelineHandleDrag::begin(const TimelineHandleBox& box, HandlePoint start) {
    TimelineHandleDrag drag;
    drag.box = box;
    drag.grip = box.gripAt(start);
    drag.start = start;
    drag.pose = box.pose;
    drag.turn = box.pose.rotation;
    // The press angle is the reference for the first turn step, so grabbing the grip does not make
    // the picture jump.
    drag.lastAngle = std::atan2(start.y - box.center.y, start.x - box.center.x);
    return drag;
}

std::optional<HandleChange> TimelineHandleDrag::update(HandlePoint point, bool snapping) {
    const double w = box.viewSize.width;
    const double h = box.viewSize.height;
    // Leaves before any state changes, so a bad point keeps the last pose and guides. The sides
    // must be positive because the move divides by them.
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !(w > 0) || !(h > 0)) return std::nullopt;
    // Guides belong to a single update; without the reset, a line would stay after the picture
    // left it.
    guideX.reset();
    guideY.reset();
    const HandlePoint c = box.center;
    LayerPose next = box.pose;
    switch (grip) {
        case TimelineHandleBox::Grip::move: {
            // Adding the pointer's travel to the old centre keeps the picture under the pointer
            // wherever it was grabbed.
            double x = c.x + (point.x - start.x);
            double y = c.y + (point.y - start.y);
            if (snapping) {
                // The turned bounds are used, not halfSize, so it is the visible extent of a
                // rotated picture that meets the edge.
                x = snapAxis(x, w, box.halfExtent.width, guideX);
                y = snapAxis(y, h, box.halfExtent.height, guideY);
            }
            next.x = clamp(x / w, -2, 3);
            next.y = clamp(y / h, -2, 3);
            break;
        }
        case TimelineHandleBox::Grip::scale: {
            const double s0 = box.pose.scale;
            const double dx = point.x - c.x, dy = point.y - c.y;
            const double ex = start.x - c.x, ey = start.y - c.y;
            const double dot = dx * ex + dy * ey;
            const double length2 = ex * ex + ey * ey;
            // Projects the pointer onto the line from the centre to the press: pressed 100 points
            // out and dragged to 150, the scale grows 1.5 times, and sideways motion has no
            // effect. Dragging past the centre gives a negative value, which the clamp below
            // raises to the minimum. The length test avoids dividing by almost zero.
            double v = (length2 < 1 ? dot : dot / length2) * s0;
            if (snapping && s0 > 0) {
                // Half extents at scale 1, so a distance to an edge divided by one of them is the
                // scale at which the picture touches that edge.
                const double bw = box.halfExtent.width / s0;
                const double bh = box.halfExtent.height / s0;
                struct Candidate {
                    double scale;
                    bool vertical;
                    double at;
                };
                const Candidate all[4] = {{c.x / bw, true, 0}, {(w - c.x) / bw, true, w},
                                          {c.y / bh, false, 0}, {(h - c.y) / bh, false, h}};
                const Candidate* best = nullptr;
                for (const Candidate& candidate : all) {
                    // Phrased so that NaN from a zero extent fails it too, as does infinity.
                    if (!(candidate.scale >= kMinimumScale && candidate.scale <= kMaximumScale)) continue;
                    if (!best || std::fabs(candidate.scale - v) < std::fabs(best->scale - v)) best = &candidate;
                }
                // Converts the scale difference into points along the larger half extent. With bw
                // 500, the larger of the two, and a candidate of 1, a scale of 0.992 is 4 points
                // off and snaps; 0.98 is 10 off and does not.
                if (best && std::max(bw, bh) * std::fabs(best->scale - v) <= kSnapPoints) {
                    v = best->scale;
                    (best->vertical ? guideX : guideY) = best->at;
                }
            }
            next.scale = clamp(v, kMinimumScale, kMaximumScale);
            break;
        }
        case TimelineHandleBox::Grip::rotate: {
            // This close to the centre a small movement swings the angle widely. lastAngle is left
            // alone, so the turn resumes from the last good direction.
            if (std::hypot(point.x - c.x, point.y - c.y) <= 4) return std::nullopt;
            const double a = std::atan2(point.y - c.y, point.x - c.x);
            // Sine and cosine wrap the step into half a turn either way: going from 179 to -179
            // degrees counts as +2, not -358. This lets turn run past a full circle.
            const double step = std::atan2(std::sin(a - lastAngle), std::cos(a - lastAngle));
            turn = clamp(turn + step * 180 / std::numbers::pi, -kMaximumTurn, kMaximumTurn);
            lastAngle = a;
            next.rotation = turn;
            // Only the reported rotation snaps; turn keeps the raw value, so slow dragging can
            // leave a snap. A turn of 46.5 reports 45, while 47 stays 47.
            if (snapping) {
                const double r = kTurnSnap * std::round(turn / kTurnSnap);
                if (std::fabs(turn - r) < kTurnSnapReach) next.rotation = r;
            }
            break;
        }
    }
    // Compares with the last reported pose, not the starting one, so returning to the start is
    // still reported.
    if (next == pose) return std::nullopt;
    pose = next;
    const bool first = !produced;
    produced = true;
    return HandleChange{next, first};
}

void TimelineHandleGesture::began(const TimelineHandleBox& box, HandlePoint start) {
    drag_ = TimelineHandleDrag::begin(box, start);
}

std::optional<HandleChange> TimelineHandleGesture::changed(HandlePoint point, bool snapping) {
    if (!drag_) return std::nullopt;
    return drag_->update(point, snapping);
}

std::optional<HandleChange> TimelineHandleGesture::ended(HandlePoint point, bool snapping, const LayerPose& pose) {
    if (!drag_) return std::nullopt;
    // A plain click ends without an update, because snapping could otherwise shift a picture lying
    // near a guide. If the pose has changed since the press, the update runs even when the pointer
    // is back at its start.
    if (point == drag_->start && pose == drag_->box.pose) {
        drag_.reset();
        return std::nullopt;
    }
    auto change = drag_->update(point, snapping);
    drag_.reset();
    return change;
}

namespace TimelineHandleAccess {

const std::vector<std::pair<Action, std::string>>& actions() {
    static const std::vector<std::pair<Action, std::string>> all = {
        {Action::center, "Center"},
        {Action::moveLeft, "Move left"},
        {Action::moveRight, "Move right"},
        {Action::moveUp, "Move up"},
        {Action::moveDown, "Move down"},
        {Action::rotateClockwise, "Rotate clockwise"},
        {Action::rotateCounterclockwise, "Rotate counterclockwise"},
    };
    return all;
}

std::string label() { return "Transform selected video"; }

std::string help() {
    return "Drag to move, use corners to scale or the round handle to rotate. Hold Alt to turn off snapping.";
}

std::string value(const LayerPose& pose) {
    // snprintf cuts off text that does not fit the buffer instead of overrunning it.
    char text[160];
    std::snprintf(text, sizeof text, "X %.0f%%, Y %.0f%%, scale %.0f%%, rotation %.1f degrees", pose.x * 100,
                  pose.y * 100, pose.scale * 100, pose.rotation);
    return text;
}

std::optional<LayerPose> perform(Action action, const LayerPose& pose) {
    LayerPose next = pose;
    bool changed = false;
    switch (action) {
        case Action::center:
            // Set by hand because centring may change either coordinate; the other actions compare
            // the one field they step.
            changed = pose.x != 0.5 || pose.y != 0.5;
            next.x = 0.5;
            next.y = 0.5;
            break;
        case Action::moveLeft: next.x -= 0.01; changed = next.x != pose.x; break;
        case Action::moveRight: next.x += 0.01; changed = next.x != pose.x; break;
        case Action::moveUp: next.y -= 0.01; changed = next.y != pose.y; break;
        case Action::moveDown: next.y += 0.01; changed = next.y != pose.y; break;
        case Action::rotateClockwise: next.rotation += 1; changed = next.rotation != pose.rotation; break;
        case Action::rotateCounterclockwise: next.rotation -= 1; changed = next.rotation != pose.rotation; break;
    }
    // A step to an invalid pose is refused, not clamped, so the caller gets either a usable change
    // or nothing.
    if (!changed || !next.isValid()) return std::nullopt;
    return next;
}

std::optional<LayerPose> adjust(bool increment, const LayerPose& pose) {
    LayerPose next = pose;
    // Near a limit the step shortens: 0.04 goes down to 0.02. At the limit the scale is unchanged
    // and nothing is returned.
    next.scale = clamp(pose.scale + (increment ? 0.05 : -0.05), kMinimumScale, kMaximumScale);
    if (next.scale == pose.scale || !next.isValid()) return std::nullopt;
    return next;
}

}  // namespace TimelineHandleAccess

}  // namespace kelmo
