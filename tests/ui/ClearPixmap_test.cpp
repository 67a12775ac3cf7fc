/*
 * Checks that transparent pixmaps and images come out at the right device size, with their pixel
 * ratio set and every pixel clear, and that SmoothPainter sets its render hints and paints in
 * points. Sizes given in points are multiplied by the ratio, while the device variants take pixels
 * and only record the ratio.
 */
#include <gtest/gtest.h>

#include "ui/TestApplication.h"
#include "ui/ClearPixmap.h"

namespace kelmo {
namespace {

// Converting to ARGB32 first lets one alpha check serve every source format. An image with no
// pixels counts as transparent, so callers check the size separately.
bool allTransparent(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0) return false;
    return true;
}

TEST(ClearPixmap, DeviceSizeRatioAndTransparency) {
    test::application();
    struct Case {
        QSize points;
        qreal ratio;
        QSize device;
    };
    const Case cases[] = {
        {{74, 54}, 1, {74, 54}},
        {{74, 54}, 2, {148, 108}},
        {{15, 15}, 1.5, {23, 23}},  // 22.5 rounds to the nearest pixel, as QSize scaling does
        {{10, 3}, 1.25, {13, 4}},
    };
    for (const Case& c : cases) {
        const QPixmap pixmap = clearPixmap(c.points, c.ratio);
        EXPECT_EQ(pixmap.size(), c.device) << c.ratio;
        EXPECT_EQ(pixmap.devicePixelRatio(), c.ratio);
        EXPECT_TRUE(pixmap.hasAlphaChannel());
        EXPECT_TRUE(allTransparent(pixmap.toImage()));

        const QImage image = clearImage(c.points, c.ratio);
        EXPECT_EQ(image.size(), c.device) << c.ratio;
        EXPECT_EQ(image.devicePixelRatio(), c.ratio);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(allTransparent(image));
    }
    // A size given in device pixels is kept as it is.
    const QPixmap ruler = clearDevicePixmap({301, 37}, 1.5);
    // Scaling by the ratio here would have given a width of about 452 instead of 301.
    EXPECT_EQ(ruler.size(), QSize(301, 37));
    EXPECT_EQ(ruler.devicePixelRatio(), 1.5);
    EXPECT_TRUE(allTransparent(ruler.toImage()));
    const QImage frame = clearDeviceImage({9, 7}, 2);
    EXPECT_EQ(frame.size(), QSize(9, 7));
    EXPECT_EQ(frame.devicePixelRatio(), 2);
}

TEST(ClearPixmap, PainterSmoothsEdgesAndOnRequestPictures) {
    test::application();
    QImage image = clearImage({8, 8}, 2);
    {
        // Each painter has its own scope because a QImage takes one active painter at a time, and
        // the destructor ends painting before the pixels are read below.
        SmoothPainter plain(&image);
        EXPECT_TRUE(plain.testRenderHint(QPainter::Antialiasing));
        EXPECT_FALSE(plain.testRenderHint(QPainter::SmoothPixmapTransform));
    }
    {
        SmoothPainter pictures(&image, true);
        EXPECT_TRUE(pictures.testRenderHint(QPainter::Antialiasing));
        EXPECT_TRUE(pictures.testRenderHint(QPainter::SmoothPixmapTransform));
        // Points map to device pixels through the image's ratio: a one-point square
        // covers two by two pixels.
        pictures.fillRect(QRectF(1, 1, 1, 1), Qt::white);
    }
    // The square from point 1 to 2 covers device pixels 2 and 3 on each axis at ratio 2. Pixels 1
    // and 4 are its diagonal neighbours and must stay clear, so smoothing has not spread past the
    // edge.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(image.pixel(3, 3)), 255);
    EXPECT_EQ(qAlpha(image.pixel(4, 4)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}

}  // namespace
}  // namespace kelmo
