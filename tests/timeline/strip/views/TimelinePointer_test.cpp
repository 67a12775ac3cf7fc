// The strip's mouse adaptor: gestures of the left button become began, changed and
// ended in strip points; menus and lost grabs start or end no gesture.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QTest>
#include <QWidget>

#include <vector>

#include "ui/TestApplication.h"
#include "timeline/strip/views/TimelinePointer.h"

namespace kelmo {
namespace {

using Phase = TimelinePointerPhase;

// Counts the context menu events that reach the widget and accepts them, so a test can tell a menu
// being opened from a gesture being reported.
struct MenuWidget : QWidget {
    int menus = 0;
    void contextMenuEvent(QContextMenuEvent* event) override {
        ++menus;
        event->accept();
    }
};

// Puts the adaptor on a shown widget and records what it reports: each gesture event goes to
// `events`, each gesture lost without a release adds to `lost`. The helpers below send hand-made
// mouse events straight to the widget, so a test controls position, buttons and keys exactly.
struct TimelinePointerTest : ::testing::Test {
    QApplication& app = test::application();  // before any widget
    MenuWidget surface;
    TimelinePointer* pointer = nullptr;
    std::vector<TimelinePointerEvent> events;
    int lost = 0;

    TimelinePointerTest() {
        surface.resize(400, 120);
        pointer = new TimelinePointer(&surface, [this](const TimelinePointerEvent& e) { events.push_back(e); });
        pointer->setLost([this] { ++lost; });
        surface.show();
    }

    // `button` is the one that caused the event, `buttons` those held after it. A press therefore
    // names the left button in both, a move only in `buttons`, a release only in `button`.
    // sendEvent delivers at once, so `events` is up to date when this returns.
    void send(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QMouseEvent event(type, at, surface.mapToGlobal(at), button, buttons, keys);
        QCoreApplication::sendEvent(&surface, &event);
    }
    void press(QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
    }
    void drag(QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, keys);
    }
    void release(QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, keys);
    }
};

TEST_F(TimelinePointerTest, AGestureReportsItsPhasesWithThePressPointInStripPoints) {
    // The origin is subtracted from widget points: the press at (16, 34) becomes (10, 30), the
    // drag to (26, 40) becomes (20, 36) and the release at (30, 41) becomes (24, 37).
    pointer->setOrigin({6, 4});
    press({16, 34});
    drag({26, 40}, Qt::AltModifier);
    release({30, 41});
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].phase, Phase::began);
    EXPECT_EQ(events[0].start, (StripPoint{10, 30}));
    EXPECT_EQ(events[0].current, (StripPoint{10, 30}));
    EXPECT_FALSE(events[0].alt);
    EXPECT_EQ(events[1].phase, Phase::changed);
    EXPECT_EQ(events[1].start, (StripPoint{10, 30}));
    EXPECT_EQ(events[1].current, (StripPoint{20, 36}));
    EXPECT_TRUE(events[1].alt);  // read at every event
    EXPECT_EQ(events[2].phase, Phase::ended);
    EXPECT_EQ(events[2].current, (StripPoint{24, 37}));
    EXPECT_FALSE(events[2].alt);
    EXPECT_FALSE(pointer->active());
}

TEST_F(TimelinePointerTest, AReleaseReportsEndedOnceAndADragWithoutAPressNothing) {
    // No press came before these two, so neither may report anything.
    drag({20, 20});
    release({20, 20});
    EXPECT_TRUE(events.empty());
    press({5, 5});
    release({6, 5});
    // The first release already closed the gesture; this one must not add a second ended.
    release({7, 5});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].phase, Phase::ended);
}

TEST_F(TimelinePointerTest, RightClickAndCtrlClickOpenTheMenuAndStartNoGesture) {
    send(QEvent::MouseButtonPress, {50, 50}, Qt::RightButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, {50, 50}, Qt::RightButton, Qt::NoButton);
    // Ctrl with the left button asks for the menu, and the drag and release after it belong to no
    // gesture.
    press({50, 50}, Qt::ControlModifier);
    drag({80, 50}, Qt::ControlModifier);
    release({80, 50}, Qt::ControlModifier);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(pointer->active());
    EXPECT_EQ(surface.menus, 1);  // the Ctrl+click's; Qt sends the right button's itself
}

TEST_F(TimelinePointerTest, ALostGrabOrDeactivationEndsTheGestureWithoutEnded) {
    for (QEvent::Type lostBy : {QEvent::UngrabMouse, QEvent::WindowDeactivate}) {
        events.clear();
        lost = 0;
        press({10, 10});
        QEvent event(lostBy);
        QCoreApplication::sendEvent(&surface, &event);
        // The grab is gone, so the rest of the movement is ignored even though the left button
        // still counts as held. Only the began from the press remains in `events`.
        drag({40, 10});
        release({40, 10});
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].phase, Phase::began);
        EXPECT_EQ(lost, 1);
    }
    // Without a gesture, nothing is lost.
    QEvent event(QEvent::UngrabMouse);
    QCoreApplication::sendEvent(&surface, &event);
    // Still the 1 counted in the last round of the loop.
    EXPECT_EQ(lost, 1);
}

TEST_F(TimelinePointerTest, APressDuringAGestureStartsANewOne) {
    press({10, 10});
    press({90, 10});
    release({95, 10});
    // Two began and one ended: the first gesture gets no ended of its own, and the release is
    // measured from the second press at (90, 10).
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].start, (StripPoint{90, 10}));
}

TEST_F(TimelinePointerTest, RealClicksOfTheTestDriverArriveToo) {
    QTest::mouseClick(&surface, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // A click without movement gives began and ended with no changed in between.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].phase, Phase::began);
    EXPECT_EQ(events[1].phase, Phase::ended);
}

}  // namespace
}  // namespace kelmo
