#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "ui/TestApplication.h"
#include "ui/Popover.h"

namespace kelmo {
namespace {

using M = PopoverMetrics;

TEST(Popover, PlacementBesideTheControlWithTheArrowAtItsMiddle) {
    const QRect screen(0, 0, 1400, 1000);
    // A 40 × 20 button at (600, 100); the panel is 300 × 200.
    const QRect button(600, 100, 40, 20);
    const QSize body(300, 200);
    struct Case {
        const char* name;
        QRect anchor;
        PopoverEdge preferred;
        QRect frame;
        PopoverEdge edge;
        int arrowAt;
    };
    const int below = 120 + M::kGap;  // the button's bottom edge is at y 119
    const Case cases[] = {
        {"below, centred", button, PopoverEdge::bottom, {470, below, 300, 200 + M::kArrowDepth}, PopoverEdge::bottom, 150},
        {"above, centred", {600, 700, 40, 20}, PopoverEdge::top,
         {470, 700 - M::kGap - 209, 300, 209}, PopoverEdge::top, 150},
        // No room above: it flips below.
        {"flipped below", button, PopoverEdge::top, {470, below, 300, 209}, PopoverEdge::bottom, 150},
        // No room below a control near the screen's bottom: it flips above.
        {"flipped above", {600, 900, 40, 20}, PopoverEdge::bottom, {470, 900 - M::kGap - 209, 300, 209},
         PopoverEdge::top, 150},
        // At the screen's right edge it slides left; the arrow still points at the
        // control, clear of the rounded corner.
        {"slid left", {1370, 100, 20, 20}, PopoverEdge::bottom, {1400 - M::kScreenMargin - 300, below, 300, 209},
         PopoverEdge::bottom, 300 - M::kRadius - M::kArrowHalfWidth},
        {"slid right", {0, 100, 20, 20}, PopoverEdge::bottom, {M::kScreenMargin, below, 300, 209}, PopoverEdge::bottom,
         M::kRadius + M::kArrowHalfWidth},
        // Beside the leading edge: the arrow's room widens the window, centred on the control.
        {"leading", {1000, 400, 30, 30}, PopoverEdge::leading, {1000 - M::kGap - 309, 415 - 100, 309, 200},
         PopoverEdge::leading, 100},
        {"leading flipped", {100, 400, 30, 30}, PopoverEdge::leading, {130 + M::kGap, 315, 309, 200},
         PopoverEdge::trailing, 100},
        {"leading slid down", {1000, 10, 30, 30}, PopoverEdge::leading, {1000 - M::kGap - 309, M::kScreenMargin, 309, 200},
         PopoverEdge::leading, 25 - M::kScreenMargin},
    };
    for (const Case& c : cases) {
        const PopoverPlacement p = placePopover(c.anchor, body, screen, c.preferred);
        EXPECT_EQ(p.frame, c.frame) << c.name;
        EXPECT_EQ(p.edge, c.edge) << c.name;
        EXPECT_EQ(p.arrowAt, c.arrowAt) << c.name;
    }
}

TEST(Popover, ArrowRoomIsTheMarginOnItsSideAndTheContentStaysInThePanel) {
    test::application();
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    auto* button = new QWidget(&window);
    button->setGeometry(280, 20, 40, 24);
    window.show();

    Popover popover(&window);
    popover.setPanelWidth(240);
    auto* column = new QVBoxLayout(&popover);
    column->setContentsMargins(16, 16, 16, 16);
    auto* label = new QLabel(QStringLiteral("Export one movie"), &popover);
    column->addWidget(label);

    popover.popUp(button, PopoverEdge::bottom);
    ASSERT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.arrowEdge(), PopoverEdge::bottom);
    EXPECT_EQ(popover.width(), 240);
    EXPECT_EQ(popover.contentsMargins(), QMargins(0, M::kArrowDepth, 0, 0));
    // The arrow's tip is under the button's middle.
    const int buttonMiddle = button->mapToGlobal(QPoint(button->width() / 2, 0)).x();
    EXPECT_EQ(popover.geometry().left() + popover.arrowAt(), buttonMiddle);
    EXPECT_EQ(popover.geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y() + M::kGap);
    EXPECT_GE(label->geometry().top(), M::kArrowDepth + 16);

    // At the side, the window widens by the arrow and the panel keeps its width.
    popover.hide();
    popover.popUp(button, PopoverEdge::trailing);
    EXPECT_EQ(popover.arrowEdge(), PopoverEdge::trailing);
    EXPECT_EQ(popover.width(), 240 + M::kArrowDepth);
    EXPECT_EQ(popover.contentsMargins(), QMargins(M::kArrowDepth, 0, 0, 0));
    EXPECT_GE(label->geometry().left(), M::kArrowDepth + 16);
    popover.hide();
}

}  // namespace
}  // namespace kelmo
