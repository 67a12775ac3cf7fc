/*
 * Drives the real viewer widget through the shared fixture and checks its pixels, badges, retry
 * button, wheel zoom and cursor. State goes in through setState(), and the detail tile follows
 * after a delay that passes when the test advances the manual executor and runs its pending tasks.
 * Rendering happens on the calling thread, so results can be checked right after that, without
 * waiting.
 */
#include "viewer/views/InspectableFrame.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QPushButton>
#include <QTest>

#include "viewer/views/FrameFixture.h"

namespace kelmo {
namespace {

using InspectableFrameTest = test::FrameFixture;

TEST_F(InspectableFrameTest, AtScaleOneTheTilesBytesAppearUnchanged) {
    // The byte comparison that follows assumes one device pixel per point, so another display
    // scale stops the test here.
    ASSERT_EQ(scale, 1);
    expectTileBytesUnchanged();
    EXPECT_EQ(frame->accessibleName(), "Preview of Harbour.jpg");
}

TEST_F(InspectableFrameTest, FitShowsNoBadgeAndTheWheelZoomsAboutThePointer) {
    show(ViewerZoom::fit());
    EXPECT_EQ(frame->accessibleValue(), "Fit");
    main.advance(kDetailDelay);
    main.runPending();
    // Even after the delay has passed, a fitted picture must show neither a loading nor a retry
    // badge.
    EXPECT_EQ(frame->detail().badge(frame->request(), true, false), ViewerDetailTask::Badge::none);
    // An angle delta of 120 is one notch of an ordinary wheel.
    QWheelEvent wheel(QPointF(400, 300), frame->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame.get(), &wheel);
    ASSERT_TRUE(zoomed);
    // The 4000 × 3000 picture fits at 800 / 4000 = 0.2, and one notch multiplies that by e to the
    // 0.13, giving about 0.228.
    EXPECT_NEAR(*zoomed->scale / 0.2, std::exp(0.13), 1e-9);
}

TEST_F(InspectableFrameTest, AFailedDetailOffersRetryWithItsSentenceAndRetryRendersAgain) {
    const std::string sentence = "The original is missing. Reconnect it and try again.";
    // Set before the frame asks for detail, because the fixture's loader looks at this field
    // whenever it is called.
    loadFailure = Problem(sentence);
    show(ViewerZoom{1.0, {0.5, 0.5}});
    // The loading badge is already visible before the delay has run out.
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
    // The click brings the loading badge back at once, but the new render waits for the delay
    // again, so the clock has to be advanced a second time.
    frame->retryButton()->click();
    EXPECT_FALSE(frame->retryButton()->isVisibleTo(frame.get()));
    EXPECT_TRUE(frame->loadingBadge()->isVisibleTo(frame.get()));
    main.advance(kDetailDelay);
    main.runPending();
    EXPECT_TRUE(frame->detail().shownTile(frame->request()));
    EXPECT_FALSE(frame->loadingBadge()->isVisibleTo(frame.get()));
    EXPECT_FALSE(frame->retryButton()->isVisibleTo(frame.get()));
}

TEST_F(InspectableFrameTest, TheCursorFollowsAChangeOfModeOrZoomWithoutAMove) {
    // The pointer rests on the middle of the picture; only the state changes.
    QCursor::setPos(frame->mapToGlobal(QPoint(int(view.width / 2), int(view.height / 2))));
    struct Case {
        const char* what;
        ViewerZoom zoom;
        bool picking, comparing;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {"fitted", ViewerZoom::fit(), false, false, Qt::ArrowCursor},
        {"white-balance pick on", ViewerZoom::fit(), true, false, Qt::CrossCursor},
        {"before/after on, the divider under the pointer", ViewerZoom::fit(), false, true, Qt::SizeHorCursor},
        {"zoomed to actual pixels", ViewerZoom{1.0, {0.5, 0.5}}, false, false, Qt::OpenHandCursor},
        {"back to fit", ViewerZoom::fit(), false, false, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        // Starting from the current state carries the previous case along, so every field that
        // varies is set again below.
        ViewerFrameState s = frame->state();
        s.image = QImage(400, 300, QImage::Format_RGB32);
        s.layout = ViewerLayout::make(view, {4000, 3000}, scale, c.zoom);
        s.zoom = c.zoom;
        s.hasSource = true;
        s.picking = c.picking;
        s.comparing = c.comparing;
        // A before picture is present in all cases, which leaves the comparing flag to decide
        // whether the divider cursor appears.
        s.before = s.image;
        // No mouse event is sent, so the cursor has to be worked out again from the resting
        // pointer when the state is set.
        frame->setState(s);
        EXPECT_EQ(frame->cursor().shape(), c.cursor) << c.what;
    }
}

}  // namespace
}  // namespace kelmo
