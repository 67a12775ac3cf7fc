/*
 * Paints the model's latest preview with its overlay and turns left-button drags into edits of the
 * draft. refresh() copies the preview's pixels into image_ and schedules a repaint; paintEvent()
 * then draws from that copy and the model's current state. The mouse handlers feed dragTo(), which
 * lets the drag rules change a copy of the draft and writes back only what differs. pressedAt_
 * marks a drag in progress, and displayed() gives painting and dragging the same rectangle, so
 * both agree on where the picture is.
 */
#include "framing/views/FramingCanvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/Spinner.h"
#include "framing/views/FramingStudio.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {
namespace {

constexpr qreal kCorner = 12;

// The source size the drags and the ring use: the snapshot's decoded picture.
std::pair<double, double> sourceSize(const FramingStudio& model) {
    // With no snapshot or an unbounded extent there is no size to give; context() and paintEvent()
    // pass the zeros on as they are.
    if (!model.snapshot()) return {0, 0};
    const pixel::Rect extent = model.snapshot()->image.extent();
    if (extent.isInfinite()) return {0, 0};
    return {extent.width, extent.height};
}

// A stroke drawn twice: a soft black shadow one point wide, then the line itself.
void strokeWithShadow(QPainter& p, const QPainterPath& path, QPen pen) {
    QPen shadow = pen;
    shadow.setColor(QColor(0, 0, 0, 90));
    // Two more in width shows one point on each side: a 0.8 line gets a 2.8 shadow.
    shadow.setWidthF(pen.widthF() + 2);
    p.strokePath(path, shadow);
    p.strokePath(path, pen);
}

}  // namespace

FramingCanvas::FramingCanvas(FramingStudio& model, QWidget* parent)
    : QWidget(parent), model_(model), spinner_(new Spinner(32, this)) {
    setMinimumSize(320, 220);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Runs last because it reads the model and places the spinner, so both must exist by now.
    refresh();
}

DisplayedRect FramingCanvas::displayed() const {
    if (!model_.preview()) return {};
    return displayedRect(model_.preview()->width(), model_.preview()->height(), width(), height());
}

bool FramingCanvas::failureShown() const { return model_.renderFailed(); }

bool FramingCanvas::spinnerShown() const {
    // With no picture yet, the spinner runs until a render succeeds or fails. With one, it runs
    // while the time asked for differs from the time rendered, for example 2.0 against 1.5.
    if (!model_.preview()) return !model_.renderFailed();
    return model_.time() != model_.renderedTime() && !model_.renderFailed();
}

void FramingCanvas::refresh() {
    const auto& preview = model_.preview();
    if (!preview) {
        image_ = {};
        imageSource_ = nullptr;
    } else if (imageSource_ != preview->data()) {
        // QImage only wraps the bitmap's memory here, so copy() is needed for image_ to outlive
        // the preview. Comparing the pixel address spares that copy on refreshes between renders.
        const pixel::Bitmap& b = *preview;
        image_ = QImage(reinterpret_cast<const uchar*>(b.data()), b.width(), b.height(), qsizetype(b.rowBytes()),
                        QImage::Format_RGBA8888)
                     .copy();
        imageSource_ = preview->data();
    }
    const QString label = model_.masksMode() ? QStringLiteral("Drag to position mask")
                                             : QStringLiteral("Drag image to reframe");
    setAccessibleName(label);
    spinner_->setVisible(spinnerShown());
    placeSpinner();
    update();
}

void FramingCanvas::placeSpinner() {
    const QSize s = spinner_->sizeHint();
    spinner_->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

void FramingCanvas::resizeEvent(QResizeEvent*) { placeSpinner(); }

DragContext FramingCanvas::context() const {
    DragContext c;
    c.masksMode = model_.masksMode();
    c.tracking = model_.tracking();
    c.framePending = model_.time() != model_.renderedTime();
    c.renderFailed = model_.renderFailed();
    c.frameTime = model_.frameTime();
    std::tie(c.sourceWidth, c.sourceHeight) = sourceSize(model_);
    return c;
}

void FramingCanvas::dragTo(QPointF position, bool ended) {
    const DisplayedRect r = displayed();
    if (!model_.preview() || r.width <= 0) return;
    // A drag may begin here without a mouse press; its first step then has zero movement.
    if (!pressedAt_) pressedAt_ = position;
    // The position is relative to the picture, the movement to the press: with the picture at x =
    // 40, a press at 100 and the pointer at 130 give 90 and 30.
    const DragValue value{position.x() - r.x, position.y() - r.y, position.x() - pressedAt_->x(),
                          position.y() - pressedAt_->y()};
    FramingDraft draft = model_.draft();
    bool guides = model_.showGuides();
    const bool acted = ended ? dragEnded(draft, grip_, guides, context(), value, r.width, r.height)
                             : dragChanged(draft, grip_, guides, context(), value, r.width, r.height);
    // Cleared before the early return, so a release that changes nothing still ends the drag.
    if (ended) pressedAt_.reset();
    if (!acted) return;
    if (guides != model_.showGuides()) model_.setShowGuides(guides);
    // Skipping an equal draft keeps a step without effect from being set as an edit.
    if (!(draft.framing == model_.draft().framing && draft.masks == model_.draft().masks &&
          draft.selected == model_.draft().selected))
        model_.setDraft(std::move(draft));
}

void FramingCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const DisplayedRect r = displayed();
    const QPointF p = event->position();
    if (p.x() < r.x || p.y() < r.y || p.x() > r.x + r.width || p.y() > r.y + r.height) return;
    pressedAt_ = p;
    dragTo(p, false);
}

void FramingCanvas::mouseMoveEvent(QMouseEvent* event) {
    // Qt reports no single button for a move, so the held buttons are tested; a release names its
    // button instead.
    if (pressedAt_ && (event->buttons() & Qt::LeftButton)) dragTo(event->position(), false);
}

void FramingCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // No bounds test here: Qt keeps sending events to the widget that was pressed, so a drag can
    // end outside the picture.
    if (pressedAt_ && event->button() == Qt::LeftButton) dragTo(event->position(), true);
}

void FramingCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCorner, kCorner);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(0, 0, 0, 82));

    if (!image_.isNull()) {
        const DisplayedRect r = displayed();
        const QRectF target(r.x, r.y, r.width, r.height);
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image_);
        // Intersecting keeps the rounded corners set above; replacing the clip would let the
        // overlay paint over them. The translation then puts the overlay in picture coordinates,
        // and restore() undoes both along with the ring's opacity.
        p.setClipRect(target, Qt::IntersectClip);
        p.translate(r.x, r.y);
        const double dw = r.width, dh = r.height;
        if (model_.showGuides() && !model_.masksMode()) {
            QPainterPath thirds;
            thirds.moveTo(dw / 3, 0), thirds.lineTo(dw / 3, dh);
            thirds.moveTo(0, dh / 3), thirds.lineTo(dw, dh / 3);
            thirds.moveTo(2 * dw / 3, 0), thirds.lineTo(2 * dw / 3, dh);
            thirds.moveTo(0, 2 * dh / 3), thirds.lineTo(dw, 2 * dh / 3);
            strokeWithShadow(p, thirds, QPen(QColor(255, 255, 255, 166), 0.8));
        } else if (model_.showGuides() && model_.masksMode() && model_.draft().selectedMask()) {
            const auto [w, h] = sourceSize(model_);
            const MaskRingGeometry ring = maskRingGeometry(*model_.draft().selectedMask(), model_.frameTime(),
                                                           model_.draft().framing, w, h, dw, dh);
            p.setOpacity(ring.opacity);
            const QPointF c(ring.centerX, ring.centerY);
            const qreal outer = ring.diameter / 2;
            QPainterPath edge;
            edge.addEllipse(c, outer, outer);
            strokeWithShadow(p, edge, QPen(QColor(255, 255, 255, 230), 1.3));
            if (ring.innerScale > 0) {
                QPainterPath inner;
                inner.addEllipse(c, outer * ring.innerScale, outer * ring.innerScale);
                QPen dashed(QColor(255, 255, 255, 217), 1);
                dashed.setDashPattern({4, 4});
                strokeWithShadow(p, inner, dashed);
            }
            p.setPen(QPen(QColor(0, 0, 0, 191), 1.5));
            p.setBrush(accentColor());
            // Half of the 1.5 outline falls outside the ellipse, so the radius gives up 0.75 to
            // keep the dot's full diameter.
            const qreal dot = MaskRingGeometry::kDotDiameter / 2 - 0.75;
            p.drawEllipse(QPointF(ring.dotX, ring.dotY), dot, dot);
        }
        p.restore();
    }

    if (model_.renderFailed()) {
        p.setOpacity(1);
        const QString text = QString::fromUtf8(kRenderFailed);
        QFont font = p.font();
        p.setFont(font);
        const QFontMetrics metrics(font);
        // The padding is 16 on the left and right and 12 above and below the text.
        const QSize size = metrics.size(0, text) + QSize(32, 24);
        const QRectF box((width() - size.width()) / 2.0, (height() - size.height()) / 2.0, size.width(),
                         size.height());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 44, 52, 235));
        p.drawRoundedRect(box, kCorner, kCorner);
        p.setPen(Qt::white);
        p.drawText(box, Qt::AlignCenter, text);
    }
}

}  // namespace kelmo
