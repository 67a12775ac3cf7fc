#include "viewer/views/InspectableFrame.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include "viewer/views/FrameFixture.h"

namespace kelmo {
namespace {

using InspectableFrameTest = test::FrameFixture;

TEST_F(InspectableFrameTest, AtScaleOneTheTilesBytesAppearUnchanged) {
    ASSERT_EQ(scale, 1);
    expectTileBytesUnchanged();
    EXPECT_EQ(frame->accessibleName(), "Preview of Harbour.jpg");
}

TEST_F(InspectableFrameTest, FitShowsNoBadgeAndTheWheelZoomsAboutThePointer) {
    show(ViewerZoom::fit());
    EXPECT_EQ(frame->accessibleValue(), "Fit");
    main.advance(kDetailDelay);
    main.runPending();
    EXPECT_EQ(frame->detail().badge(frame->request(), true, false), ViewerDetailTask::Badge::none);
    QWheelEvent wheel(QPointF(400, 300), frame->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame.get(), &wheel);
    ASSERT_TRUE(zoomed);
    EXPECT_NEAR(*zoomed->scale / 0.2, std::exp(0.13), 1e-9);
}

}  // namespace
}  // namespace kelmo
