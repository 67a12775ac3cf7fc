/*
 * Rasterises the boat's vector shapes into greyscale images and packs them into one byte buffer.
 * makeLakeMask calls drawBoat once per part at scale 2, and interleaved weaves the two results
 * together for the texture upload. An image that cannot be allocated travels on as null and ends
 * as an empty vector.
 */
#include "app/LakeMask.h"

#include <QPainter>

#include "app/BoatShape.h"

namespace kelmo {

QImage drawBoat(BoatPart part, int scale) {
    QImage image(int(kBoatRegion.width()) * scale, int(kBoatRegion.height()) * scale, QImage::Format_Grayscale8);
    if (image.isNull()) return {};
    image.fill(0);
    const BoatShape& boat = boatShape();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // Set after the scale, so the shift counts in painting units: at scale 2, x 1160 lands on
    // column (1160 - 1150) * 2 = 20.
    painter.translate(-kBoatRegion.x(), -kBoatRegion.y());
    if (part == BoatPart::sail) {
        painter.fillPath(boat.sail, Qt::white);
        return image;
    }
    painter.fillPath(boat.hull, Qt::white);
    painter.fillRect(boat.mast, Qt::white);
    // Butt ends and mitred corners, as the lines are specified.
    painter.strokePath(boat.rigging, QPen(Qt::white, kRiggingWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    return image;
}

LakeMask makeLakeMask() {
    LakeMask mask{drawBoat(BoatPart::hull, 2), drawBoat(BoatPart::sail, 2)};
    if (mask.hull.isNull() || mask.sail.isNull()) return {};
    return mask;
}

std::vector<std::uint8_t> LakeMask::interleaved() const {
    if (hull.isNull() || sail.isNull()) return {};
    std::vector<std::uint8_t> rg(std::size_t(kWidth) * kHeight * 2);
    for (int y = 0; y < kHeight; ++y) {
        const uchar* r = hull.constScanLine(y);
        const uchar* g = sail.constScanLine(y);
        // Pixel (3, 1) starts at byte (320 + 3) * 2 = 646.
        std::uint8_t* out = rg.data() + std::size_t(y) * kWidth * 2;
        for (int x = 0; x < kWidth; ++x) {
            out[2 * x] = r[x];
            out[2 * x + 1] = g[x];
        }
    }
    return rg;
}

}  // namespace kelmo
