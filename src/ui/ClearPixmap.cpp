/*
 * Allocates transparent surfaces tagged with their pixel ratio, so painters on them work in
 * points; the point-sized variants scale and delegate to the device-sized ones.
 */
#include "ui/ClearPixmap.h"

namespace kelmo {

QPixmap clearDevicePixmap(QSize device, qreal ratio) {
    QPixmap pixmap(device);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap starts with uninitialised pixels.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The multiplication rounds each side to the nearest integer: 11 points at 1.5 give 17 pixels.
QPixmap clearPixmap(QSize points, qreal ratio) { return clearDevicePixmap(points * ratio, ratio); }

QImage clearDeviceImage(QSize device, qreal ratio) {
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage clearImage(QSize points, qreal ratio) { return clearDeviceImage(points * ratio, ratio); }

SmoothPainter::SmoothPainter(QPaintDevice* device, bool pictures) : QPainter(device) {
    setRenderHint(QPainter::Antialiasing);
    if (pictures) setRenderHint(QPainter::SmoothPixmapTransform);
}

}  // namespace kelmo
