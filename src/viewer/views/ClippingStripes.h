#pragma once
// The clipping stripes over the viewer's picture: the studio's exposure analysis
// carries an overlay of the analysed size in which near-black and near-white pixels
// are striped and every other pixel is clear. The viewer stretches it over the
// picture's rectangle without smoothing, so each stripe pixel covers the picture
// pixels it was measured from.
#include <QImage>
#include <QRectF>

class QPainter;

namespace kelmo {

class Studio;

// The overlay to draw now: the analysis's stripes while the warnings are on and no
// clip plays; a null image otherwise.
QImage clippingStripes(const Studio& studio);
// Draws `stripes` stretched over `imageRect`, nearest pixel; nothing for a null image.
void paintClippingStripes(QPainter& painter, const QRectF& imageRect, const QImage& stripes);

}  // namespace kelmo
