#pragma once
// Comparisons of drawn pictures: the largest channel difference between two images of
// one size, for tests that hold a drawing to the painter's own within its rounding, and
// how many pixels of a drawn widget lie near a colour.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace kelmo::test {

inline int largestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// How many pixels of the drawn widget lie near a colour (each channel within
// `tolerance`): to tell whether a symbol or label is drawn in it.
inline int pixelsNear(QWidget& widget, const QColor& colour, int tolerance = 45) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < tolerance && std::abs(c.green() - colour.green()) < tolerance &&
                std::abs(c.blue() - colour.blue()) < tolerance)
                ++count;
        }
    return count;
}

}  // namespace kelmo::test
