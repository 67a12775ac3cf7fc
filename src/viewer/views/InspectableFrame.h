#pragma once
// The viewer of the current shot: the developed preview fitted, zoomed or panned by
// its layout, one full-resolution detail tile of the visible region over it, the
// clipping stripes, the before/after divider with its labels, the pick hint, and a
// badge (a spinner while the detail renders, "Retry detail" after a failure). Mouse, wheel, trackpad and
// gesture input go through the viewer's input state machine; the canvas owns the zoom
// and hears every change through the callbacks.
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "viewer/ViewerDetailTask.h"
#include "viewer/ViewerInput.h"

class QAbstractButton;
class QPainter;

namespace kelmo {

class Spinner;

// What the canvas hands the viewer on every update.
struct ViewerFrameState {
    QImage image;                 // the developed preview
    std::optional<QImage> before; // the ungraded preview
    ViewerLayout layout;
    ViewerZoom zoom;
    bool playing = false;
    bool loading = false;
    bool hasSource = false;
    bool comparing = false;
    double split = 0.5;
    bool picking = false;
    QImage stripes;               // the clipping stripes to lay over the picture; null: none
    std::shared_ptr<const ViewerSnapshot> snapshot;  // none when the shot cannot be graded
    std::optional<Url> shot;
};

class InspectableFrame : public QWidget {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void(const ViewerZoom&)> zoom;
        std::function<void(double)> split;
        std::function<void(ViewPoint)> pick;
    };

    InspectableFrame(MainExecutor& main, ViewerDetailTask::Host host, Callbacks callbacks,
                     QWidget* parent = nullptr, std::shared_ptr<ViewerReader> reader = nullptr,
                     std::shared_ptr<Executor> queue = nullptr);

    // Takes a new state: computes the request once per change, not per paint.
    void setState(ViewerFrameState state);
    const ViewerFrameState& state() const { return state_; }
    const std::optional<ViewerRequest>& request() const { return request_; }
    ViewerDetailTask& detail() { return *detail_; }

    // A layer drawn over the edited picture and its detail, under the comparison and the
    // pick hint, inside the frame's rounded clip (the clipping stripes, say).
    // `imageRect` is where the whole picture lies, in this widget's points.
    using Overlay = std::function<void(QPainter& painter, const QRectF& imageRect, const ViewerLayout& layout)>;
    void setOverlay(Overlay overlay);
    // "Fit" or "N percent".
    QString accessibleValue() const;
    // The badge: "Retry detail" after a failure, the spinner while the detail renders.
    QAbstractButton* retryButton() const { return retry_; }
    QWidget* loadingBadge() const { return spinnerBox_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void apply(const ViewerInputEffect& effect);
    void refreshBadge();
    void updateCursor(ViewPoint p);
    struct Scaled {
        qint64 key = 0;
        QImage image;
    };
    const QImage& scaledPreview(const QImage& source, Scaled& cache, QSize size);
    void paintShadow(QPainter& painter, const QRectF& frame);

    ViewerFrameState state_;
    std::optional<ViewerRequest> request_;
    std::unique_ptr<ViewerDetailTask> detail_;
    ViewerInputMachine input_;
    Callbacks callbacks_;
    Scaled previewCache_, beforeCache_;
    QImage tileImage_, tileBefore_;
    // The tile the two images above were made from, held so that its memory cannot be
    // reused by a later tile that would then pass for it.
    pixel::Bitmap tileShown_;
    Overlay overlay_;
    QAbstractButton* retry_ = nullptr;
    QWidget* spinnerBox_ = nullptr;
    // The frame's shadow, blurred once per frame size.
    QImage shadow_;
    QSizeF shadowFor_;
};

// A tile's pixels as a QImage (premultiplied RGBA8, copied).
QImage viewerTileImage(const pixel::Bitmap& bitmap);

}  // namespace kelmo
