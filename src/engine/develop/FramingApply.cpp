#include "engine/develop/FramingApply.h"

#include "engine/develop/FramingGeometry.h"

namespace kelmo {

pixel::Image applyFraming(const pixel::Image& image, const Framing& framing) {
    const pixel::Rect e = image.extent();
    if (e.isEmpty() || e.isInfinite()) return image;
    const Engine::PixelSize crop = cropSize(framing, e.width, e.height);
    const FramePoint offset = cropOffset(framing, e.width, e.height);
    const EffectiveFraming eff = effective(framing, e.width, e.height);
    if (eff.angle == 0 && e == pixel::Rect{0, 0, crop.width, crop.height}) return image;

    // Picture space has y upwards while the offset is measured from the top: the crop
    // centre sits at (minX + ox, maxY − oy). Move it to the origin, turn by −θ, then
    // move the origin to the middle of the crop rectangle.
    const pixel::Affine toOrigin = pixel::Affine::translation(-e.minX() - offset.x, offset.y - e.maxY());
    // Rotation by −θ from the effective cosine and sine, so the clamped angle turns by
    // exactly the numbers the crop size was computed with.
    const pixel::Affine turn{eff.cosine, -eff.sine, eff.sine, eff.cosine, 0, 0};
    const pixel::Affine toCrop = pixel::Affine::translation(crop.width / 2, crop.height / 2);
    const pixel::Affine transform = toOrigin.concatenating(turn).concatenating(toCrop);
    return image.clampedToExtent().transformed(transform).cropped({0, 0, crop.width, crop.height});
}

}  // namespace kelmo
