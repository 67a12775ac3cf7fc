/*
 * Draws one picture onto the canvas as a motion prescribes for a given moment. The crop is applied
 * first, so the fit and the centre are measured on the cropped picture. Scale, rotation and
 * position then combine into one transform, and the result is cut to the clip before opacity and
 * blending are applied. The canvas is assigned only at the very end, which is why the early
 * returns leave it untouched.
 */
#include "engine/develop/FramingApply.h"
#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Image.h"
#include "timeline/model/TimelineCanvas.h"

#include <cmath>
#include <numbers>

namespace kelmo {
namespace {

// The return after the switch covers a value that matches no enumerator and treats it as normal.
pixel::BlendMode blendMode(LayerBlend blend) {
    switch (blend) {
        case LayerBlend::normal: return pixel::BlendMode::normal;
        case LayerBlend::screen: return pixel::BlendMode::screen;
        case LayerBlend::multiply: return pixel::BlendMode::multiply;
        case LayerBlend::overlay: return pixel::BlendMode::overlay;
        case LayerBlend::lighten: return pixel::BlendMode::lighten;
        case LayerBlend::darken: return pixel::BlendMode::darken;
        case LayerBlend::add: return pixel::BlendMode::add;
    }
    return pixel::BlendMode::normal;
}

}  // namespace

void TimelineCanvas::compositeLayer(const pixel::Image& source, const ClipMotion& motion, pixel::Image& canvas,
                                    double time, double width, double height, const pixel::Rect& clip) {
    const pixel::Image picture = motion.crop ? applyFraming(source, *motion.crop) : source;
    const LayerPose pose = motion.poseAt(time);
    const pixel::Rect e = picture.extent();
    // The negated tests also stop NaN, and an empty extent has to leave here because its sides are
    // divisors below.
    if (!(pose.opacity > 0) || !(e.width > 0) || !(e.height > 0)) return;

    const double sx = width / e.width;
    const double sy = height / e.height;
    // Filling takes the larger ratio, fitting the smaller. A 1000 × 1000 picture on a 1920 × 1080
    // canvas has ratios 1.92 and 1.08: filled it becomes 1920 × 1920, fitted 1080 × 1080.
    const double base = motion.fill ? (sy >= sx ? sy : sx) : (sx > sy ? sy : sx);
    const double s = base * pose.scale;

    // Picture space is y-up while the pose measures y from the top, and a positive
    // rotation turns clockwise on screen: hence 1 - y and the negated angle.
    const pixel::Affine transform = pixel::Affine::translation(width * pose.x, height * (1 - pose.y))
                                        .rotatedBy(-pose.rotation * std::numbers::pi / 180)
                                        .scaledBy(s, s)
                                        .translatedBy(-e.midX(), -e.midY());
    const pixel::Rect placedRect = transform.apply(e).integral().intersection(clip);
    if (placedRect.isEmpty()) return;

    pixel::Image placed = picture.transformed(transform, pixel::Sampling::highQuality).cropped(placedRect);
    // The colour rows are the identity, so only alpha changes; at full opacity the step would do
    // nothing and is skipped.
    if (pose.opacity != 1)
        placed = placed.applying(pixel::ops::colorMatrix({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                                                         {0, 0, 0, pose.opacity}));
    if (motion.blend == LayerBlend::normal)
        canvas = placed.composited(canvas);
    else
        canvas = placed.blended(blendMode(motion.blend), canvas).cropped(clip);
}

}  // namespace kelmo
