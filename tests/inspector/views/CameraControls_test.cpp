/*
 * Drives the camera conversion button and the chooser it opens with real mouse and key events, on
 * a studio holding two clips. A click on the button creates the chooser; choices made there go to
 * the studio's grade, and the button's summary and the chooser's widgets are then read back. The
 * chooser goes away when the current shot changes, so tests ask the controls for it again instead
 * of relying on an old pointer.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "inspector/views/CameraChooserPopup.h"
#include "inspector/views/CameraControls.h"
#include "inspector/views/ViewFixtures.h"

namespace kelmo {
namespace {

// The studio lives in the base, so it exists before the controls that refer to it and outlives
// them. The window owns the controls as their Qt parent, which is why a plain pointer suffices.
struct Panel : test::GradingStudio {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CameraControls* controls;
    Panel() : GradingStudio({"A001.mov", "A002.mov"}) {
        controls = new CameraControls(*studio, [] {}, window.get());
        window->resize(300, 60);
        // isVisible() is true just when every ancestor is shown as well, so the window has to be
        // up.
        window->show();
    }
};

TEST(CameraControls, TheButtonOpensTheChooserAndAShotChangeClosesIt) {
    Panel f;
    EXPECT_EQ(f.controls->summary().title, "Camera conversion");
    QTest::mouseClick(f.controls, Qt::LeftButton);
    ASSERT_TRUE(f.controls->chooser());
    EXPECT_TRUE(f.controls->chooser()->isVisible());
    // The panel is the chooser's width; its arrow, pointing at the button, comes beside it.
    EXPECT_EQ(f.controls->chooser()->contentsRect().width(), CameraChooserPopup::kWidth);
    EXPECT_TRUE(f.controls->chooser()->detectButton()->isVisible());
    EXPECT_EQ(f.controls->chooser()->detectButton()->text(), "Detect from clip");
    // The grade holds no conversion yet, so there is no output to choose.
    EXPECT_FALSE(f.controls->chooser()->outputMenuButton()->isVisible());
    f.studio->selectAdjacentShot(1);
    // The chooser's removal is waited for by pumping events, as it need not be complete when the
    // shot change returns.
    EXPECT_TRUE(f.pump([&] { return !f.controls->chooser(); }));
    EXPECT_FALSE(f.controls->panel().showingChooser());
}

TEST(CameraControls, AMenuChoiceLeavesTheChooserOpen) {
    Panel f;
    f.studio->setCameraInput(CameraProfile::vLog, std::nullopt);  // a detected profile, no entry
    QTest::mouseClick(f.controls, Qt::LeftButton);
    CameraChooserPopup* chooser = f.controls->chooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->detectedLabel()->text(), "Detected · Panasonic V-Log / V-Gamut");
    // The recorded menu opens inside the chooser; Down, Down, Return picks its second
    // entry, "Detected · …", as the user would.
    bool picked = false;
    // The click below returns after the menu has closed, so the keys must already be scheduled
    // when it runs. An ASSERT in here leaves just the lambda; picked then stays false and fails
    // the test outside.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        // Read before Return, which closes the menu and ends the highlight.
        picked = menu->activeAction() && menu->activeAction()->text().startsWith("Detected · ");
        QTest::keyClick(menu, Qt::Key_Return);
    });
    chooser->recordedMenuButton()->click();
    EXPECT_TRUE(picked);
    QApplication::processEvents();
    EXPECT_EQ(f.shot().grade.camera, conversionTitle(CameraProfile::vLog));
    ASSERT_TRUE(f.controls->chooser());
    EXPECT_TRUE(f.controls->chooser()->isVisible());
    EXPECT_TRUE(chooser->outputMenuButton()->isVisible());
    EXPECT_EQ(chooser->conversionNote()->text(), "For viewing and SDR delivery.");
    EXPECT_EQ(f.controls->summary().badge, "Detected");
    EXPECT_TRUE(chooser->removeButton()->isVisible());
}

TEST(CameraControls, MenusFollowTheShot) {
    Panel f;
    // No profile is detected here; the conversion comes from its title alone, which is why the
    // badge stays empty further down.
    f.studio->setCameraInput(std::nullopt, CameraTransform{CameraProfile::vLog, CameraProfile::sLog3}.title());
    QTest::mouseClick(f.controls, Qt::LeftButton);
    CameraChooserPopup* chooser = f.controls->chooser();
    ASSERT_TRUE(chooser);
    chooser->rebuildMenus();
    QStringList makers;
    // Makers are the entries with a submenu; plain entries of the output menu are skipped.
    for (QAction* action : chooser->outputMenu()->actions())
        if (action->menu()) makers << action->text();
    EXPECT_EQ(makers, (QStringList{"ARRI", "Apple", "Blackmagic", "Canon", "DJI", "Fujifilm", "Nikon", "Panasonic",
                                   "RED", "Sony"}));
    // Sony is last in the list of makers just checked, so the final action is its submenu.
    QAction* sony = chooser->outputMenu()->actions().back();
    ASSERT_TRUE(sony->menu());
    const auto entries = sony->menu()->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[1]->icon().isNull());  // the checkmark on S-Log3 / S-Gamut3
    EXPECT_TRUE(entries[0]->icon().isNull());
    EXPECT_EQ(chooser->conversionNote()->text().toStdString(), kLogOutputNote);
    EXPECT_TRUE(f.controls->summary().badge.empty());
    EXPECT_FALSE(chooser->importedButton()->isVisible());
    EXPECT_TRUE(chooser->autoToggle()->isChecked());
}

}  // namespace
}  // namespace kelmo
