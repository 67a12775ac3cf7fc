/*
 * Turns white SVG resources into coloured pixmaps and icons. A drawing is rendered onto a clear
 * pixmap and then tinted in place; an icon is a set of such pixmaps, all made when it is created
 * and not when it is painted.
 */
#include "ui/Icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/ClearPixmap.h"

namespace kelmo {

namespace {
QString symbolPath(const QString& name) { return QStringLiteral(":/icons/") + name + QStringLiteral(".svg"); }
}  // namespace

bool hasSymbol(const QString& name) { return QFile::exists(symbolPath(name)); }

QPixmap symbolPixmap(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio) {
    QSvgRenderer renderer(symbolPath(name));
    if (!renderer.isValid() || size.isEmpty()) return {};
    QPixmap pixmap = clearPixmap(size, devicePixelRatio);
    SmoothPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // The drawing is white: keep its coverage, take the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the colour by the alpha already there: a pixel half covered by the
    // drawing, filled with a colour of alpha 0.4, ends at alpha 0.2.
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& color) {
    QIcon icon;
    // An unknown name gives a null icon, without trying any size.
    if (!hasSymbol(name)) return icon;
    QColor disabled = color;
    disabled.setAlphaF(color.alphaF() * 0.4f);
    // Five sides, two ratios and three modes make 30 renderings per call, each loading the SVG
    // again, so callers should avoid building icons while painting.
    for (int side : {16, 20, 24, 32, 48}) {
        for (qreal ratio : {1.0, 2.0}) {
            icon.addPixmap(symbolPixmap(name, QSize(side, side), color, ratio), QIcon::Normal);
            icon.addPixmap(symbolPixmap(name, QSize(side, side), color, ratio), QIcon::Active);
            icon.addPixmap(symbolPixmap(name, QSize(side, side), disabled, ratio), QIcon::Disabled);
        }
    }
    return icon;
}

QIcon applicationIcon() { return QIcon(symbolPath(QStringLiteral("kelmo"))); }

}  // namespace kelmo
