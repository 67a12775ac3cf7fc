#include "app/LakeMask.h"

#include <QPainter>

#include "app/BoatShape.h"

namespace kelmo {

namespace {

// A zero-filled channel whose painter draws in painting pixels.
QImage channel() {
    QImage image(LakeMask::kWidth, LakeMask::kHeight, QImage::Format_Grayscale8);
    if (!image.isNull()) image.fill(0);
    return image;
}

void begin(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2, 2);
    painter.translate(-kBoatRegion.x(), -kBoatRegion.y());
}

}  // namespace

LakeMask makeLakeMask() {
    LakeMask mask{channel(), channel()};
    if (mask.hull.isNull() || mask.sail.isNull()) return {};
    const BoatShape& boat = boatShape();
    {
        QPainter painter(&mask.hull);
        begin(painter);
        painter.fillPath(boat.hull, Qt::white);
        painter.fillRect(boat.mast, Qt::white);
        // Butt ends and mitred corners, as the lines are specified.
        const QPen pen(Qt::white, kRiggingWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        painter.strokePath(boat.rigging, pen);
    }
    {
        QPainter painter(&mask.sail);
        begin(painter);
        painter.fillPath(boat.sail, Qt::white);
    }
    return mask;
}

std::vector<std::uint8_t> LakeMask::interleaved() const {
    if (hull.isNull() || sail.isNull()) return {};
    std::vector<std::uint8_t> rg(std::size_t(kWidth) * kHeight * 2);
    for (int y = 0; y < kHeight; ++y) {
        const uchar* r = hull.constScanLine(y);
        const uchar* g = sail.constScanLine(y);
        std::uint8_t* out = rg.data() + std::size_t(y) * kWidth * 2;
        for (int x = 0; x < kWidth; ++x) {
            out[2 * x] = r[x];
            out[2 * x + 1] = g[x];
        }
    }
    return rg;
}

}  // namespace kelmo
