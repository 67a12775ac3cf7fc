/*
 * Checks the pin button in two steps: first the pure function that chooses its title, symbol and
 * help, then the whole path in a shown canvas, from the click through the pinned still to its own
 * unpin button. The second test drives the main executor by hand, so work queued there has to be
 * run before its result can be seen.
 */
#include "app/CanvasTools.h"

#include <gtest/gtest.h>

#include <QLayout>
#include <QToolButton>

#include "app/AppFixtures.h"
#include "ui/ImageDifference.h"
#include "ui/Appearance.h"
#include "app/CanvasView.h"
#include "ui/LensButton.h"
#include "viewer/views/PinnedShotView.h"
#include "viewer/views/ShotPin.h"
#include "viewer/views/ViewerTools.h"

namespace kelmo {
namespace {

TEST(CanvasTools, ThePinButtonsFaceFollowsThePin) {
    struct Case {
        bool active, available;
        const char *title, *symbol, *help, *name;
    };
    // The rows come in pairs that differ only in availability, which may change the enabled state
    // and nothing else.
    const Case cases[] = {
        {false, true, "Pin", "pin", "Keep this graded frame beside other shots  P", "Pin Preview"},
        {false, false, "Pin", "pin", "Keep this graded frame beside other shots  P", "Pin Preview"},
        {true, true, "Unpin", "pin.fill", "Unpin preview  P", "Unpin Preview"},
        {true, false, "Unpin", "pin.fill", "Unpin preview  P", "Unpin Preview"},
    };
    for (const Case& c : cases) {
        const PinButtonFace face = pinButtonFace(c.active, c.available);
        EXPECT_STREQ(face.title, c.title);
        EXPECT_STREQ(face.symbol, c.symbol);
        EXPECT_STREQ(face.help, c.help);
        EXPECT_STREQ(face.accessibleName, c.name);
        EXPECT_EQ(face.enabled, c.available);
    }
}

TEST(CanvasTools, ThePinButtonPinsAndTheStillShowsLeftOfThePicture) {
    test::Shell shell;
    shell.openSet(2);
    // The shot must be developed first, because the pin is clicked at once and needs a graded
    // frame to keep.
    ASSERT_TRUE(shell.previewed());
    CanvasView canvas(shell.studio());
    auto* tools = new CanvasTools(canvas, shell.studio(), shell.kelmo->pin());
    canvas.resize(1000, 700);
    canvas.show();
    LensButton* button = canvas.pinButton();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Pin");
    // The tools sit last in the row, after the pin button.
    QLayout* row = canvas.controlRow()->layout();
    EXPECT_GT(row->indexOf(tools->tools()), row->indexOf(button));
    // No accent pixel may be there before the click; otherwise the count after it would prove
    // nothing.
    EXPECT_EQ(test::pixelsNear(*button, lensCyan(), 40), 0);
    button->click();
    EXPECT_EQ(button->text(), "Unpin");
    EXPECT_GT(test::pixelsNear(*button, lensCyan(), 40), 10);  // the active pin in the accent colour
    // The button's face changes with the click itself, but the still arrives through the main
    // executor, so it has to be waited for.
    ASSERT_TRUE(shell.main.runUntil([&] { return canvas.pinnedView() != nullptr; }));
    auto* pinned = qobject_cast<PinnedShotView*>(canvas.pinnedView());
    ASSERT_TRUE(pinned);
    // Lets the layout place the new view before positions are compared.
    QApplication::processEvents();
    EXPECT_LT(pinned->geometry().right(), canvas.pictureArea()->geometry().left());
    EXPECT_EQ(pinned->accessibleName(), "Pinned preview of IMG_0.jpg, version A");
    // The still stays when another shot is selected; its own button unpins.
    shell.studio().selectItem(shell.studio().album().items[1].url);
    EXPECT_TRUE(canvas.pinnedView());
    // Unpinning takes effect at once, without running the executor. The checks that follow ask the
    // canvas again and leave the old pointer alone.
    pinned->unpinButton()->click();
    EXPECT_FALSE(canvas.pinnedView());
    EXPECT_EQ(button->text(), "Pin");
    EXPECT_EQ(test::pixelsNear(*button, lensCyan(), 40), 0);
    EXPECT_EQ(button->toolTip(), "Keep this graded frame beside other shots  P");
}

}  // namespace
}  // namespace kelmo
