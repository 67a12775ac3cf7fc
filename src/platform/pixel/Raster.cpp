#include "platform/pixel/Raster.h"

#include "platform/pixel/RenderContext.h"

#include <exception>

namespace kelmo::pixel {

std::optional<Image> rasterizeHalfFloat(const Image& image) {
    const Rect extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite()) return std::nullopt;
    try {
        const ColorSpace& working = ColorSpace::extendedLinearSRGB();
        Bitmap bitmap = RenderContext::shared().render(image, extent, PixelFormat::RGBAh, working);
        if (bitmap.empty()) return std::nullopt;
        // The bitmap's first row is the top of the extent; its image starts at the
        // origin, as every rasterised picture does.
        return Image::fromBitmap(bitmap, working);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace kelmo::pixel
