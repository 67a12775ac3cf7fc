#include <gtest/gtest.h>

#include <QTest>

#include "app/TestApplication.h"
#include "assist/views/GradeWipe.h"

namespace kelmo {
namespace {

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
    EXPECT_EQ(QColor(drawn.pixel(60, 150)), QColor(Qt::red));   // before, left of the divider
    EXPECT_EQ(QColor(drawn.pixel(340, 250)), QColor(Qt::blue));  // after, right of it
    EXPECT_EQ(wipe.accessibleName(), "Before and after divider");
    EXPECT_EQ(wipe.accessibleDescription(), "45 percent");
    QTest::mousePress(&wipe, Qt::LeftButton, {}, QPoint(500, 10));
    EXPECT_EQ(wipe.position(), 1);
    QTest::mousePress(&wipe, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_DOUBLE_EQ(wipe.position(), 0.125);
    EXPECT_EQ(wipe.beforeChip(), "");  // 50 points from the leading edge
    EXPECT_EQ(wipe.afterChip(), "After");
}

TEST(GradeWipe, WithoutAnAfterPictureOnlyTheBeforeShows) {
    test::application();
    GradeWipe wipe;
    wipe.resize(400, 300);
    wipe.setPictures(filled(40, 30, Qt::red), QImage());
    wipe.setMode(GradeViewMode::after);
    EXPECT_EQ(wipe.accessibleName(), "Before preview");
    const QImage drawn = wipe.grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(200, 150)), QColor(Qt::red));  // enlarged to fit
    wipe.setMode(GradeViewMode::split);
    QTest::mousePress(&wipe, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_DOUBLE_EQ(wipe.position(), 0.45);  // dragging does nothing
}

}  // namespace
}  // namespace kelmo
