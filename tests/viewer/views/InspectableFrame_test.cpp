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

TEST_F(InspectableFrameTest, AFailedDetailOffersRetryWithItsSentenceAndRetryRendersAgain) {
    const std::string sentence = "The original is missing. Reconnect it and try again.";
    loadFailure = Problem(sentence);
    show(ViewerZoom{1.0, {0.5, 0.5}});
    EXPECT_TRUE(frame->loadingBadge()->isVisibleTo(frame.get()));
    main.advance(kDetailDelay);
    main.runPending();
    ASSERT_TRUE(frame->retryButton()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->retryButton()->text(), "Retry detail");
    EXPECT_EQ(frame->retryButton()->toolTip().toStdString(), sentence);
    EXPECT_FALSE(frame->loadingBadge()->isVisibleTo(frame.get()));
    // In the bottom-right corner, 10 points in.
    EXPECT_EQ(frame->retryButton()->geometry().bottomRight() + QPoint(11, 11), frame->rect().bottomRight() + QPoint(1, 1));

    loadFailure.reset();  // the original is back
    frame->retryButton()->click();
    EXPECT_FALSE(frame->retryButton()->isVisibleTo(frame.get()));
    EXPECT_TRUE(frame->loadingBadge()->isVisibleTo(frame.get()));
    main.advance(kDetailDelay);
    main.runPending();
    EXPECT_TRUE(frame->detail().shownTile(frame->request()));
    EXPECT_FALSE(frame->loadingBadge()->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->retryButton()->isVisibleTo(frame.get()));
}

}  // namespace
}  // namespace kelmo
