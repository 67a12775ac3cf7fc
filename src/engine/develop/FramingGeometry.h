#pragma once
// The geometry of a crop and straighten: the size of the cropped picture, where its
// centre lies in the source, and the mapping of points between the cropped frame and
// the source. The viewer, playback, the exporters, the timeline and the develop
// chain all take their numbers from here, so identical inputs give identical sizes
// everywhere. Pure arithmetic; nothing fails.
#include "engine/sources/Sizing.h"
#include "records/Framing.h"

namespace kelmo {

// A point in normalized (0..1) or pixel coordinates, origin at the top left.
struct FramePoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FramePoint&, const FramePoint&) = default;
};

// The stored fields as every operation uses them, for a source of width × height.
struct EffectiveFraming {
    double zoom = 1;    // 1..5
    double aspect = 1;  // 0.1..10, or the source's own aspect
    double angle = 0;   // radians, −π/6..π/6
    double cosine = 1;  // cos of the angle
    double sine = 0;    // sin of the angle, signed
};
EffectiveFraming effective(const Framing& framing, double width, double height);

// The crop in pixels: whole even numbers, at least 2 and at most the source's own
// side; the source size itself for the identity; (0, 0) for an unusable source.
Engine::PixelSize cropSize(const Framing& framing, double width, double height);

// The crop centre in source pixels (x from the left, y from the top), kept where the
// turned crop's bounding box stays inside the source.
FramePoint cropOffset(const Framing& framing, double width, double height);

// A normalized point of the cropped frame to the normalized point of the source, and
// back. Each returns its input when it cannot map.
FramePoint sourcePoint(const Framing& framing, FramePoint point, double width, double height);
FramePoint cropPoint(const Framing& framing, FramePoint point, double width, double height);

// A coordinate of something drawn around `value` kept whole inside 0..size: clamped
// into [m, size − m] with m = min(size / 2, margin), so an on-canvas grip stays in
// sight (and under the pointer) when its point reaches past the edge.
double keptInside(double value, double size, double margin);

}  // namespace kelmo
