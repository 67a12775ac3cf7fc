/*
 * Paints the current shot in layers and turns pointer input into requests to its owner. setState
 * stores the state, derives the detail request, then passes both to the detail task and the input
 * machine; paintEvent later draws from what was stored. Input travels the other way: each event
 * goes to the input machine, whose effect is handed to the callbacks, and a new zoom or split
 * shows up here only through a later setState. The detail task reports back through host.changed,
 * which refreshes the badge and repaints.
 */
#include "viewer/views/InspectableFrame.h"

#include <QAccessible>
#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/Appearance.h"
#include "ui/ClearPixmap.h"
#include "ui/Icons.h"
#include "ui/LensButton.h"
#include "ui/ShadowBlur.h"
#include "ui/Spinner.h"
#include "viewer/views/ClippingStripes.h"

namespace kelmo {

namespace {

QRectF toQt(const ViewRect& r) { return {r.x, r.y, r.width, r.height}; }
ViewPoint fromQt(QPointF p) { return {p.x(), p.y()}; }

Qt::CursorShape shapeOf(ViewerCursor c) {
    switch (c) {
        case ViewerCursor::crosshair: return Qt::CrossCursor;
        case ViewerCursor::resizeLeftRight: return Qt::SizeHorCursor;
        case ViewerCursor::openHand: return Qt::OpenHandCursor;
        case ViewerCursor::closedHand: return Qt::ClosedHandCursor;
        case ViewerCursor::arrow: break;
    }
    return Qt::ArrowCursor;
}

// The loading badge's glass, a capsule around its content.
class GlassBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintGlass(painter, QRectF(rect()), height() / 2.0);
    }
};

}  // namespace

QImage viewerTileImage(const pixel::Bitmap& bitmap) {
    // This image only borrows the bitmap's memory, with rowBytes as its stride so that padded rows
    // read correctly. The copy below gives the result its own pixels, which stay valid after the
    // bitmap is gone.
    QImage wrapped(reinterpret_cast<const uchar*>(bitmap.data()), bitmap.width(), bitmap.height(),
                   qsizetype(bitmap.rowBytes()), QImage::Format_RGBA8888_Premultiplied);
    return wrapped.copy();
}

InspectableFrame::InspectableFrame(MainExecutor& main, ViewerDetailTask::Host host, Callbacks callbacks,
                                   QWidget* parent, std::shared_ptr<ViewerReader> reader,
                                   std::shared_ptr<Executor> queue)
    : QWidget(parent), callbacks_(std::move(callbacks)) {
    // The owner's callback is copied out before host.changed is replaced, so the wrapper can still
    // call it. The badge is refreshed and a repaint scheduled first, then the owner is told. This
    // has to happen before host is moved into the task below.
    auto changed = host.changed;
    host.changed = [this, changed] {
        refreshBadge();
        update();
        if (changed) changed();
    };
    detail_ = std::make_unique<ViewerDetailTask>(main, std::move(host), std::move(reader), std::move(queue));
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);

    auto* retry = new LensButton(QStringLiteral("Retry detail"), this);
    retry->setFramed(true);
    retry_ = retry;
    retry_->hide();
    // The badge is refreshed right after the retry, so the button follows the task's new state
    // without waiting for a change report.
    connect(retry_, &QAbstractButton::clicked, this, [this] {
        detail_->retry();
        refreshBadge();
        update();
    });
    spinnerBox_ = new GlassBox(this);
    // Presses and drags that begin over the spinner still reach the frame underneath, so panning
    // works while the detail loads.
    spinnerBox_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinnerBox_->setAccessibleName(QStringLiteral("Loading full resolution"));
    auto* box = new QHBoxLayout(spinnerBox_);
    box->setContentsMargins(9, 9, 9, 9);
    box->addWidget(new Spinner(16, spinnerBox_));
    spinnerBox_->hide();
    setAccessibleName(QStringLiteral("Preview of shot"));
}

QString InspectableFrame::accessibleValue() const {
    if (state_.zoom.isFit()) return QStringLiteral("Fit");
    return QStringLiteral("%1 percent").arg(static_cast<long long>(roundHalfAway(state_.layout.scale * 100)));
}

// The order matters: the request is made from the stored state, the detail task needs the request,
// and the badge is read from the task after it has been updated.
void InspectableFrame::setState(ViewerFrameState state) {
    state_ = std::move(state);
    request_ = ViewerDetailTask::makeRequest(state_.zoom, state_.layout, state_.playing, state_.snapshot.get(),
                                             state_.comparing);
    detail_->update({request_, state_.snapshot, state_.zoom.isFit(), state_.playing, state_.shot});
    // Zooming by input needs a still, loaded picture with a source; the input machine is told so
    // through this flag.
    const bool zoomable = !state_.playing && !state_.loading && state_.hasSource;
    // A change of mode or zoom (a key, a menu, the zoom controls) can change the cursor
    // under a pointer that does not move; a drag keeps its own.
    if (input_.update({state_.layout, state_.zoom, zoomable, state_.picking, state_.comparing, state_.split}) &&
        !input_.mode())
        updateCursor(fromQt(mapFromGlobal(QCursor::pos())));
    setAccessibleName(QStringLiteral("Preview of ") +
                      (state_.shot ? QString::fromStdString(state_.shot->lastPathComponent()) : QStringLiteral("shot")));
    setAccessibleDescription(accessibleValue());
    refreshBadge();
    update();
}

void InspectableFrame::setOverlay(Overlay overlay) {
    overlay_ = std::move(overlay);
    update();
}

void InspectableFrame::refreshBadge() {
    const auto badge = detail_->badge(request_, state_.zoom.isFit(), state_.playing);
    retry_->setVisible(badge == ViewerDetailTask::Badge::retry);
    if (detail_->failure()) retry_->setToolTip(QString::fromStdString(*detail_->failure()));
    spinnerBox_->setVisible(badge == ViewerDetailTask::Badge::loading);
    // Both badges share the bottom right corner, 10 points in from each edge. The size is settled
    // first because the position is worked out from it, which is also why a resize of the frame
    // comes back here.
    for (QWidget* w : {static_cast<QWidget*>(retry_), spinnerBox_}) {
        w->adjustSize();
        w->move(width() - w->width() - 10, height() - w->height() - 10);
    }
}

void InspectableFrame::resizeEvent(QResizeEvent*) { refreshBadge(); }

const QImage& InspectableFrame::scaledPreview(const QImage& source, Scaled& cache, QSize size) {
    // The preview is scaled once per picture and size (smoothly) and drawn unscaled afterwards.
    if (cache.key != source.cacheKey() || cache.image.size() != size) {
        cache.image = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache.key = source.cacheKey();
    }
    return cache.image;
}

void InspectableFrame::paintShadow(QPainter& painter, const QRectF& frame) {
    // Black at 38 % under the rounded frame, blurred by 16 points and dropped by 7; made
    // once per frame size, since panning and zooming move the picture, not the frame.
    constexpr int kRadius = 16;
    if (shadowFor_ != frame.size()) {
        // The blur needs room to spread, so the image is two radii larger on each side: a 600 ×
        // 400 frame gets a 664 × 464 image with the rectangle at (32, 32).
        const QSize size = (frame.size() + QSizeF(4 * kRadius, 4 * kRadius)).toSize();
        shadow_ = clearImage(size, 1);
        {
            // The inner block ends the painter before blurAlpha changes the image's pixels.
            SmoothPainter p(&shadow_);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 97));
            p.drawRoundedRect(QRectF(QPointF(2 * kRadius, 2 * kRadius), frame.size()), 15, 15);
        }
        blurAlpha(shadow_, kRadius);
        shadowFor_ = frame.size();
    }
    // Takes the 32 point margin back off and adds the drop of 7, so the image starts 32 points
    // left of the frame and 25 above it.
    painter.drawImage(frame.topLeft() + QPointF(-2 * kRadius, -2 * kRadius + 7), shadow_);
}

void InspectableFrame::paintEvent(QPaintEvent*) {
    const ViewerLayout& layout = state_.layout;
    const ViewRect visible = layout.visibleRect();
    if (state_.image.isNull() || visible.isEmpty()) return;
    QPainter painter(this);
    const double dpr = std::max(1.0, devicePixelRatioF());
    const QRectF frame = toQt(visible);

    QPainterPath clip;
    clip.addRoundedRect(frame, 15, 15);
    // The shadow is painted before the clip is set, since it lies mostly outside the rounded frame
    // and would be cut away.
    paintShadow(painter, frame);
    painter.setClipPath(clip);

    const QRectF imageRect = toQt(layout.imageRect);
    // The preview is scaled to device pixels: a 600 × 400 point picture at a ratio of 2 becomes
    // 1200 × 800 pixels, drawn back at 600 × 400 points.
    const QSize device((imageRect.size() * dpr).toSize());
    const ViewerTile* tile = detail_->shownTile(request_);
    // Converting a tile copies its pixels, so it is done only when the tile's storage differs from
    // the one last converted. A tile without a before part clears tileBefore_, so the older tile's
    // pixels cannot appear in the comparison.
    if (tile && tile->image.storage() != tileShown_.storage()) {
        tileImage_ = viewerTileImage(tile->image);
        tileBefore_ = tile->before ? viewerTileImage(*tile->before) : QImage();
        tileShown_ = tile->image;
    }

    // Draws one whole picture and, where there is one, its detail tile on top. The edited and the
    // original picture both go through here with their own caches, so comparing does not make them
    // evict each other.
    auto drawLayer = [&](const QImage& picture, Scaled& cache, const QImage* detail) {
        QImage scaled = scaledPreview(picture, cache, device);
        // The ratio is set on a local copy, which leaves the cached image as it was made.
        scaled.setDevicePixelRatio(dpr);
        painter.drawImage(imageRect.topLeft(), scaled);
        if (!detail || detail->isNull()) return;
        const ViewRect& region = tile->request.region;
        const ViewSize& size = tile->request.pixelSize;
        // The tile's region is given in pixels of the full picture and is mapped by proportion:
        // with the picture at x = -100 and 800 points wide, a region from 1000 with a width of
        // 2000 out of 4000 lands at x = 100, 400 points wide.
        QRectF target(imageRect.x() + imageRect.width() * region.x / size.width,
                      imageRect.y() + imageRect.height() * region.y / size.height,
                      imageRect.width() * region.width / size.width, imageRect.height() * region.height / size.height);
        // The tile's origin on a device pixel, so that at scale 1 each pixel lands on one.
        target.moveTopLeft(QPointF(std::round(target.x() * dpr) / dpr, std::round(target.y() * dpr) / dpr));
        // Detail is blended only when shrunk; at scale 1 and above its pixels stay distinct.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, layout.scale < 1);
        painter.drawImage(target, *detail);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    };
    drawLayer(state_.image, previewCache_, tile ? &tileImage_ : nullptr);
    // The stripes go over the edited picture but under the comparison, so the original's side
    // covers them.
    if (!state_.playing) paintClippingStripes(painter, imageRect, state_.stripes);
    if (overlay_) {
        // Saving and restoring keeps the overlay's pens, clips and transforms out of the layers
        // drawn after it.
        painter.save();
        overlay_(painter, imageRect, layout);
        painter.restore();
    }

    if (state_.comparing && state_.before) {
        // The split is a fraction of the visible frame, not of the picture: at 0.25 in a 600 point
        // frame the original covers the left 150 points, however far the picture is zoomed.
        const double d = frame.width() * state_.split;
        painter.save();
        // Intersecting keeps the frame's rounded corners on the original's side; replacing the
        // clip would square them.
        painter.setClipRect(QRectF(frame.x(), frame.y(), d, frame.height()), Qt::IntersectClip);
        drawLayer(*state_.before, beforeCache_, tile ? &tileBefore_ : nullptr);
        painter.restore();
        painter.fillRect(QRectF(frame.x() + d, frame.y(), 1.6, frame.height()), Qt::white);
        painter.setBrush(Qt::white);
        constexpr double r = kDividerHandleDiameter / 2;
        const double handleX = frame.x() + viewerDividerHandleX(state_.split, frame.width());
        const QRectF handle(handleX - r, frame.center().y() - r, 2 * r, 2 * r);
        painter.drawEllipse(handle);
        QFont caption = textFont(TextStyle::caption, QFont::Bold);
        const int side = QFontMetrics(caption).height();
        const QPixmap arrows = symbolPixmap(QStringLiteral("arrow.left.and.right"), QSize(side, side), Qt::black, dpr);
        painter.drawPixmap(QPointF(std::round(handle.center().x() - side / 2.0), std::round(handle.center().y() - side / 2.0)),
                           arrows);
        painter.setFont(caption);
        // The 16 points added to each dimension leave 8 on every side of the text, and a radius of
        // half the height makes the box a capsule.
        auto label = [&](const QString& text, bool left) {
            QFontMetricsF m(caption);
            QRectF r(0, 0, m.horizontalAdvance(text) + 16, m.height() + 16);
            r.moveTop(frame.y() + 14);
            if (left) r.moveLeft(frame.x() + 14);
            else r.moveRight(frame.right() - 14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 148));
            painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            painter.setPen(Qt::white);
            painter.drawText(r, Qt::AlignCenter, text);
        };
        label(QStringLiteral("Original"), true);
        label(QStringLiteral("Edited"), false);
    }
    if (state_.picking) {
        QFont headline = textFont(TextStyle::headline);
        painter.setFont(headline);
        const QString hint = QStringLiteral("Click a neutral gray or white area");
        QFontMetricsF m(headline);
        QRectF r(0, 0, m.horizontalAdvance(hint) + 28, m.height() + 16);
        // Centring at 16 plus half the height puts the hint's top edge 16 points below the
        // frame's.
        r.moveCenter(QPointF(frame.center().x(), frame.y() + 16 + r.height() / 2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 166));
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.setPen(Qt::white);
        painter.drawText(r, Qt::AlignCenter, hint);
    }
    // The clip is lifted so it cannot shave the border, and the half point inset keeps the 1 point
    // line wholly inside the frame.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 20), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
}

// An effect carries only the parts that changed, and callbacks that were not supplied are skipped.
// Nothing in state_ is altered here.
void InspectableFrame::apply(const ViewerInputEffect& effect) {
    if (effect.cursor) setCursor(shapeOf(*effect.cursor));
    if (effect.split && callbacks_.split) callbacks_.split(*effect.split);
    if (effect.zoom && callbacks_.zoom) callbacks_.zoom(*effect.zoom);
    if (effect.pick && callbacks_.pick) callbacks_.pick(*effect.pick);
}

void InspectableFrame::updateCursor(ViewPoint p) { setCursor(shapeOf(input_.cursorAt(p))); }

void InspectableFrame::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    apply(input_.mouseDown(fromQt(e->position()), 1));
}

// Qt delivers the first click of a pair as an ordinary press, so the input machine sees a click
// count of 1 before this 2.
void InspectableFrame::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    apply(input_.mouseDown(fromQt(e->position()), 2));
}

void InspectableFrame::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    // A move event has no button of its own, so the held buttons are tested. With the left one
    // down the move is a drag; otherwise only the cursor follows it.
    if (e->buttons() & Qt::LeftButton) apply(input_.mouseDragged(fromQt(e->position())));
    else updateCursor(fromQt(e->position()));
}

void InspectableFrame::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    apply(input_.mouseUp(fromQt(e->position())));
    // The drag is over, so the cursor is chosen again for what now lies under the pointer.
    updateCursor(fromQt(e->position()));
}

void InspectableFrame::wheelEvent(QWheelEvent* e) {
    e->accept();
    const bool option = e->modifiers() & Qt::AltModifier;
    const bool precise = !e->pixelDelta().isNull() || (e->device() && e->device()->type() == QInputDevice::DeviceType::TouchPad);
    // Pixel deltas are used as they are. Angle deltas count 120 for one notch of a common wheel,
    // so the division turns 240 into 2.
    QPointF delta = precise && !e->pixelDelta().isNull() ? QPointF(e->pixelDelta()) : QPointF(e->angleDelta()) / 120.0;
    // Qt moves the vertical delta to x while Alt is held.
    if (option && delta.y() == 0) delta = QPointF(0, delta.x());
    apply(input_.scroll({delta.x(), delta.y(), precise, option}, fromQt(e->position())));
}

// Native gestures have no handler of their own in QWidget, so they are caught here. Their position
// is global and is mapped into the widget first. Other events must go on to QWidget::event, which
// calls the mouse, wheel and paint handlers.
bool InspectableFrame::event(QEvent* e) {
    if (e->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(e);
        const ViewPoint p = fromQt(mapFromGlobal(g->globalPosition()));
        if (g->gestureType() == Qt::ZoomNativeGesture) apply(input_.magnify(g->value(), p));
        else if (g->gestureType() == Qt::SmartZoomNativeGesture) apply(input_.smartMagnify(p));
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace kelmo
