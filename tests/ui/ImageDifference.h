#pragma once
// The largest difference of any colour channel between two images of one size, for
// tests that hold a drawing to the painter's own within its rounding.
#include <QImage>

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

}  // namespace kelmo::test
