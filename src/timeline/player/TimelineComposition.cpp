/*
 * Builds the canvas picture bottom up and renders pictures to bitmaps. composeCanvas() starts from
 * the decoded background colour, places V1, then the active layers in plan order, and lays the
 * bars last so that they cover everything. The result stays an image description until
 * renderDisplay() turns it into pixels.
 */
#include "timeline/player/TimelineComposition.h"

#include "platform/pixel/ColorSpace.h"
#include "platform/pixel/RenderContext.h"
#include "timeline/player/LayerSamples.h"

#include <cmath>

namespace kelmo {

pixel::Image canvasBackground(std::int64_t rgb) {
    const pixel::TransferCurve& curve = pixel::ColorSpace::sRGB().transfer();
    // Takes one byte and decodes it from sRGB: for 0xFF8000 a shift of 8 gives 128, so 128/255 is
    // decoded.
    auto channel = [&](int shift) { return curve.decode(double((rgb >> shift) & 0xFF) / 255.0); };
    return pixel::Image::constant({channel(16), channel(8), channel(0), 1});
}

pixel::Image composeCanvas(const TimelinePlan& plan, std::size_t cutIndex, const pixel::Image& v1, double v1Time,
                           const std::unordered_map<Uuid, pixel::Image>& layers, double time, MediaSize size) {
    const double W = size.width, H = size.height;
    const pixel::Rect bounds{0, 0, W, H};
    pixel::Image canvas = canvasBackground(plan.canvas.background).cropped(bounds);
    TimelineCanvas::compositeLayer(v1, plan.motion(cutIndex), canvas, v1Time, W, H, bounds);
    for (const VideoLayer& layer : plan.canvas.layers) {
        if (!isLayerActive(layer, time)) continue;
        const auto found = layers.find(layer.id);
        if (found == layers.end()) continue;
        TimelineCanvas::compositeLayer(found->second, layer.motion, canvas, layerSourceTime(layer, time), W, H, bounds);
    }
    // With H = 1080 and bars = 0.125 the bar is 135, so 810 rows of canvas stay visible over
    // black.
    const double bar = std::round(H * plan.canvas.bars);
    if (bar > 0)
        canvas = canvas.cropped({0, bar, W, H - 2 * bar})
                     .composited(pixel::Image::constant({0, 0, 0, 1}).cropped(bounds));
    return canvas.cropped(bounds);
}

std::optional<pixel::Bitmap> renderDisplay(const pixel::Image& image) {
    const pixel::Rect extent = image.extent();
    // Written as !(x > 0) so that a NaN side is refused too.
    if (!(extent.width > 0) || !(extent.height > 0) || extent.isInfinite()) return std::nullopt;
    try {
        return pixel::RenderContext::shared().render(image, extent, pixel::PixelFormat::RGBA8,
                                                     pixel::ColorSpace::sRGB());
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace kelmo
