/*
 * Paints each transport symbol from plain shapes and packs it into an icon with a normal and a
 * double-density pixmap. transportIcon() prepares the pixmaps and calls draw() once for each,
 * passing the side length in real pixels.
 */
#include "viewer/views/TransportIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelmo {

namespace {

// Coordinates are fractions of the side `s`, so one description serves each size: the tip of the
// play triangle lies at (13.6, 8) for 16 pixels and at (27.2, 16) for 32. It starts with a fill
// and no outline; symbols made of lines switch to a pen themselves.
void draw(QPainter& p, TransportSymbol symbol, const QColor& colour, double s) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    switch (symbol) {
        case TransportSymbol::play: {
            QPainterPath path;
            path.moveTo(0.25 * s, 0.15 * s);
            path.lineTo(0.85 * s, 0.5 * s);
            path.lineTo(0.25 * s, 0.85 * s);
            path.closeSubpath();
            p.drawPath(path);
            break;
        }
        case TransportSymbol::pause:
            // The bars span 0.22 to 0.42 and 0.58 to 0.78, which mirrors them about the centre.
            p.drawRoundedRect(QRectF(0.22 * s, 0.15 * s, 0.2 * s, 0.7 * s), 0.05 * s, 0.05 * s);
            p.drawRoundedRect(QRectF(0.58 * s, 0.15 * s, 0.2 * s, 0.7 * s), 0.05 * s, 0.05 * s);
            break;
        case TransportSymbol::scissors: {
            QPen pen(colour, 0.09 * s);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(0.25 * s, 0.72 * s), 0.13 * s, 0.13 * s);
            p.drawEllipse(QPointF(0.25 * s, 0.28 * s), 0.13 * s, 0.13 * s);
            // Each blade starts at one ring and ends on the opposite side, so the two cross at mid
            // height, near 0.55 of the width.
            p.drawLine(QPointF(0.36 * s, 0.66 * s), QPointF(0.88 * s, 0.22 * s));
            p.drawLine(QPointF(0.36 * s, 0.34 * s), QPointF(0.88 * s, 0.78 * s));
            break;
        }
        case TransportSymbol::speaker:
        case TransportSymbol::speakerMuted: {
            QPainterPath body;
            body.moveTo(0.08 * s, 0.38 * s);
            body.lineTo(0.25 * s, 0.38 * s);
            body.lineTo(0.48 * s, 0.16 * s);
            body.lineTo(0.48 * s, 0.84 * s);
            body.lineTo(0.25 * s, 0.62 * s);
            body.lineTo(0.08 * s, 0.62 * s);
            body.closeSubpath();
            p.drawPath(body);
            QPen pen(colour, 0.08 * s);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (symbol == TransportSymbol::speaker) {
                // Qt counts arc angles in sixteenths of a degree from three o'clock, so each wave
                // runs from -50 to +50 degrees and bulges to the right, away from the speaker
                // body.
                p.drawArc(QRectF(0.38 * s, 0.3 * s, 0.3 * s, 0.4 * s), -50 * 16, 100 * 16);
                p.drawArc(QRectF(0.36 * s, 0.14 * s, 0.52 * s, 0.72 * s), -50 * 16, 100 * 16);
            } else {
                p.drawLine(QPointF(0.06 * s, 0.1 * s), QPointF(0.9 * s, 0.9 * s));
            }
            break;
        }
    }
}

}  // namespace

QIcon transportIcon(TransportSymbol symbol, const QColor& colour, int size) {
    QIcon icon;
    // A size of 16 gives pixmaps of 16 and 32 pixels.
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        draw(painter, symbol, colour, size * scale);
        painter.end();
        // Set only after painting, because draw() counts in real pixels; with the ratio in place
        // earlier, the painter would scale the 2x drawing a second time.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace kelmo
