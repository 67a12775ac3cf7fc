/*
 * Checks a before/after picture widget by rendering it with grab() and reading pixels, and by
 * sending it mouse presses. Plain red and blue pictures show which side is drawn where, while
 * gradients allow a pixel comparison with a picture painted here by hand. Qt widgets need an
 * application object first, so the tests call test::application() before they construct one.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include "ui/ImageDifference.h"
#include "ui/TestApplication.h"
#include "assist/views/GradeWipe.h"

namespace kelmo {
namespace {

// A new QImage holds uninitialised memory, so the fill has to come before the image is used.
QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(GradeWipe, SplitDrawsBothSidesAndDragsTheDivider) {
    test::application();
    GradeWipe wipe;
    wipe.resize(400, 300);
    wipe.setBeforeLabel("Off");
    wipe.setPictures(filled(400, 300, Qt::red), filled(400, 300, Qt::blue));
    wipe.setPosition(0.45);
    const QImage drawn = wipe.grab().toImage();
    // At position 0.45 of 400 points the divider stands at x = 180, so x = 60 samples the before
    // picture and x = 340 the after picture.
    EXPECT_EQ(QColor(drawn.pixel(60, 150)), QColor(Qt::red));   // before, left of the divider
    EXPECT_EQ(QColor(drawn.pixel(340, 250)), QColor(Qt::blue));  // after, right of it
    EXPECT_EQ(wipe.accessibleName(), "Before and after divider");
    EXPECT_EQ(wipe.accessibleDescription(), "45 percent");
    // 500 lies beyond the 400 point width and would give 1.25, so the position is held at 1.
    QTest::mousePress(&wipe, Qt::LeftButton, {}, QPoint(500, 10));
    EXPECT_EQ(wipe.position(), 1);
    QTest::mousePress(&wipe, Qt::LeftButton, {}, QPoint(50, 10));
    // 50 / 400 = 0.125.
    EXPECT_DOUBLE_EQ(wipe.position(), 0.125);
    EXPECT_EQ(wipe.beforeChip(), "");  // 50 points from the leading edge
    EXPECT_EQ(wipe.afterChip(), "After");
}

TEST(GradeWipe, WithoutAnAfterPictureOnlyTheBeforeShows) {
    test::application();
    GradeWipe wipe;
    wipe.resize(400, 300);
    // A null QImage stands for having no after picture. The widget then falls back to the before
    // picture, even in the after mode set next.
    wipe.setPictures(filled(40, 30, Qt::red), QImage());
    wipe.setMode(GradeViewMode::after);
    EXPECT_EQ(wipe.accessibleName(), "Before preview");
    const QImage drawn = wipe.grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(200, 150)), QColor(Qt::red));  // enlarged to fit
    wipe.setMode(GradeViewMode::split);
    // With both pictures this press would move the divider to 10 / 400 = 0.025.
    QTest::mousePress(&wipe, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(wipe.position(), 0.45);  // dragging does nothing
}

// The seed shifts red and green but not blue: the pixel at (0, 0) is black for seed 0 and (90, 90,
// 0) for seed 90.
QImage gradient(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb((x * 3 + seed) % 256, (y * 5 + seed) % 256, (x + y) % 256));
    return image;
}

TEST(GradeWipe, ThePictureKeptBetweenRepaintsIsTheOneThePainterDrawsAndFollowsANewPicture) {
    test::application();
    GradeWipe wipe;
    wipe.resize(401, 301);
    wipe.setMode(GradeViewMode::after);
    // This has to be grabbed before any picture is set, because it is the base on which the
    // expected image is painted.
    const QImage ground = wipe.grab().toImage();  // nothing to show yet: the background alone
    // The second round uses the same widget and sizes with other colours, so a scaled picture left
    // over from the first round would fail the comparison.
    for (int seed : {0, 90}) {
        // A larger picture, scaled down into a frame that does not sit on whole pixels.
        const QImage after = gradient(803, 497, seed);
        wipe.setPictures(gradient(803, 497, 40), after);
        const QImage drawn = wipe.grab().toImage();
        QImage want = ground.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // The inner scope ends the painter before `want` is read.
            QPainter painter(&want);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const auto l = wipe.layout();
            const QRectF picture(l.picture.x, l.picture.y, l.picture.width, l.picture.height);
            QPainterPath frame;
            frame.addRoundedRect(picture, 13, 13);
            painter.setClipPath(frame);
            painter.drawImage(picture, after);
            // The clip is lifted before the border is drawn. The outline is inset by 0.5, half the
            // pen's width, so the whole stroke stays inside the picture's rectangle.
            painter.setClipping(false);
            painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
            painter.drawRoundedRect(picture.adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
        }
        ASSERT_EQ(drawn.size(), want.size());
        // Two steps per channel are allowed for rounding between the widget's drawing and this
        // one, but a second grab must match the first exactly.
        EXPECT_LE(test::largestChannelDifference(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied), want), 2) << seed;
        EXPECT_EQ(test::largestChannelDifference(wipe.grab().toImage(), drawn), 0) << "a repaint draws the same";
    }
}

}  // namespace
}  // namespace kelmo
