/*
 * Draws a picker and a separately styled tool button in one window and compares them, first by
 * style sheet and then by rendered lightness. The pixel check catches a style sheet that is set
 * but has no visible effect.
 */
#include "delivery/views/Segmented.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>

#include "ui/SegmentStyle.h"
#include "ui/TestApplication.h"

namespace kelmo {
namespace {

// The mean lightness of the middle of a widget as drawn.
int middleLightness(QWidget& widget) {
    const QImage image = widget.grab().toImage();
    // Sampling only the middle half in each direction keeps borders and rounded corners out of the
    // mean.
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    long sum = 0, n = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x, ++n) sum += QColor(image.pixel(x, y)).lightness();
    // An empty image has no pixels to average and gives 0.
    return n ? int(sum / n) : 0;
}

TEST(SegmentStyle, TheChosenSegmentIsDrawnLighterAndEveryPickerLooksAlike) {
    test::application();
    QWidget window;
    window.setStyleSheet(QStringLiteral("background: #1c1d21;"));
    Segmented picker(&window);
    picker.setOptions({QStringLiteral("High quality MOV"), QStringLiteral("Share MP4")});
    picker.setCurrent(0);
    QToolButton tool(&window);
    tool.setText(QStringLiteral("Masks"));
    styleSegment(tool, 1, 2);
    window.resize(400, 80);
    picker.setGeometry(0, 0, 300, 30);
    tool.setGeometry(0, 40, 150, 30);
    window.show();

    // value() gives null when there are too few buttons, which the assertion below catches.
    auto* chosen = qobject_cast<QPushButton*>(picker.findChildren<QPushButton*>().value(0));
    auto* other = qobject_cast<QPushButton*>(picker.findChildren<QPushButton*>().value(1));
    ASSERT_TRUE(chosen && other);
    EXPECT_TRUE(chosen->isChecked());
    EXPECT_FALSE(other->isChecked());
    // A picker's segments and a segment styled on its own carry one style.
    EXPECT_EQ(other->styleSheet(), tool.styleSheet());
    EXPECT_TRUE(tool.isCheckable());

    // Text would change the mean lightness, so the labels are emptied before measuring.
    chosen->setText({});
    other->setText({});
    EXPECT_GT(middleLightness(*chosen), middleLightness(*other) + 20);
    tool.setText({});
    EXPECT_NEAR(middleLightness(tool), middleLightness(*other), 3);
    tool.setChecked(true);
    EXPECT_NEAR(middleLightness(tool), middleLightness(*chosen), 3);
}

}  // namespace
}  // namespace kelmo
