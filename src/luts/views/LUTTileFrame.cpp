/*
 * Finishes a tile's picture in memory, so that painting it takes a single image copy. prepare
 * draws the rounded shape and both borders through QPainter and derives from them a coverage map
 * and, for each row, the run of pixels that neither corners nor borders touch. compose then blends
 * ground, picture and border by integer arithmetic, with a careful path at the edges and a short
 * one inside the run. prepare must have run for the wanted size and ratio before compose, which
 * relies on its buffers.
 */
#include "luts/views/LUTTileFrame.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <functional>

#include "ui/ClearPixmap.h"
#include "viewer/views/ViewerAccent.h"

namespace kelmo {

namespace {
// The frame's layers drawn by the painter at device size, the frame's corner at 0, 0.
QImage drawn(QSize device, qreal ratio, const std::function<void(QPainter&, const QRectF&)>& draw) {
    // The image has ratio 1 and the painter is scaled instead, so callers draw in points while the
    // loops below index plain device pixels. A width of 300 pixels at ratio 2 gives them a frame
    // 150 points wide.
    QImage image = clearDeviceImage(device, 1);
    SmoothPainter painter(&image);
    painter.scale(ratio, ratio);
    draw(painter, QRectF(0, 0, device.width() / ratio, device.height() / ratio));
    return image;
}

inline std::uint32_t over(std::uint32_t top, std::uint32_t bottom) {
    // Premultiplied source-over of two ARGB words, as the painter's 8-bit blend.
    const std::uint32_t keep = 255 - (top >> 24);
    // Two channels are worked at once, each in a 16-bit lane; adding the high byte and 128 before
    // the shift divides by 255 with rounding. Half-transparent white 0x80808080 over 0x59000000
    // keeps 127: 89 * 127 = 11303 gives 44, so the result is 0xAC808080. The final sum needs a
    // premultiplied top, since a channel above its alpha could carry into its neighbour.
    std::uint32_t rb = (bottom & 0x00ff00ff) * keep, ag = ((bottom >> 8) & 0x00ff00ff) * keep;
    rb = ((rb + ((rb >> 8) & 0x00ff00ff) + 0x00800080) >> 8) & 0x00ff00ff;
    ag = (ag + ((ag >> 8) & 0x00ff00ff) + 0x00800080) & 0xff00ff00;
    return top + rb + ag;
}

inline std::uint32_t scaled(std::uint32_t word, std::uint32_t coverage) {
    // Multiplies all four channels by coverage / 255 with the same rounding as over. The ground's
    // alpha 89 at coverage 128 becomes 45, and coverage 255 would return the word unchanged.
    std::uint32_t rb = (word & 0x00ff00ff) * coverage, ag = ((word >> 8) & 0x00ff00ff) * coverage;
    rb = ((rb + ((rb >> 8) & 0x00ff00ff) + 0x00800080) >> 8) & 0x00ff00ff;
    ag = (ag + ((ag >> 8) & 0x00ff00ff) + 0x00800080) & 0xff00ff00;
    return rb + ag;
}
}  // namespace

void LUTTileFrame::strokeBorder(QPainter& painter, const QRectF& frame, bool selected) {
    // A pen is centred on its path, so the rectangle is pulled in by half its width: the 2-point
    // border is inset by 1 and covers the outermost 2 points.
    const qreal border = selected ? 2 : 1;
    painter.setPen(QPen(selected ? accentColor() : QColor(255, 255, 255, 26), border));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(border / 2, border / 2, -border / 2, -border / 2), kRadius, kRadius);
}

void LUTTileFrame::prepare(QSize size, qreal ratio) {
    if (size == size_ && ratio == ratio_) return;
    size_ = size;
    ratio_ = ratio;
    device_ = (QSizeF(size) * ratio).toSize();
    coverage_.assign(std::size_t(device_.width()) * std::size_t(device_.height()), 0);
    // An empty size leaves the borders and runs of the former size in place; compose returns early
    // for it too and does not read them.
    if (device_.isEmpty()) return;
    const QImage shape = drawn(device_, ratio, [](QPainter& painter, const QRectF& frame) {
        QPainterPath path;
        path.addRoundedRect(frame, kRadius, kRadius);
        painter.fillPath(path, Qt::white);
    });
    for (int y = 0; y < device_.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(shape.constScanLine(y));
        for (int x = 0; x < device_.width(); ++x) coverage_[std::size_t(y) * std::size_t(device_.width()) + std::size_t(x)] = std::uint8_t(row[x] >> 24);
    }
    plain_ = drawn(device_, ratio, [](QPainter& painter, const QRectF& frame) { strokeBorder(painter, frame, false); });
    selected_ = drawn(device_, ratio, [](QPainter& painter, const QRectF& frame) { strokeBorder(painter, frame, true); });
    // Each row's run of pixels fully inside the shape and clear of both borders.
    inside_.assign(std::size_t(device_.height()), {0, 0});
    // Needs the coverage and both borders finished first. One run serves either border, so compose
    // need not know which was chosen: a row of 300 pixels with 4 border pixels at each end gives
    // {4, 296}, the end exclusive. A row with no clear pixel gives {width, width}.
    for (int y = 0; y < device_.height(); ++y) {
        const std::uint8_t* c = coverage_.data() + std::size_t(y) * std::size_t(device_.width());
        const auto* plain = reinterpret_cast<const std::uint32_t*>(plain_.constScanLine(y));
        const auto* chosen = reinterpret_cast<const std::uint32_t*>(selected_.constScanLine(y));
        const auto clear = [&](int x) { return c[x] == 255 && !plain[x] && !chosen[x]; };
        int from = 0, to = device_.width();
        while (from < to && !clear(from)) ++from;
        while (to > from && !clear(to - 1)) --to;
        for (int x = from; x < to; ++x)
            if (!clear(x)) {  // not one run: leave the row to the careful loop
                from = to = device_.width();
                break;
            }
        inside_[std::size_t(y)] = {from, to};
    }
}

void LUTTileFrame::compose(const pixel::Bitmap& picture, bool selected, QImage& out) const {
    if (out.size() != device_ || out.format() != QImage::Format_ARGB32_Premultiplied)
        out = QImage(device_, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio_);
    if (device_.isEmpty()) return;
    // A picture in another format or larger than the frame counts as none, and only ground and
    // border are drawn. The rows and columns are then empty ranges, so the picture is not read.
    const bool hasPicture = !picture.empty() && picture.format() == pixel::PixelFormat::RGBA8 &&
                            picture.width() <= device_.width() && picture.height() <= device_.height();
    // Integer halves keep the picture on whole pixels; an odd remainder goes to the right, so 240
    // in 301 leaves 30 on the left and 31 on the right.
    const int left = hasPicture ? (device_.width() - picture.width()) / 2 : 0;
    const int top = hasPicture ? (device_.height() - picture.height()) / 2 : 0;
    const int right = hasPicture ? left + picture.width() : 0, bottom = hasPicture ? top + picture.height() : 0;
    const QImage& border = selected ? selected_ : plain_;
    constexpr std::uint32_t ground = std::uint32_t(kGroundAlpha) << 24;
    const int width = device_.width();
    for (int y = 0; y < device_.height(); ++y) {
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(border.constScanLine(y));
        const std::uint8_t* c = coverage_.data() + std::size_t(y) * std::size_t(width);
        const bool inRows = y >= top && y < bottom;
        const std::uint8_t* p = inRows ? picture.row<std::uint8_t>(y - top) : nullptr;
        const auto [inFrom, inTo] = inside_[std::size_t(y)];
        // The picture's premultiplied RGBA as an ARGB word.
        const auto word = [p, left](int x) {
            // Valid only inside the picture's rows and columns, as p is null elsewhere; the
            // callers check both.
            const std::uint8_t* s = p + std::size_t(x - left) * 4;
            return std::uint32_t(s[3]) << 24 | std::uint32_t(s[0]) << 16 | std::uint32_t(s[1]) << 8 | std::uint32_t(s[2]);
        };
        const auto edge = [&](int x) {
            // The ground and the picture are each cut by the shape's coverage, as when
            // the painter fills them one after the other through a rounded clip.
            const std::uint32_t shape = c[x];
            std::uint32_t pixel = shape == 255 ? ground : scaled(ground, shape);
            if (inRows && x >= left && x < right && shape) {
                std::uint32_t top = word(x);
                if (shape != 255) top = scaled(top, shape);
                pixel = (top >> 24) == 255 ? top : over(top, pixel);
            }
            // The border goes on last and is not cut by the coverage, having been drawn inside the
            // frame's edge.
            o[x] = b[x] ? over(b[x], pixel) : pixel;
        };
        for (int x = 0; x < inFrom; ++x) edge(x);
        // Inside the shape and its border: the picture over the ground, or the ground.
        const int from = inRows ? std::clamp(left, inFrom, inTo) : inTo, to = inRows ? std::clamp(right, inFrom, inTo) : inTo;
        // The loops together write each pixel of the row once, so an image used before needs no
        // clearing. With the run {4, 296} and a picture from 30 to 270, ground fills 4 to 30 and
        // 270 to 296.
        for (int x = inFrom; x < from; ++x) o[x] = ground;
        for (int x = from; x < to; ++x) {
            const std::uint32_t top = word(x);
            o[x] = (top >> 24) == 255 ? top : over(top, ground);
        }
        for (int x = to; x < inTo; ++x) o[x] = ground;
        for (int x = inTo; x < width; ++x) edge(x);
    }
}

}  // namespace kelmo
