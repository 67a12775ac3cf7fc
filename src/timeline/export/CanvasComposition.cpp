/*
 * Composes one output frame from back to front: background, cut picture, active layers, then the
 * bars. Each step works on the result of the one before, so the order of the calls is the stacking
 * order.
 */
#include "timeline/export/CanvasComposition.h"

#include "platform/core/Problem.h"
#include "platform/pixel/ColorSpace.h"
#include "timeline/export/LayerStreams.h"
#include "timeline/export/TimelineExporter.h"

#include <cmath>

namespace kelmo::timeline_export {

pixel::Color backgroundColor(std::int64_t rgb) {
    const pixel::TransferCurve& srgb = pixel::ColorSpace::sRGB().transfer();
    // 0xFF8000 splits into 255, 128 and 0, which become 1.0, about 0.502 and 0 before the sRGB
    // curve is decoded.
    const auto channel = [&](int shift) { return srgb.decode(double((rgb >> shift) & 0xFF) / 255.0); };
    return {channel(16), channel(8), channel(0), 1};
}

pixel::Image composeCanvas(const pixel::Image& v1, const TimelinePlan& plan, std::size_t cutIndex, double sourceTime,
                           double t, const std::map<Uuid, pixel::Image>& layers, int width, int height) {
    const double W = width, H = height;
    const pixel::Rect bounds{0, 0, W, H};
    pixel::Image canvas = pixel::Image::constant(backgroundColor(plan.canvas.background)).cropped(bounds);
    TimelineCanvas::compositeLayer(v1, plan.motion(cutIndex), canvas, sourceTime, W, H, bounds);
    if (!layers.empty()) {
        for (const VideoLayer& layer : plan.canvas.layers) {
            if (layer.hidden || !layerActive(layer, t)) continue;
            const auto picture = layers.find(layer.id);
            // An active layer without a picture in the map is left out; it does not fail the
            // frame.
            if (picture == layers.end()) continue;
            TimelineCanvas::compositeLayer(picture->second, layer.motion, canvas, layerSourceTime(layer, t), W, H,
                                           bounds);
        }
    }
    // The bars value is a fraction of the height for each bar: 0.125 of 1080 gives 135, so rows
    // 135 to 945 remain. Rounding keeps the edges on whole pixels.
    const double bar = std::round(H * plan.canvas.bars);
    if (bar > 0)
        canvas = canvas.cropped({0, bar, W, H - 2 * bar})
                     .composited(pixel::Image::constant({0, 0, 0, 1}).cropped(bounds));
    canvas = canvas.cropped(bounds);
    if (canvas.extent() != bounds) throw Problem(TimelineExporter::kCanvasChangedMessage);
    return canvas;
}

}  // namespace kelmo::timeline_export
