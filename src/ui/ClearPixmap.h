#pragma once
// Off-screen surfaces for high-density drawing: a transparent pixmap or image whose
// device pixels are `ratio` per point, and a painter that smooths its edges (and,
// when asked, the pictures it scales). The views draw cached badges, thumbnails and
// symbols on these and then paint them in place at their size in points.
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "ui/ClearPixmap.h"

namespace kelmo {

// A transparent pixmap `points` large, at `ratio` device pixels per point.
QPixmap clearPixmap(QSize points, qreal ratio);
// The same for a size already counted in device pixels (rounded up from fractional
// points by the caller).
QPixmap clearDevicePixmap(QSize device, qreal ratio);
// A transparent premultiplied image `points` large, at `ratio` device pixels per point.
QImage clearImage(QSize points, qreal ratio);
// The same for a size already counted in device pixels.
QImage clearDeviceImage(QSize device, qreal ratio);

// A painter with antialiased edges; `pictures` also smooths the pixmaps and images it
// scales.
class SmoothPainter : public QPainter {
public:
    explicit SmoothPainter(QPaintDevice* device, bool pictures = false);
};

}  // namespace kelmo
