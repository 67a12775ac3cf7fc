#pragma once
// The upper part of the editor: the current shot's picture in the viewer geometry
// (the clip player's frame while a clip plays), the "Camera preview" badge or a
// spinner while it decodes, the "Preview unavailable" screen with Retry and Remove
// when it cannot be shown, the transport bar under a decoded clip, and the row of
// viewer controls under it (the pin button, the zoom controls). The picture area holds
// the zoomable viewer, bound to the studio by CanvasViewer. It keeps only the zoom and
// the area's measured size.
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include "app/CanvasState.h"
#include "studio/Filmstrip.h"
#include "viewer/ViewerReader.h"
#include "platform/core/Url.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelmo {

class CanvasViewer;
class LensButton;
class Spinner;
class Studio;
class Transport;
class ProjectFile;

class CanvasView : public QWidget {
    Q_OBJECT

public:
    // `detailLoader` decodes the shot at full size for the viewer's detail (tests hand in
    // their own); empty: the engine's source loading.
    explicit CanvasView(Studio& studio, QWidget* parent = nullptr, ViewerReader::Loader detailLoader = {});

    // The state the canvas is drawn from, as the studio stands now.
    CanvasInputs inputs() const;
    ViewerLayout layout() const { return canvasLayout(inputs()); }
    const ViewerZoom& zoom() const { return zoom_; }
    void setZoom(const ViewerZoom& zoom);

    // The pinned still, shown left of the picture area; none removes it. The canvas owns it.
    void setPinnedView(QWidget* view);
    QWidget* pinnedView() const { return pinned_; }
    // The picture on show: the played frame, the preview, the strip's thumbnail or the
    // camera preview, whichever comes first; none without any.
    const Picture* shownPicture() const;
    // The zoomable viewer and the zoom controls.
    CanvasViewer& viewer() const { return *viewer_; }
    // The row under the picture, where the viewer's controls go.
    QWidget* controlRow() const { return controls_; }
    // Opens the trim sheet: the transport bar's trim action.
    void setOpenTrim(std::function<void()> openTrim) { openTrim_ = std::move(openTrim); }
    // The transport bar, while the current shot is a clip whose picture is decoded.
    Transport* transport() const { return transport_; }

    QWidget* pictureArea() const { return area_; }
    QWidget* unavailableScreen() const { return unavailable_; }
    QWidget* cameraBadge() const { return badge_; }
    Spinner* spinner() const { return spinner_; }
    LensButton* pinButton() const { return pin_; }

private:
    void refresh();
    void placeOverlays();
    // Shows the transport bar for the current clip, made again for another clip or
    // duration, or removes it.
    void placeTransport();

    Studio& studio_;
    QWidget* area_;
    CanvasViewer* viewer_ = nullptr;
    QWidget* badge_;
    Spinner* spinner_;
    QWidget* unavailable_;
    QLabel* reason_;
    QVBoxLayout* column_;
    QHBoxLayout* pictureRow_;
    QWidget* pinned_ = nullptr;
    QWidget* controls_;
    Transport* transport_ = nullptr;
    std::optional<std::pair<Url, double>> transportFor_;  // the clip and duration it was made for
    std::function<void()> openTrim_;
    LensButton* pin_;
    ViewerZoom zoom_;
    const ProjectFile* zoomProject_ = nullptr;  // the project file object the zoom was chosen in
    ViewSize measured_{720, 480};

    friend class PictureArea;
};

}  // namespace kelmo
