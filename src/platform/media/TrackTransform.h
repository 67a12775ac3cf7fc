#pragma once
// The affine transform a movie track asks to be shown with (its display matrix):
// x' = a·x + c·y + tx, y' = b·x + d·y + ty, in the track's pixel coordinates with y
// pointing down, as the file stores it. A phone clip recorded upright carries a
// quarter turn: a = 0, b = 1, c = −1, d = 0.
#include <optional>

namespace kelmo {

struct MediaSize {
    double width = 0;
    double height = 0;
    bool operator==(const MediaSize&) const = default;
};

struct MediaRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const MediaRect&) const = default;
};

struct TrackTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static TrackTransform identity() { return {}; }
    // A turn by a multiple of 90 degrees, clockwise as seen on screen (y down),
    // with no translation.
    static TrackTransform quarterTurns(int clockwise);

    bool isIdentity() const { return *this == TrackTransform{}; }
    bool operator==(const TrackTransform&) const = default;

    void apply(double x, double y, double& outX, double& outY) const {
        outX = a * x + c * y + tx;
        outY = b * x + d * y + ty;
    }
    // The bounding box of a rectangle mapped through the transform.
    MediaRect apply(const MediaRect& rect) const;
    // First this, then `next`.
    TrackTransform then(const TrackTransform& next) const;
    std::optional<TrackTransform> inverted() const;

    // True when the transform only turns by quarter turns and mirrors, with unit
    // scale (every coefficient of the 2×2 part is −1, 0 or 1).
    bool isAxisAligned() const;
    // True when it swaps width and height (a quarter or three-quarter turn).
    bool swapsAxes() const { return a == 0 && d == 0; }
    // The picture size after the transform: the width and height of the rectangle
    // (0, 0, width, height) mapped through it.
    MediaSize displaySize(MediaSize natural) const;
};

}  // namespace kelmo
