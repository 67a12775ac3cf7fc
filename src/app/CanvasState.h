#pragma once
// What the canvas area shows, as pure functions of the current shot's state: which
// picture (the played frame, the developed preview, the strip's thumbnail or the
// camera's embedded preview), the overlay over it, whether the "Preview unavailable"
// screen shows, and the viewer geometry of that picture.
#include <optional>

#include "records/Framing.h"
#include "viewer/ViewerGeometry.h"

namespace kelmo {

struct CanvasInputs {
    bool playing = false, loading = false;
    bool hasPlaybackPicture = false, hasPreview = false, hasThumb = false, hasCameraPreview = false;
    bool failed = false;  // the studio holds a failure for the current shot
    std::optional<ViewSize> sourceSize;  // the loaded source's display size
    std::optional<Framing> crop;           // the current shot's crop
    std::optional<ViewSize> pictureSize; // the shown picture's pixels
    ViewSize view{720, 480};
    double displayScale = 1;
    ViewerZoom zoom;
};

enum class CanvasPicture { playback, preview, thumb, cameraPreview, none };
enum class CanvasOverlay { none, cameraBadge, spinner };

CanvasPicture canvasPicture(const CanvasInputs& in);
CanvasOverlay canvasOverlay(const CanvasInputs& in);
bool showsUnavailable(const CanvasInputs& in);
// The picture's pixel size the geometry uses: the source's (cropped) size, else the
// shown picture's, else 1 × 1.
ViewSize canvasPictureSize(const CanvasInputs& in);
ViewerLayout canvasLayout(const CanvasInputs& in);

}  // namespace kelmo
