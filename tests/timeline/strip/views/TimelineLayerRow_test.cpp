// The layer row widget in the row area: a mouse drag hands over one edited layer, a
// lost grab hands over nothing, and the accessible element steps frame by frame.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>

#include "ui/TestApplication.h"
#include "timeline/strip/MotionMarkers.h"
#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/TimelineLayerGesture.h"
#include "timeline/strip/views/StripColors.h"
#include "timeline/strip/views/TimelineLayerRow.h"
#include "timeline/strip/views/TimelineRowArea.h"

namespace kelmo {
namespace {

// Places one layer row in a row area and checks what it hands over when it is dragged, clicked,
// stepped through accessibility or drawn. The area is 1000 points wide for a 10-second movie, so
// 100 points are one second, and the layer from 2 to 6 seconds covers x 200 to 600. Edits,
// selections and seeks are recorded through the context and not applied to the draft. A test that
// changes the draft must call setContext() again, since the layout is worked out there.
struct LayerRowTest : ::testing::Test {
    QApplication& app = test::application();
    std::shared_ptr<TimelineDraft> draft = test::stripDraft({10});
    test::FakePlayer player;
    std::vector<VideoLayer> edits;
    std::vector<Uuid> selections;
    TimelineRowArea area;

    LayerRowTest() {
        draft->addMedia(test::stripMedia("layer.mov", 20));
        VideoLayer layer;
        layer.source = test::stripClip("layer.mov");
        layer.offset = 2;
        layer.end = 4;
        draft->canvas.layers = {layer};
        // Set before the first context, so that the row made for the layer is of the type row()
        // casts to.
        area.setLayerRowFactory(makeTimelineLayerRow);
        area.resize(1000, 40);
        setContext();
        area.show();
    }
    void setContext(std::optional<Uuid> selected = std::nullopt) {
        auto context = std::make_shared<TimelineRowContext>();
        context->layout = test::stripLayout(draft, 1000);
        context->selectedLayer = selected;
        context->player = &player;
        context->selectLayer = [this](const Uuid& id) { selections.push_back(id); };
        context->seek = [this](double t) { player.seek(t); };
        context->layerChange = [this](const VideoLayer& l) { edits.push_back(l); };
        area.setContext(context);
    }
    // Fetched from the area on each call, so no test keeps a pointer to a row across a new
    // context. The draft must have a layer, or at(0) has nothing to return.
    TimelineLayerRow* row() { return static_cast<TimelineLayerRow*>(area.rows().at(0)); }
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, row()->mapToGlobal(at), button, buttons, keys);
        QCoreApplication::sendEvent(row(), &event);
    }
};

TEST_F(LayerRowTest, DragHandsOverOneLayer) {
    // The middle of the bar, well away from its edges, so the drag moves the layer and does not
    // trim it.
    mouse(QEvent::MouseButtonPress, {400, 17});
    mouse(QEvent::MouseMove, {430, 17});
    mouse(QEvent::MouseMove, {450, 17});
    EXPECT_TRUE(edits.empty());  // only the row's preview moves meanwhile
    ASSERT_TRUE(row()->gesture().preview());
    mouse(QEvent::MouseButtonRelease, {450, 17});
    ASSERT_EQ(edits.size(), 1u);
    // 50 points are half a second, so the offset goes from 2 to 2.5. The two moves before the
    // release sent nothing of their own.
    EXPECT_DOUBLE_EQ(edits[0].offset, 2.5);
    EXPECT_EQ(selections.size(), 1u);
}

TEST_F(LayerRowTest, ClickSeeksAndALostGrabSendsNothing) {
    mouse(QEvent::MouseButtonPress, {300, 17});
    mouse(QEvent::MouseButtonRelease, {300, 17});
    EXPECT_EQ(player.calls, std::vector<std::string>{"seek 3"});
    mouse(QEvent::MouseButtonPress, {400, 17});
    mouse(QEvent::MouseMove, {450, 17});
    // Stands for the mouse being taken away in mid-drag. The preview is dropped at once, and the
    // release that still arrives must not hand over the half-finished move.
    QEvent ungrab(QEvent::UngrabMouse);
    QCoreApplication::sendEvent(row(), &ungrab);
    EXPECT_FALSE(row()->gesture().preview());
    mouse(QEvent::MouseButtonRelease, {450, 17});
    EXPECT_TRUE(edits.empty());
}

TEST_F(LayerRowTest, AccessibleFrameSteps) {
    setContext(draft->canvas.layers[0].id);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Video layer, layer.mov");
    EXPECT_EQ(element->text(QAccessible::Value), "00:02.00, 00:04.00 long, visible");
    EXPECT_TRUE(element->state().selected);
    QAccessibleActionInterface* actions = element->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    actions->doAction("Trim end one frame");
    ASSERT_EQ(edits.size(), 2u);
    // A frame lasts 0.04 seconds here: the start steps from 2 to 2.04, and the end is trimmed from
    // 4 to 3.96.
    EXPECT_DOUBLE_EQ(edits[0].offset, 2.04);
    EXPECT_DOUBLE_EQ(edits[1].end, 3.96);
    EXPECT_EQ(row()->menuTitles(), (QStringList{"Hide layer", "Move to start"}));
}

TEST_F(LayerRowTest, OutsideTheMovieIsALineWithMoveToStart) {
    // The movie ends at 10, so a layer that starts there shares no moment with it.
    draft->canvas.layers[0].offset = 10;
    setContext();
    ASSERT_TRUE(row()->gesture().outsideMovie());
    EXPECT_FALSE(row()->moveToStartButton()->isHidden());
    mouse(QEvent::MouseButtonPress, {300, 17});
    mouse(QEvent::MouseMove, {350, 17});
    mouse(QEvent::MouseButtonRelease, {350, 17});
    EXPECT_TRUE(edits.empty());  // no pointer handling, only selection
    EXPECT_EQ(selections.size(), 1u);
    row()->moveToStartButton()->click();
    ASSERT_EQ(edits.size(), 1u);
    // The button brings the layer to the very start of the movie, wherever it was.
    EXPECT_EQ(edits[0].offset, 0);
}

TEST_F(LayerRowTest, KeyDiamondsSitWhereTheStripPlacesThemInTheStripsYellow) {
    draft->canvas.layers[0].motion.keys = {{1, LayerPose{}}, {3, LayerPose{}}};
    setContext();
    const QImage image = row()->grab().toImage();
    const VideoLayer& layer = draft->canvas.layers[0];
    // The expected places come from the same layout and marker functions the strip uses, so the
    // test checks that the drawing agrees with them and not that they are right.
    const TimelineLayout layout = test::stripLayout(draft, 1000);
    const TimelineLayerBar bar = TimelineLayerBar::of(layer, false, layout, false, false);
    ASSERT_TRUE(bar.markers);
    const MotionMarkers::Placement placed = MotionMarkers::place(layer.motion.keys, layer.start, layer.end,
                                                                 layer.offset, layout);
    ASSERT_EQ(placed.xs.size(), 2u);
    // The top of the marker band, which ends 2 points above the row's lower edge. Five points
    // further down lies inside the diamonds.
    const double top = TimelineRowArea::kLayerRowHeight - 2 - MotionMarkers::kHeight;
    const double scale = image.devicePixelRatio();
    // Positions are in points but the grabbed image is in device pixels, which on a high-density
    // screen are more, hence the scale.
    const auto at = [&](double x, double y) { return image.pixelColor(int(x * scale), int(y * scale)); };
    for (const double x : placed.xs) {
        // The placed positions are not yet in row coordinates; the bar's left edge and the shift
        // bring them there.
        const double centre = bar.startX + placed.shift + x;
        EXPECT_EQ(at(centre, top + 5), StripColors::keyYellow()) << centre;
        // Outside the diamond's 4-point half width, beside it, there is no yellow.
        EXPECT_NE(at(centre + 7, top + 5), StripColors::keyYellow()) << centre;
        EXPECT_NE(at(centre, top + 5).rgb(), at(centre, top - 4).rgb()) << centre;
    }
}

}  // namespace
}  // namespace kelmo
