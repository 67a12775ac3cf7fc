/*
 * Shows a small preview with the detail patch outlined on it and turns mouse presses and
 * left-button drags into requests for a new patch centre. Painting and dragging both work from
 * pictureFrame(), so the outline and the pointer share one geometry. A drag stores nothing here:
 * it emits centerRequested, and the outline moves once show() is called with the new patch.
 */
#include "inspector/views/NoiseNavigator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "ui/Appearance.h"

namespace kelmo {

NoiseNavigator::NoiseNavigator(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setToolTip(QStringLiteral("Drag to inspect detail at full resolution"));
    setCursor(Qt::CrossCursor);
}

void NoiseNavigator::show(QImage preview, pixel::Size whole, const DetailPatch& patch) {
    preview_ = std::move(preview);
    whole_ = whole;
    patch_ = patch;
    update();
}

double NoiseNavigator::scale() const {
    // Written as negated tests so that NaN is caught too. The resulting 0 makes an empty frame,
    // which drag() refuses to divide by.
    if (!(whole_.width > 0) || !(whole_.height > 0)) return 0;
    // The tighter side decides: 6000 × 4000 gives min(138 / 4000, 236 / 6000) = 0.0345, so the
    // picture is 207 × 138.
    return std::min(kHeight / whole_.height, kWidth / whole_.width);
}

QRectF NoiseNavigator::pictureFrame() const {
    const double s = scale();
    const double w = whole_.width * s, h = whole_.height * s;
    return {(kWidth - w) / 2, (kHeight - h) / 2, w, h};
}

QRectF NoiseNavigator::patchFrame() const {
    const double s = scale();
    const pixel::Rect r = patch_.rect(whole_.width, whole_.height);
    const QRectF picture = pictureFrame();
    // The patch counts y upwards and the widget downwards: with height 4000 and maxY 3000, the
    // outline starts 1000 picture pixels below the top.
    return {picture.x() + r.minX() * s, picture.y() + (whole_.height - r.maxY()) * s, r.width * s, r.height * s};
}

void NoiseNavigator::paintEvent(QPaintEvent*) {
    if (preview_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF picture = pictureFrame();
    QPainterPath clip;
    clip.addRoundedRect(picture, 8, 8);
    painter.save();
    painter.setClipPath(clip);
    painter.drawImage(picture, preview_);
    painter.restore();
    const QRectF patch = patchFrame();
    painter.setPen(QPen(QColor(0, 0, 0, 84), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(patch.adjusted(-0.5, -0.5, 0.5, 0.5));
    QColor fill = lensCyan();
    fill.setAlphaF(0.1);
    painter.setBrush(fill);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(patch.adjusted(0.75, 0.75, -0.75, -0.75));
}

void NoiseNavigator::drag(QPointF point) {
    const QRectF picture = pictureFrame();
    if (!(picture.width() > 0) || !(picture.height() > 0)) return;
    // Points outside the picture land on its nearest edge, and NaN becomes 0.
    const auto fraction = [](double v, double size) { return v >= 0 ? std::min(v / size, 1.0) : 0.0; };
    emit centerRequested(fraction(point.x() - picture.x(), picture.width()),
                         fraction(point.y() - picture.y(), picture.height()));
}

void NoiseNavigator::mousePressEvent(QMouseEvent* event) { drag(event->position()); }
void NoiseNavigator::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) drag(event->position());
}

}  // namespace kelmo
