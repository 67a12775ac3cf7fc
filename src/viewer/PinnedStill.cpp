/*
 * Develops the snapshot through the engine and renders the result over its whole extent; an
 * exception from either step comes back as no picture, just like an empty render.
 */
#include "viewer/PinnedStill.h"

#include "engine/develop/Develop.h"
#include "platform/pixel/RenderContext.h"

namespace kelmo {

std::optional<pixel::Bitmap> renderPinnedStill(const GradeSnapshot& snapshot, const CancellationToken& cancel) {
    try {
        const pixel::Image developed = Engine::develop(snapshot.image, snapshot.frame.grade, snapshot.library,
                                                       snapshot.frames, std::nullopt, snapshot.time);
        const pixel::Rect extent = developed.extent();
        // An empty extent has no pixels and an infinite one no size a bitmap could have, so both
        // end before the render.
        if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
        pixel::Bitmap bitmap = pixel::RenderContext::shared().render(developed, extent, pixel::PixelFormat::RGBA8,
                                                                     pixel::ColorSpace::sRGB(), cancel);
        if (bitmap.empty()) return std::nullopt;
        return bitmap;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kelmo
