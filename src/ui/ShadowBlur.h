#pragma once
// Soft shadows drawn once and kept: the alpha of a shape blurred into black.
#include <QColor>
#include <QImage>
#include <QPixmap>

namespace kelmo {

// Blurs the alpha of a premultiplied ARGB image with three box passes each way,
// close to a Gaussian of the given radius (in pixels); the result is black.
void blurAlpha(QImage& image, int radius);

// `shape` over its own shadow: the shape's alpha in black at `opacity`, blurred by
// `radius` points, without offset. The result is larger than the shape by `margin`
// points on every side (so the blur is not cut off) and keeps its pixel ratio.
QPixmap withShadow(const QPixmap& shape, double opacity, double radius, int margin);

}  // namespace kelmo
