/*
 * Decides what the canvas draws from a plain CanvasInputs value, without touching a widget or the
 * studio. The choice of picture comes first: the overlay is derived from it, while the layout is
 * derived from the source, crop or picture size.
 */
#include "app/CanvasState.h"

#include "engine/develop/FramingGeometry.h"

namespace kelmo {

CanvasPicture canvasPicture(const CanvasInputs& in) {
    if (in.hasPlaybackPicture) return CanvasPicture::playback;
    if (in.hasPreview) return CanvasPicture::preview;
    if (in.hasThumb) return CanvasPicture::thumb;
    if (in.hasCameraPreview) return CanvasPicture::cameraPreview;
    return CanvasPicture::none;
}

CanvasOverlay canvasOverlay(const CanvasInputs& in) {
    const CanvasPicture picture = canvasPicture(in);
    // Only the camera preview, or no picture at all, gets past this line.
    if (picture != CanvasPicture::cameraPreview && picture != CanvasPicture::none) return CanvasOverlay::none;
    if (in.hasCameraPreview && !in.failed) return CanvasOverlay::cameraBadge;
    if (in.loading) return CanvasOverlay::spinner;
    if (in.hasPreview || in.failed) return CanvasOverlay::none;
    return CanvasOverlay::spinner;
}

bool showsUnavailable(const CanvasInputs& in) { return in.failed && !in.sourceSize; }

ViewSize canvasPictureSize(const CanvasInputs& in) {
    ViewSize size{1, 1};
    if (in.sourceSize) {
        size = *in.sourceSize;
        if (in.crop) {
            const auto cropped = cropSize(*in.crop, size.width, size.height);
            size = {double(cropped.width), double(cropped.height)};
        }
    } else if (in.pictureSize) {
        size = *in.pictureSize;
    }
    // Keeps both sides at 1 or more for the layout: 0 × 400 becomes 1 × 400.
    return {std::max(size.width, 1.0), std::max(size.height, 1.0)};
}

ViewerLayout canvasLayout(const CanvasInputs& in) {
    // Playback overrides the zoom here without changing the stored one.
    return ViewerLayout::make(in.view, canvasPictureSize(in), in.displayScale, in.playing ? ViewerZoom::fit() : in.zoom);
}

}  // namespace kelmo
