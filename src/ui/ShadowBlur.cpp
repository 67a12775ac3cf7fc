/*
 * Makes a soft shadow by drawing the shape into a clear image at the wanted opacity, replacing
 * that image with its blurred alpha in black, and painting the shape on top. The blur works on raw
 * pixels, so the radius in points is multiplied by the shape's pixel ratio first.
 */
#include "ui/ShadowBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/ClearPixmap.h"

namespace kelmo {

void blurAlpha(QImage& image, int radius) {
    const int w = image.width(), h = image.height();
    // Three passes of reach r spread about 3r in all, so each takes a third of the radius: 12
    // gives r = 4 and a window of 9 pixels. A small radius still gets a reach of 1.
    const int r = std::max(1, radius / 3);
    std::vector<int> line(std::size_t(std::max(w, h)));
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < length; ++k) line[std::size_t(k)] = at(i, k);
            int sum = 0;
            for (int k = -r; k <= r; ++k) sum += line[std::size_t(std::clamp(k, 0, length - 1))];
            // The sum slides along instead of being added up anew: the value at k + r + 1 enters
            // and the one at k - r leaves. Indexes are held inside the line, so its end values
            // repeat beyond it. The sum reads the copy in `line`, because at() is overwritten on
            // the way.
            for (int k = 0; k < length; ++k) {
                at(i, k) = sum / (2 * r + 1);
                sum += line[std::size_t(std::min(k + r + 1, length - 1))] - line[std::size_t(std::max(k - r, 0))];
            }
        }
    };
    std::vector<int> alpha(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = qAlpha(image.pixel(x, y));
    auto rows = [&](int y, int x) -> int& { return alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
    auto columns = [&](int x, int y) -> int& { return alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)]; };
    for (int n = 0; n < 3; ++n) {
        pass(h, w, rows);
        pass(w, h, columns);
    }
    for (int y = 0; y < h; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Black has the same colour values premultiplied or not, so only the alpha needs working
        // out.
        for (int x = 0; x < w; ++x) out[x] = qRgba(0, 0, 0, rows(y, x));
    }
}

QPixmap withShadow(const QPixmap& shape, double opacity, double radius, int margin) {
    const qreal ratio = shape.devicePixelRatio();
    const QSize logical = (QSizeF(shape.size()) / ratio).toSize() + QSize(2 * margin, 2 * margin);
    QImage shadow = clearImage(logical, ratio);
    {
        // This painter must end before blurAlpha writes to the image's scan lines, hence the inner
        // block.
        QPainter p(&shadow);
        p.setOpacity(opacity);
        p.drawPixmap(QPointF(margin, margin), shape);
    }
    blurAlpha(shadow, std::max(1, int(std::lround(radius * ratio))));
    QPixmap out = clearPixmap(logical, ratio);
    QPainter p(&out);
    p.drawImage(QPointF(0, 0), shadow);
    p.drawPixmap(QPointF(margin, margin), shape);
    return out;
}

}  // namespace kelmo
