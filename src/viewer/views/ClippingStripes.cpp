/*
 * Takes the stripe overlay from the studio's analysis and paints it over the picture. A null image
 * stands for nothing to show, and the painting step returns early on it, so callers can pass the
 * result straight through.
 */
#include "viewer/views/ClippingStripes.h"

#include <QPainter>

#include "ui/PictureImage.h"
#include "studio/Studio.h"

namespace kelmo {

QImage clippingStripes(const Studio& studio) {
    const ViewState& view = studio.view();
    if (!view.showClipping() || view.playing()) return {};
    const auto& analysis = studio.analysis();
    if (!analysis || !analysis->stripes) return {};
    return pictureImage(*analysis->stripes);
}

void paintClippingStripes(QPainter& painter, const QRectF& imageRect, const QImage& stripes) {
    if (stripes.isNull() || imageRect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(imageRect, stripes);
    painter.restore();
}

}  // namespace kelmo
