#pragma once
// The boat's mask for the welcome animation: two 8-bit channels of 320 × 400 pixels
// over the painting's region x 1150 … 1310, y 468 … 668 at twice its resolution, so
// mask pixel (u, v) lies on painting pixel (1150 + u/2, 468 + v/2), rows from the top.
// R holds hull, mast and rigging, G the sail: 255 inside a shape, 0 outside, with
// antialiased edges.
#include <QImage>

#include <cstdint>
#include <vector>

namespace kelmo {

struct LakeMask {
    static constexpr int kWidth = 320, kHeight = 400;
    QImage hull;  // Grayscale8: hull, mast and rigging
    QImage sail;  // Grayscale8: the sail

    // The two channels interleaved byte by byte (R, G), rows packed: what the
    // animation uploads as its RG8 texture.
    std::vector<std::uint8_t> interleaved() const;
};

// Draws the mask; empty images when they cannot be made.
LakeMask makeLakeMask();

// One channel of the boat over the mask's region at `scale` pixels per painting pixel
// (2 for the mask, 1 for the painting itself): hull, mast and rigging, or the sail.
enum class BoatPart { hull, sail };
QImage drawBoat(BoatPart part, int scale);

}  // namespace kelmo
