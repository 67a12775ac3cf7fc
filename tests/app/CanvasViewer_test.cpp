/*
 * Drives a CanvasView over an open set of two photos and checks that the canvas, the frame inside
 * its viewer, the zoom controls and the studio agree. Input arrives as button clicks, mouse events
 * or keys, and the outcome is read back from the canvas's zoom, the frame's state and the studio's
 * view. The set has to be open and previewed before the view is built, which the fixture sees to.
 * Decoding the detail waits on the shell's hand-driven clock, so a test moves time forward itself.
 */
#include "app/CanvasViewer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "app/AppFixtures.h"
#include "app/CanvasView.h"
#include "viewer/views/InspectableFrame.h"
#include "viewer/views/ViewerZoomControls.h"

namespace kelmo {
namespace {

// The full-size decode of the viewer's detail: the studio tests' grey picture.
Source fullGrey(const Frame& frame, double, double position, const CancellationToken&) {
    // The second argument and the token are ignored: the picture does not depend on that number,
    // and a cancelled decode still runs to its end.
    return test::greySource(frame, 0, position);
}

// The view is a member of the derived struct, so it is destroyed before the Shell base that holds
// the studio it was given.
struct Canvas : test::Shell {
    std::unique_ptr<CanvasView> canvas;
    Canvas() {
        openSet(2);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(previewed());
        canvas = std::make_unique<CanvasView>(studio(), nullptr, fullGrey);
        canvas->resize(900, 700);
        canvas->show();
        // Handles the events that resizing and showing have posted, so that geometry and
        // visibility are settled when a test reads them.
        QApplication::processEvents();
    }
    InspectableFrame& frame() { return *canvas->viewer().frame(); }
    ViewerZoomControls& controls() { return *canvas->viewer().controls(); }
};

TEST(CanvasViewer, TheViewerShowsThePreviewAtTheCanvasLayoutAndTheControlsZoomIt) {
    Canvas c;
    InspectableFrame& frame = c.frame();
    ASSERT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.geometry(), c.canvas->pictureArea()->rect());
    EXPECT_EQ(frame.state().layout, c.canvas->layout());
    EXPECT_EQ(frame.state().image.width(), c.studio().preview()->width());
    EXPECT_TRUE(frame.state().zoom.isFit());
    // At Fit the preview is enough, so no detail is asked for; a request appears once the zoom has
    // a scale.
    EXPECT_FALSE(frame.request());
    EXPECT_EQ(frame.accessibleName(), "Preview of IMG_0.jpg");

    ViewerZoomControls& controls = c.controls();
    EXPECT_TRUE(controls.isVisible());
    EXPECT_EQ(controls.percentageButton()->text(), "Fit");
    EXPECT_FALSE(controls.zoomOutButton()->isEnabled());
    ASSERT_TRUE(controls.zoomInButton()->isEnabled());

    controls.zoomInButton()->click();
    ASSERT_TRUE(c.canvas->zoom().scale);
    EXPECT_EQ(frame.state().zoom, c.canvas->zoom());
    EXPECT_EQ(frame.state().layout, c.canvas->layout());
    ASSERT_TRUE(frame.request());
    // The request names the full size of the source, not the size of the preview.
    EXPECT_EQ(frame.request()->pixelSize, (ViewSize{3000, 2000}));
    // The button's last character, the percent sign, is cut off and spelled out: "50%" would be
    // read as "50 percent".
    EXPECT_EQ(frame.accessibleValue(), controls.percentageButton()->text().chopped(1) + " percent");
    EXPECT_EQ(frame.detail().badge(frame.request(), false, false), ViewerDetailTask::Badge::loading);

    // The detail starts only after a delay, so the badge says loading until the clock has passed
    // it and the decode has delivered a tile.
    c.main.advance(kDetailDelay);
    ASSERT_TRUE(c.main.runUntil([&] { return frame.detail().shownTile(frame.request()) != nullptr; }));
    EXPECT_EQ(frame.detail().badge(frame.request(), false, false), ViewerDetailTask::Badge::none);

    // With a scale set, the percentage button goes back to Fit, which also drops the request.
    controls.percentageButton()->click();
    EXPECT_TRUE(c.canvas->zoom().isFit());
    EXPECT_FALSE(frame.request());
    EXPECT_EQ(controls.percentageButton()->text(), "Fit");
}

TEST(CanvasViewer, WhileAShotLoadsTheControlsAreOffAndWhileAClipPlaysTheyGo) {
    Canvas c;
    c.controls().zoomInButton()->click();
    ASSERT_FALSE(c.canvas->zoom().isFit());
    // Loading switches the controls off but keeps the zoom, so the same scale is there when the
    // shot has arrived.
    c.studio().setLoading(true);
    EXPECT_FALSE(c.controls().zoomInButton()->isEnabled());
    EXPECT_FALSE(c.controls().percentageButton()->isEnabled());
    c.controls().run(ViewerZoomCommand::toggle);  // a key while loading does nothing
    EXPECT_FALSE(c.canvas->zoom().isFit());
    c.studio().setLoading(false);
    EXPECT_TRUE(c.controls().percentageButton()->isEnabled());

    // Playing hides the controls and resets the zoom to Fit, in the canvas as well as in the
    // frame's state.
    c.studio().view().setPlaying(true);
    EXPECT_TRUE(c.controls().isHidden());
    EXPECT_TRUE(c.canvas->zoom().isFit());
    EXPECT_TRUE(c.frame().state().playing);
    EXPECT_TRUE(c.frame().state().zoom.isFit());
    c.studio().view().setPlaying(false);
    EXPECT_FALSE(c.controls().isHidden());
}

TEST(CanvasViewer, TheDividerAndThePickReachTheStudio) {
    Canvas c;
    InspectableFrame& frame = c.frame();
    c.studio().view().setComparing(true);
    ASSERT_TRUE(frame.state().comparing);
    const ViewRect visible = frame.state().layout.visibleRect();
    // A quarter of the way across the visible picture, measured from its left edge: with x 0 and
    // width 900 this is pixel 225. Cutting to whole pixels moves the point by less than one pixel,
    // which the tolerance of 0.01 below absorbs.
    const QPoint at(int(visible.x + visible.width * 0.25), int(visible.y + visible.height / 2));
    QTest::mousePress(&frame, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&frame, Qt::LeftButton, {}, at);
    EXPECT_NEAR(c.studio().view().split(), 0.25, 0.01);
    EXPECT_NEAR(frame.state().split, 0.25, 0.01);

    c.studio().view().setComparing(false);
    c.studio().view().setPicking(true);
    ASSERT_TRUE(frame.state().picking);
    QTest::mouseClick(&frame, Qt::LeftButton, {}, at);
    // The studio took the pick: the mode ends, and the sampled balance is one undo step.
    EXPECT_FALSE(c.studio().view().picking());
}

TEST(CanvasViewer, TheZoomKeysWorkInTheWindowAndZStaysWithATextField) {
    Canvas c;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    // The layout makes the window the canvas's parent and so its owner; without release() it would
    // be deleted twice. The window is declared after the fixture and dies first, so the canvas
    // still goes before the studio.
    column->addWidget(c.canvas.release());
    column->addWidget(field);
    // The fixture's pointer is empty from here on, so frame() and controls() must not be called in
    // this test.
    CanvasView* canvas = window.findChild<CanvasView*>();
    window.resize(900, 760);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    canvas->setFocus();

    QTest::keyClick(&window, Qt::Key_Z);
    ASSERT_TRUE(canvas->zoom().scale);
    EXPECT_DOUBLE_EQ(*canvas->zoom().scale, 1);
    // One step up from 100% is 150%, and one step down leads back. Where the zoom is Fit there is
    // no scale, and value_or(0) makes the comparison fail instead of reading an empty optional.
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(canvas->zoom().scale.value_or(0), 1.5);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(canvas->zoom().scale.value_or(0), 1);
    QTest::keyClick(&window, Qt::Key_Z);
    EXPECT_TRUE(canvas->zoom().isFit());

    field->setFocus();
    ASSERT_TRUE(test::waitFor([&] { return field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Z);
    EXPECT_EQ(field->text(), "z");
    EXPECT_TRUE(canvas->zoom().isFit());
    // A key with Ctrl still zooms from the field.
    QTest::keyClick(field, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_FALSE(canvas->zoom().isFit());
}

TEST(CanvasViewer, TheContextMenuOffersFitAndThePercentagesTheLayoutAllows) {
    Canvas c;
    // The menu has no parent, so the caller owns it.
    std::unique_ptr<QMenu> menu(c.controls().makeMenu(nullptr));
    QStringList titles;
    for (QAction* a : menu->actions()) titles << a->text() + (a->isEnabled() ? "" : " (off)");
    // The 3000 × 2000 source fits the picture area well below 50 %.
    EXPECT_EQ(titles, (QStringList{"Fit Image", "50%", "100%", "200%", "400%", "800%"}));
    // The entries are found by position: index 3 is "200%", a scale of 2, and index 0 is "Fit
    // Image".
    menu->actions()[3]->trigger();
    EXPECT_DOUBLE_EQ(c.canvas->zoom().scale.value_or(0), 2);
    menu.reset(c.controls().makeMenu(nullptr));
    menu->actions()[0]->trigger();
    EXPECT_TRUE(c.canvas->zoom().isFit());
}

}  // namespace
}  // namespace kelmo
