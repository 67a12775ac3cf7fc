#pragma once
// The geometry of the selected picture under the on-canvas handles, in overlay points
// (y down): its centre, its turned outline and bounds, the outline as drawn just inside
// the picture, the corner grips kept inside the overlay, the rotate grip and which grip
// a press takes.
#include <array>

#include "timeline/model/ClipMotion.h"

namespace kelmo {
struct TimelineMedia;
}

namespace kelmo {

struct HandlePoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const HandlePoint&, const HandlePoint&) = default;
};

struct HandleSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const HandleSize&, const HandleSize&) = default;
};

struct TimelineHandleBox {
    enum class Grip { move, scale, rotate };

    LayerPose pose;
    HandleSize viewSize;
    HandlePoint center;
    HandleSize halfSize;    // half the drawn picture before turning
    double angle = 0;       // radians, clockwise on screen
    HandleSize halfExtent;  // half the axis-aligned bounds of the turned picture

    // `pictureSize` in pixels (the crop's size when the motion crops), fitted or
    // filled into the overlay and then scaled by the pose.
    static TimelineHandleBox make(const LayerPose& pose, bool fill, HandleSize pictureSize, HandleSize viewSize);

    // Top-left, top-right, bottom-right, bottom-left of the turned picture.
    std::array<HandlePoint, 4> corners() const;
    // The same corners moved `inset` points towards the centre along both sides (never
    // past it), where a stroke of twice that width lies wholly on the picture: a
    // picture that meets the overlay's edge keeps its whole outline in sight.
    std::array<HandlePoint, 4> insetCorners(double inset) const;
    // How far the outline is drawn inside the picture: half its widest stroke.
    static constexpr double kOutlineInset = 1.5;
    // The corners kept 9 pt (or half the side) inside the overlay.
    std::array<HandlePoint, 4> cornerGrips() const;
    // 25 pt above the top edge; inside the picture when that leaves the overlay; below
    // the bottom edge when the inside spot would crowd the centre.
    HandlePoint rotateGrip() const;
    // The grip a press at `point` takes: rotate, then the centre, then a corner, and
    // anywhere else moves.
    Grip gripAt(HandlePoint point) const;
};

// The picture size the handles fit, as the compositor sees it: the clip's display
// size, or the size its crop keeps when the motion crops.
HandleSize handlePictureSize(const TimelineMedia& media, const ClipMotion& motion);

}  // namespace kelmo
