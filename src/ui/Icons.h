#pragma once
// The program's own symbols: SVG drawings in white, one per symbol name the screens
// use ("house", "plus", "chevron.left", …), built into the program. A symbol is
// drawn in any colour by tinting its drawing.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kelmo {

// Whether the program holds a drawing of that name.
bool hasSymbol(const QString& name);
// The drawing of `name` at `size` (device-independent pixels) in `color`, for a
// screen of the given pixel ratio; a null pixmap for an unknown name.
QPixmap symbolPixmap(const QString& name, QSize size, const QColor& color, qreal devicePixelRatio = 1);
// An icon whose normal, active and disabled modes are the drawing tinted for each.
QIcon symbolIcon(const QString& name, const QColor& color = Qt::white);
// The application's own icon.
QIcon applicationIcon();

}  // namespace kelmo
