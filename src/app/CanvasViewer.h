#pragma once
// The canvas's zoomable viewer and its zoom controls, bound to the studio: on every
// change the studio, its view flags, the clip player or the canvas's zoom and size
// publish, it hands the viewer the chosen picture (the played frame, the preview, the
// strip's thumbnail or the camera preview), the before picture, the canvas's layout and
// zoom, the modes and, while zoomed in, the grade snapshot for the detail request. The
// viewer's zoom, divider and pick come back through the canvas and the studio.
#include <QImage>
#include <QObject>

#include <memory>

#include "studio/Filmstrip.h"
#include "viewer/ViewerReader.h"

namespace kelmo {

class CanvasView;
class InspectableFrame;
class Studio;
class ViewerZoomControls;
struct GradeSnapshot;

// What the viewer's detail needs of a grading snapshot.
ViewerSnapshot viewerSnapshot(const GradeSnapshot& snapshot);

class CanvasViewer : public QObject {
    Q_OBJECT

public:
    // The viewer goes into `area`; the canvas places the controls. `detailLoader` decodes
    // the shot at full size (empty: the engine's source loading).
    CanvasViewer(Studio& studio, CanvasView& canvas, QWidget* area, ViewerReader::Loader detailLoader = {});

    InspectableFrame* frame() const { return frame_; }
    ViewerZoomControls* controls() const { return controls_; }
    // Reads the studio and the canvas again and hands the result down.
    void refresh();

private:
    // A picture as an image that stays the same object while the picture does, so the
    // viewer's scaled copy is made once per picture and size.
    struct Cached {
        pixel::Bitmap picture;
        QImage image;
    };
    const QImage& imageOf(const Picture& picture, Cached& cache);

    Studio& studio_;
    CanvasView& canvas_;
    InspectableFrame* frame_;
    ViewerZoomControls* controls_;
    Cached shown_, before_;
};

}  // namespace kelmo
