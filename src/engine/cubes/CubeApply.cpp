// Applying colour cubes to pictures: the look filter of a cube, the camera-conversion
// step, and the built-in conversions. All of them only build the lazy recipe; the
// lookup runs as one fused per-pixel step between the colour conversions around it.
#include "engine/cubes/CubeApply.h"

#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/Cube.h"
#include "engine/cubes/CubeLookup.h"
#include "platform/pixel/ColorOps.h"

#include <vector>

namespace kelmo {

namespace Engine {

const pixel::ColorSpace& sRGBColorSpace() { return pixel::ColorSpace::sRGB(); }
const pixel::ColorSpace& rec709ColorSpace() { return pixel::ColorSpace::rec709(); }
pixel::RenderContext& rasterContext() { return pixel::RenderContext::shared(); }

}  // namespace Engine

namespace {

// The given space, else the picture's own; `fallback` for none and for the
// working space itself (whose values are linear light, not code values).
pixel::ColorSpace chooseSpace(const pixel::Image& image, const std::optional<pixel::ColorSpace>& space,
                              const pixel::ColorSpace& fallback) {
    const std::optional<pixel::ColorSpace>& chosen = space ? space : image.colorSpace();
    if (!chosen || chosen->isWorkingSpace()) return fallback;
    return *chosen;
}

// The lookup between the conversions from the working space to `in` and from `out`
// back. The curves run in single precision (within a few units in the last place):
// the lattice's own resolution is far coarser, and a separate precise pass would
// cost more than the lookup itself. The lookup clamps its input to 0..1, so the
// encoding into it only has to be right there, which its lookup form is at a
// quarter of the cost.
pixel::Image lookedUp(const pixel::Image& image, const pixel::ColorSpace& in, pixel::PixelOpPtr lookup,
                      const pixel::ColorSpace* out) {
    std::vector<pixel::PixelOpPtr> steps;
    if (!in.hasWorkingPrimaries()) steps.push_back(pixel::ops::linearMatrix(in.fromWorking()));
    if (!in.transfer().isLinear()) steps.push_back(pixel::ops::transferEncodeForLookup(in.transfer()));
    steps.push_back(std::move(lookup));
    if (out) {
        if (!out->transfer().isLinear()) steps.push_back(pixel::ops::transferDecode(out->transfer(), false));
        if (!out->hasWorkingPrimaries()) steps.push_back(pixel::ops::linearMatrix(out->toWorking()));
    }
    return image.applying(steps);
}

}  // namespace

bool Cube::hasCompleteLattice() const {
    return dimension >= 2 && dimension <= kMaxDimension && data && data->size() == floatCount();
}

pixel::Image Cube::filter(const pixel::Image& image) const {
    if (!hasCompleteLattice() || !cache) return image;
    pixel::PixelOpPtr lookup;
    {
        // Built once per cube and reused; the step holds no picture, so nothing
        // needs clearing after use.
        std::lock_guard lock(cache->lock);
        if (!cache->filter) cache->filter = std::make_shared<CubeLookupOp>(data, dimension);
        lookup = cache->filter;
    }
    const pixel::ColorSpace& space = Engine::sRGBColorSpace();
    return lookedUp(image, space, std::move(lookup), &space);
}

pixel::Image Cube::apply(const pixel::Image& image, std::optional<double> exposureOffset,
                         const std::optional<pixel::ColorSpace>& sourceSpace) const {
    if (transform) return CameraTransform::apply(image, sourceSpace, *transform, exposureOffset.value_or(0));
    if (!hasCompleteLattice()) return image;
    const pixel::ColorSpace& rec709 = Engine::rec709ColorSpace();
    const pixel::ColorSpace source = chooseSpace(image, sourceSpace, rec709);
    return lookedUp(image, source, std::make_shared<CubeLookupOp>(data, dimension), &rec709);
}

pixel::ColorSpace CameraTransform::sourceColorSpace(const pixel::Image& image,
                                                    const std::optional<pixel::ColorSpace>& space,
                                                    std::optional<CameraProfile> input) {
    const bool appleInput = input == CameraProfile::appleLog || input == CameraProfile::appleLog2;
    return chooseSpace(image, space, appleInput ? Engine::sRGBColorSpace() : Engine::rec709ColorSpace());
}

pixel::Image CameraTransform::apply(const pixel::Image& image, const std::optional<pixel::ColorSpace>& space,
                                    const CameraTransform& transform, double exposureOffset) {
    const pixel::ColorSpace source = sourceColorSpace(image, space, transform.input);
    auto lattice = cubeData(transform, exposureOffset);
    // A display result already is linear light in the working primaries.
    return lookedUp(image, source, std::make_shared<CubeLookupOp>(std::move(lattice), kCubeDimension),
                    transform.output ? &Engine::rec709ColorSpace() : nullptr);
}

}  // namespace kelmo
