#pragma once
// The frame of a tile's picture: the translucent black ground, the picture centred on
// it, the rounded corners and the border (thin and white, or the accent's when the tile
// is selected). The rounded shape's coverage and the two borders are drawn by the
// painter once per size; each picture is then finished by a loop of ours and drawn as
// one plain copy, so a repaint of the grid (a scroll, each step of a strength drag)
// clips and strokes nothing.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/pixel/Bitmap.h"

class QPainter;

namespace kelmo {

class LUTTileFrame {
public:
    static constexpr double kRadius = 9;
    // Black at 35 % under the picture.
    static constexpr int kGroundAlpha = 89;

    // The frame of `size` points at `ratio` device pixels a point; drawn again only
    // when either changes.
    void prepare(QSize size, qreal ratio);
    QSize deviceSize() const { return device_; }

    // Into `out` (ARGB32 premultiplied, the frame's device size, `ratio` set): the
    // ground, `picture` (premultiplied RGBA, at most the frame's size; empty for none)
    // centred on whole pixels, cut to the rounded shape, and the border.
    void compose(const pixel::Bitmap& picture, bool selected, QImage& out) const;

    // The border as the painter strokes it, inside the frame's edge.
    static void strokeBorder(QPainter& painter, const QRectF& frame, bool selected);

private:
    QSize size_, device_;
    qreal ratio_ = 0;
    std::vector<std::uint8_t> coverage_;
    std::vector<std::pair<int, int>> inside_;
    QImage plain_, selected_;
};

}  // namespace kelmo
