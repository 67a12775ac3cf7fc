// A tile's framed picture, finished by our own loop, against the same tile drawn by
// the painter through a rounded clip with its border stroked on top: ground, picture,
// corners and border agree within the painter's own rounding.
#include "luts/views/LUTTileFrame.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "ui/ImageDifference.h"
#include "ui/TestApplication.h"

namespace kelmo {
namespace {

// A picture with detail in every channel, partly translucent when asked (premultiplied).
pixel::Bitmap picture(int width, int height, bool translucent) {
    pixel::Bitmap bitmap(width, height, pixel::PixelFormat::RGBA8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.row<std::uint8_t>(y) + x * 4;
            const int alpha = translucent && x % 3 == 0 ? 128 : 255;
            p[0] = std::uint8_t((x * 7 + y * 3) % 256 * alpha / 255);
            p[1] = std::uint8_t((x * 2 + y * 11) % 256 * alpha / 255);
            p[2] = std::uint8_t((255 - x - y + 512) % 256 * alpha / 255);
            p[3] = std::uint8_t(alpha);
        }
    return bitmap;
}

QImage backdrop(QSize device) {
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(40, 44, 52));
    return image;
}

// The tile as the painter draws it in place: ground and picture through the rounded
// clip, then the border.
QImage paintedByThePainter(QSize size, qreal ratio, const pixel::Bitmap& shown, bool selected) {
    QImage out = backdrop((QSizeF(size) * ratio).toSize());
    out.setDevicePixelRatio(ratio);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, size.width(), size.height());
    QPainterPath clip;
    clip.addRoundedRect(frame, LUTTileFrame::kRadius, LUTTileFrame::kRadius);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(frame, QColor(0, 0, 0, LUTTileFrame::kGroundAlpha));
    if (!shown.empty()) {
        QImage image(reinterpret_cast<const uchar*>(shown.data()), shown.width(), shown.height(),
                     qsizetype(shown.rowBytes()), QImage::Format_RGBA8888_Premultiplied);
        image.setDevicePixelRatio(ratio);
        const QPoint corner((out.width() - shown.width()) / 2, (out.height() - shown.height()) / 2);
        painter.drawImage(QPointF(corner) / ratio, image);
    }
    painter.restore();
    LUTTileFrame::strokeBorder(painter, frame, selected);
    return out;
}

QImage composedByTheFrame(QSize size, qreal ratio, const pixel::Bitmap& shown, bool selected) {
    LUTTileFrame frame;
    frame.prepare(size, ratio);
    QImage framed;
    frame.compose(shown, selected, framed);
    EXPECT_EQ(framed.size(), (QSizeF(size) * ratio).toSize());
    QImage out = backdrop(framed.size());
    out.setDevicePixelRatio(ratio);
    QPainter painter(&out);
    painter.drawImage(QPointF(0, 0), framed);
    return out;
}

TEST(LUTTileFrame, MatchesThePainterClippingAndStrokingInPlace) {
    test::application();
    struct Case {
        const char* name;
        QSize size;
        qreal ratio;
        QSize picture;  // device pixels; empty for a tile without a picture
        bool translucent, selected;
    };
    const Case cases[] = {
        {"fills the frame", {167, 104}, 1, {167, 104}, false, false},
        {"selected", {167, 104}, 1, {167, 104}, false, true},
        {"pillarboxed, translucent", {167, 104}, 1, {157, 104}, true, false},
        {"letterboxed", {160, 100}, 1, {160, 90}, false, true},
        {"no picture", {167, 104}, 1, {}, false, false},
        {"no picture, selected", {167, 104}, 1, {}, false, true},
        {"twice the pixels", {150, 94}, 2, {280, 188}, false, true},
    };
    for (const Case& c : cases) {
        const pixel::Bitmap shown =
            c.picture.isEmpty() ? pixel::Bitmap() : picture(c.picture.width(), c.picture.height(), c.translucent);
        const QImage want = paintedByThePainter(c.size, c.ratio, shown, c.selected);
        const QImage got = composedByTheFrame(c.size, c.ratio, shown, c.selected);
        ASSERT_EQ(got.size(), want.size()) << c.name;
        EXPECT_LE(test::largestChannelDifference(got, want), 2) << c.name;
        // The corner lies outside the rounded shape: the backdrop shows.
        EXPECT_EQ(got.pixel(0, 0), backdrop({1, 1}).pixel(0, 0)) << c.name;
    }
}

TEST(LUTTileFrame, TheBorderFollowsTheSelection) {
    test::application();
    const pixel::Bitmap shown = picture(167, 104, false);
    const QImage plain = composedByTheFrame({167, 104}, 1, shown, false);
    const QImage chosen = composedByTheFrame({167, 104}, 1, shown, true);
    // The middle of the top edge: white at 10 % or the accent.
    EXPECT_NE(plain.pixel(83, 0), chosen.pixel(83, 0));
    EXPECT_GT(qBlue(chosen.pixel(83, 1)), qRed(chosen.pixel(83, 1)) + 100);
    // Well inside, the picture itself.
    EXPECT_EQ(plain.pixel(83, 52), chosen.pixel(83, 52));
    EXPECT_EQ(qRed(plain.pixel(83, 52)), shown.row<std::uint8_t>(52)[83 * 4]);
}

}  // namespace
}  // namespace kelmo
