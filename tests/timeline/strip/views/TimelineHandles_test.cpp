// The handles overlay: a drag through the mouse is one gesture whose first change is
// marked, a click sends nothing, and the accessible element steps and acts.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>

#include "ui/TestApplication.h"
#include "timeline/strip/views/TimelineHandles.h"

namespace kelmo {
namespace {

// Drives a handles widget with synthetic mouse events and accessibility actions, and checks the
// poses it reports. The fixture places one item on a 1000 × 500 canvas shown at the same size, so
// a point of mouse travel is a thousandth of the width. Changes arrive through the callback and
// pile up in one list together with their first-of-gesture flag; nothing is fed back with setItem,
// so later steps build on the pose the widget itself holds.
struct HandlesTest : ::testing::Test {
    // Declared before the widget, since members are built in order and a QWidget needs a
    // QApplication first.
    QApplication& app = test::application();
    TimelineHandles handles;
    std::vector<std::pair<LayerPose, bool>> sent;

    HandlesTest() {
        handles.resize(1000, 500);
        LayerPose pose;
        pose.scale = 0.2;  // 200 × 100 pt
        handles.setItem(pose, false, {1000, 500});
        handles.setOnChange([this](const LayerPose& p, bool first) { sent.emplace_back(p, first); });
        handles.show();
    }
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // Qt's convention: a move names no button of its own but lists the held one, and a release
        // names the button that is no longer held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, handles.mapToGlobal(at), button, buttons, keys);
        QCoreApplication::sendEvent(&handles, &event);
    }
};

TEST_F(HandlesTest, ClickSendsNothingDragIsOneGesture) {
    mouse(QEvent::MouseButtonPress, {700, 150});
    mouse(QEvent::MouseButtonRelease, {700, 150});
    EXPECT_TRUE(sent.empty());

    mouse(QEvent::MouseButtonPress, {700, 150});
    mouse(QEvent::MouseMove, {720, 150});
    EXPECT_TRUE(handles.gesture().drag());
    mouse(QEvent::MouseMove, {740, 150}, Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, {760, 150});
    // Two moves and the release, which sends its own position too: 60 points from the press is 60
    // / 1000, so x goes from 0.5 to 0.56.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_TRUE(sent[0].second);
    EXPECT_FALSE(sent[1].second);
    EXPECT_FALSE(sent[2].second);
    EXPECT_DOUBLE_EQ(sent[2].first.x, 0.56);
    EXPECT_FALSE(handles.gesture().drag());
}

TEST_F(HandlesTest, MoveSnapsToTheCentreUnlessAltIsHeld) {
    mouse(QEvent::MouseButtonPress, {700, 150});
    mouse(QEvent::MouseMove, {703, 150});
    ASSERT_TRUE(handles.gesture().drag());
    // Three points would put the centre at 503, close enough to be pulled to the canvas centre at
    // 500.
    EXPECT_EQ(handles.gesture().drag()->guideX, 500);
    mouse(QEvent::MouseMove, {703, 150}, Qt::AltModifier);
    EXPECT_FALSE(handles.gesture().drag()->guideX);
    mouse(QEvent::MouseButtonRelease, {703, 150}, Qt::AltModifier);
    ASSERT_FALSE(sent.empty());
    EXPECT_DOUBLE_EQ(sent.back().first.x, 0.503);
}

TEST_F(HandlesTest, AccessibleElement) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&handles);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Transform selected video");
    EXPECT_EQ(element->text(QAccessible::Value), "X 50%, Y 50%, scale 20%, rotation 0.0 degrees");
    EXPECT_EQ(element->childCount(), 0);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    const QStringList names = actions->actionNames();
    EXPECT_TRUE(names.contains("Rotate counterclockwise"));
    actions->doAction("Center");  // already centred: nothing
    EXPECT_TRUE(sent.empty());
    actions->doAction("Move right");
    actions->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[0].second && sent[1].second);  // each action its own step
    EXPECT_DOUBLE_EQ(sent[1].first.scale, 0.25);
    // The second action keeps the first one's x, so actions add up without a new setItem.
    EXPECT_DOUBLE_EQ(sent[1].first.x, 0.51);
    ASSERT_NE(element->valueInterface(), nullptr);
    EXPECT_DOUBLE_EQ(element->valueInterface()->currentValue().toDouble(), 0.25);
}

}  // namespace
}  // namespace kelmo
