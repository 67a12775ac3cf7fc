/*
 * Runs the real ShootSheet over the studio shell with its slow work replaced by fakes, and checks
 * what a user would see and click. SheetFixture opens a set of shots, open() builds the sheet in a
 * dialog, and ready() and tilesSettle() run the main thread until the measuring or the painted
 * tiles are done; a test waits for ready() before it looks at proposals or saves. Tile renders run
 * on another thread and report to a shared TileLog, which can also hold them in flight. The last
 * test covers GradeControl by itself.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "ui/Appearance.h"
#include "ui/ImageDifference.h"
#include "ui/StudioShell.h"
#include "viewer/views/ViewerAccent.h"
#include "projects/ProjectFixtures.h"
#include "ui/LensButton.h"
#include "assist/views/GradeControl.h"
#include "assist/views/GradeWipe.h"
#include "platform/core/Problem.h"
#include "shoot/ShootLabels.h"
#include "shoot/views/ShootSheet.h"
#include "shoot/views/ShootStrip.h"

namespace kelmo {
namespace {

using namespace shoot;

// A shoot of grey shots whose measuring, reading and rendering are quick fakes; the
// sheet under test is the real widget over the real studio.
// What the tile renders did, from the tile queue's thread.
struct TileLog {
    // Guards rendered and held, which the test thread and the tile queue both touch.
    std::mutex mutex;
    std::condition_variable opened;
    std::vector<std::string> rendered;  // file names, in render order
    bool held = false;                  // renders wait while set

    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        opened.notify_all();
    }
    // Hands out a copy, so a caller can go through the names while renders keep adding to the
    // list.
    std::vector<std::string> names() {
        std::lock_guard lock(mutex);
        return rendered;
    }
    std::size_t count(const std::string& name) {
        // Goes through names() and takes no lock itself, as the mutex is not recursive and a
        // second lock on the same thread would be undefined.
        const auto all = names();
        return std::size_t(std::count(all.begin(), all.end(), name));
    }
};

struct SheetFixture : test::StudioShell {
    QDialog dialog;
    // Owned by the dialog, its Qt parent; the dialog is a member and so goes before the
    // StudioShell base that the sheet works on.
    ShootSheet* sheet = nullptr;
    // Shared with the thumbnail function, which keeps its own reference, so a late render still
    // has a log to write to.
    std::shared_ptr<TileLog> tiles = std::make_shared<TileLog>();

    // `withB`: the shots (by index) that already have a Version B.
    explicit SheetFixture(std::size_t count = 4, std::vector<std::size_t> withB = {}) {
        openSet(count);
        if (!withB.empty()) {
            Session session = studio().album();
            for (std::size_t i : withB) test::editShot(session, i, [](Frame& f) { f.alternate = Grade{}; });
            studio().replaceSession(std::move(session));
        }
        // EXPECT rather than ASSERT, because ASSERT returns from the function in a way that a
        // constructor does not allow.
        EXPECT_TRUE(previewed());
    }

    static ShootWork work(std::optional<std::string> failingName = std::nullopt,
                          std::shared_ptr<TileLog> tiles = std::make_shared<TileLog>()) {
        ShootWork w;
        w.prepare = [](const std::vector<Frame>& frames, bool, const CancellationToken&) {
            return CameraInput::Prepared{frames, {}};
        };
        w.analyze = [](const std::vector<Frame>& frames, const Url& reference, const Engine::CubeLibrary&,
                       const ShootProgress& progress, const CancellationToken&) {
            ShootGrade g;
            g.reference = reference;
            int done = 0;
            for (const Frame& f : frames) {
                ShotResult r;
                r.url = f.url;
                r.shot = Shot{};
                r.shot->grade = f.grade;
                r.shot->analysis.grade = f.grade;
                // Copied after the grade is set, so the copy carries it too.
                r.shot->analyses = {r.shot->analysis};
                // Each shot a stop darker than the one before, so matching moves every
                // shot but the reference.
                r.shot->exposure = -1.0 * done;
                g.add(r);
                // done goes up only here, after the exposure was taken from it, so four shots get
                // 0, -1, -2 and -3 while progress counts 1 to 4.
                progress(++done, int(frames.size()));
            }
            return g;
        };
        w.parse = [](const std::string&, bool, Clock::Duration, const CancellationToken&) { return LookPromptResult{}; };
        w.render = [failingName](const Frame& f, const Grade&, const Engine::CubeLibrary&, const CancellationToken&) {
            // Fails the large preview of the named shot; the thumbnail fake further down ignores
            // failingName.
            if (failingName && f.url.lastPathComponent() == *failingName) throw Problem("The file is missing.");
            pixel::Bitmap before(64, 48, pixel::PixelFormat::RGBA8), after(64, 48, pixel::PixelFormat::RGBA8);
            return std::pair(before, after);
        };
        w.thumbnail = [tiles](const Frame& f, const std::optional<pixel::Image>&, double, const Grade&,
                              const Engine::CubeLibrary&, const CancellationToken& cancel) {
            std::unique_lock lock(tiles->mutex);
            // Logged before the wait, so a render that is held, or cancelled while held, still
            // counts as one that ran.
            tiles->rendered.push_back(f.url.lastPathComponent());
            // wait() gives the mutex up while it sleeps, which lets hold(), release() and names()
            // run meanwhile; the predicate covers a release that came before the wait as well as
            // spurious wakeups.
            tiles->opened.wait(lock, [&] { return !tiles->held; });
            // Checked after the wait: a tile that left the view while held must end as cancelled,
            // not deliver an image.
            if (cancel.isCancelled()) throw Cancelled{};
            pixel::Bitmap tile(20, 14, pixel::PixelFormat::RGBA8);
            return std::optional(tile);
        };
        return w;
    }

    ShootSheet& open(std::optional<std::string> failingName = std::nullopt) {
        sheet = new ShootSheet(studio(), dialog, work(failingName, tiles), &dialog);
        return *sheet;
    }
    // Waits for the painted tiles' renders to come back.
    bool tilesSettle() {
        // Each round lets Qt paint, since painting is what asks for a tile, and then looks for a
        // gap. Skipped tiles are passed over because they get no image, and tiles out of view
        // because their renders may have been cancelled.
        return main.runUntil([&] {
            QApplication::processEvents();
            for (const TileData& t : sheet->strip()->stripModel().tiles())
                if (sheet->strip()->visibleUrls().count(t.url) && t.isIncluded && t.image.isNull()) return false;
            return true;
        });
    }
    bool ready() {
        return main.runUntil([&] { return sheet->model().canSave(); });
    }
};

TEST(ShootSheet, MeasuresThenOffersTheSave) {
    SheetFixture f;
    ShootSheet& s = f.open();
    EXPECT_EQ(f.dialog.minimumSize(), QSize(855, 610));
    // The dialog is not shown here, so the widget may be unable to hold real focus; the model's
    // wish for it is accepted instead.
    EXPECT_TRUE(s.prompt()->hasFocus() || s.model().promptFocused());
    EXPECT_EQ(s.statusSlot()->text(), "Analyzing 0 of 4\u2026");
    ASSERT_TRUE(f.ready());
    EXPECT_EQ(s.saveButton()->text(), "Save 4 to B");
    EXPECT_TRUE(s.saveButton()->isEnabled());
    EXPECT_EQ(s.saveStatus()->text(), "Version A stays intact. Undo the whole edit with Ctrl+Z.");
    EXPECT_EQ(s.strip()->model()->rowCount(), 4);
    EXPECT_EQ(s.workStack()->currentIndex(), 0);
    EXPECT_EQ(s.wipe()->position(), 0.45);
}

TEST(ShootSheet, ThePreviewArrivesFinishedAndIsShownAsItIs) {
    SheetFixture f;
    ShootSheet& s = f.open();
    ASSERT_TRUE(f.ready());
    ASSERT_TRUE(s.model().picture());
    // The main thread converts nothing: the wipe shows the rendered pixels themselves.
    EXPECT_EQ(s.wipe()->before().constBits(),
              reinterpret_cast<const uchar*>(s.model().picture()->before.data()));
    // Compares addresses, not contents: constBits() does not detach the QImage, so an equal
    // pointer proves that no copy was made.
    EXPECT_EQ(s.wipe()->after().constBits(), reinterpret_cast<const uchar*>(s.model().picture()->after.data()));
}

TEST(ShootSheet, TilesScrolledOutOfViewStopRendering) {
    SheetFixture f(40);
    ShootSheet& s = f.open();
    f.dialog.resize(982, 673);
    f.dialog.show();
    // Has to precede ready(): tiles can start rendering while the main thread runs there, and one
    // that is not held could finish too early.
    f.tiles->hold();  // the first painted tile's render stays in flight
    ASSERT_TRUE(f.ready());
    QApplication::processEvents();
    ShootStripView* strip = s.strip();
    const std::unordered_set<Url> first = strip->visibleUrls();
    // More than three tiles, so that some are queued behind the one in flight; fewer than twenty,
    // so that both ends of the strip can be told apart.
    ASSERT_GT(first.size(), 3u);
    ASSERT_LT(first.size(), 20u) << "the strip shows only some of the 40 tiles";
    // Scrolling before a render has started would cancel all of them, and the count of one below
    // would fail.
    ASSERT_TRUE(f.main.runUntil([&] { return !f.tiles->names().empty(); }));
    strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    const std::unordered_set<Url> last = strip->visibleUrls();
    // The scroll has been painted by now, so the renders of the old tiles are cancelled before the
    // held one may go on.
    f.tiles->release();
    ASSERT_TRUE(f.tilesSettle());
    // Only the render that was in flight ran for the first view; the tiles queued
    // behind it were cancelled when they left.
    std::size_t fromFirst = 0;
    for (const std::string& name : f.tiles->names()) {
        const Url url = Url::fromFilePath("/set/" + name);
        // A tile seen in both views may render rightly, so it is not counted.
        if (first.count(url) && !last.count(url)) ++fromFirst;
        EXPECT_TRUE(first.count(url) || last.count(url)) << name << " was never in view";
    }
    EXPECT_EQ(fromFirst, 1u);
    for (const TileData& t : strip->stripModel().tiles()) {
        if (last.count(t.url)) EXPECT_FALSE(t.image.isNull()) << t.name.toStdString();
    }
}

TEST(ShootSheet, AShotIncludedAgainRendersItsTileAnew) {
    SheetFixture f;
    ShootSheet& s = f.open();
    f.dialog.resize(982, 673);
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    ASSERT_TRUE(f.tilesSettle());
    ShootStripView* strip = s.strip();
    const QRect tile = strip->visualRect(strip->model()->index(1, 0));
    const Url url = f.studio().album().items[1].url;
    // Counted before the clicks as the base: going from 1 to 2 shows a new render and not the old
    // image put back.
    ASSERT_EQ(f.tiles->count("IMG_1.jpg"), 1u);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, ShootTileDelegate::includeButtonRect(tile).center());
    ASSERT_TRUE(s.model().skipped().count(url));
    EXPECT_TRUE(strip->stripModel().tiles()[1].image.isNull()) << "a skipped tile shows its poster";
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, ShootTileDelegate::includeButtonRect(tile).center());
    ASSERT_FALSE(s.model().skipped().count(url));
    ASSERT_TRUE(f.tilesSettle());
    EXPECT_EQ(f.tiles->count("IMG_1.jpg"), 2u);
    EXPECT_FALSE(strip->stripModel().tiles()[1].image.isNull());
}

TEST(ShootSheet, StrengthZeroShowsSaveZeroDisabled) {
    SheetFixture f;
    ShootSheet& s = f.open();
    ASSERT_TRUE(f.ready());
    s.model().setStrength(0);
    s.model().recomputeProposals();
    s.refresh();
    EXPECT_EQ(s.saveButton()->text(), "Save 0 to B");
    EXPECT_FALSE(s.saveButton()->isEnabled());
    // isVisibleTo() asks whether the button would show if the dialog did; isVisible() would be
    // false here, as the dialog was never shown.
    EXPECT_TRUE(s.saveButton()->isVisibleTo(&f.dialog));
}

TEST(ShootSheet, ArrowsStepUnlessThePromptHasFocus) {
    SheetFixture f;
    ShootSheet& s = f.open();
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    const auto first = s.model().focusURL();
    s.prompt()->setFocus();
    QApplication::processEvents();
    // Some platforms give a test window no focus, and then the key would prove nothing about the
    // prompt.
    if (s.prompt()->hasFocus()) {
        QTest::keyClick(s.prompt(), Qt::Key_Right);
        EXPECT_EQ(s.model().focusURL(), first);
    }
    s.setFocus();
    QApplication::processEvents();
    QTest::keyClick(&s, Qt::Key_Right);
    EXPECT_NE(s.model().focusURL(), first);
    QTest::keyClick(&s, Qt::Key_Left);
    EXPECT_EQ(s.model().focusURL(), first);
}

TEST(ShootSheet, AChangedDocumentShowsThePlaceholder) {
    SheetFixture f;
    ShootSheet& s = f.open();
    ASSERT_TRUE(f.ready());
    Session session;
    // Leaves out the last shot. Adding to i, rather than subtracting from size(), avoids the
    // unsigned wrap on an empty list.
    for (std::size_t i = 0; i + 1 < f.studio().album().items.size(); ++i)
        session.items.push_back(f.studio().album().items[i]);
    session.selected = session.items[0].url;
    f.studio().replaceSession(std::move(session));
    s.refresh();
    EXPECT_EQ(s.workStack()->currentIndex(), 1);
    EXPECT_FALSE(s.saveButton()->isEnabled());
}

TEST(ShootSheet, ClickingATileFocusesItAndTheIncludeButtonSkipsIt) {
    SheetFixture f;
    ShootSheet& s = f.open();
    f.dialog.resize(982, 673);
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    ShootStripView* strip = s.strip();
    const QModelIndex second = strip->model()->index(1, 0);
    const QRect tile = strip->visualRect(second);
    ASSERT_FALSE(tile.isEmpty());
    // Off centre, to land on the tile body and clear of the include button.
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, tile.center() + QPoint(-20, 10));
    EXPECT_EQ(s.model().focusURL(), f.studio().album().items[1].url);
    QTest::mouseClick(strip->viewport(), Qt::LeftButton, {}, ShootTileDelegate::includeButtonRect(tile).center());
    EXPECT_TRUE(s.model().skipped().count(f.studio().album().items[1].url));
    EXPECT_EQ(s.model().focusURL(), f.studio().album().items[1].url) << "the include button is not a tile click";
    EXPECT_EQ(s.saveButton()->text(), "Save 3 to B");
}

TEST(ShootSheet, AShotThatCannotBeShownIsSkippedWithTryAgain) {
    SheetFixture f;
    ShootSheet& s = f.open("IMG_1.jpg");
    f.dialog.resize(982, 673);
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    // Focusing the second shot asks for its preview, and that render is the one that throws.
    s.model().move(+1);
    ASSERT_TRUE(f.main.runUntil([&] { return s.model().problem(f.studio().album().items[1].url).has_value(); }));
    s.refresh();
    bool notice = false;
    for (QLabel* label : s.findChildren<QLabel*>())
        notice = notice || (label->isVisible() && label->text() == "The file is missing.");
    EXPECT_TRUE(notice);
    bool tryAgain = false;
    for (LensButton* b : s.findChildren<LensButton*>()) tryAgain = tryAgain || (b->isVisible() && b->text() == "Try again");
    EXPECT_TRUE(tryAgain);
    EXPECT_EQ(s.saveStatus()->text(), "1 unavailable · skipped");
    // The problem tile has no include button: a click there focuses, it does not toggle.
    const QRect tile = s.strip()->visualRect(s.strip()->model()->index(1, 0));
    QTest::mouseClick(s.strip()->viewport(), Qt::LeftButton, {}, ShootTileDelegate::includeButtonRect(tile).center());
    // skipped() does not take in a shot with a problem, although the status line counts that shot
    // as skipped; the two are tracked apart.
    EXPECT_FALSE(s.model().skipped().count(f.studio().album().items[1].url));

    // The shot needs attention: the review button is orange while the filter is off and
    // the accent while it is on.
    LensButton* review = nullptr;
    for (LensButton* b : s.findChildren<LensButton*>())
        if (b->isVisible() && b->text() == "Review 1") review = b;
    ASSERT_TRUE(review);
    EXPECT_GT(test::pixelsNear(*review, warningOrange()), 5);
    EXPECT_EQ(test::pixelsNear(*review, accentColor()), 0);
    review->click();
    // refresh() updates the button in place, so the pointer found above stays valid while its text
    // and color change.
    s.refresh();
    EXPECT_EQ(review->text(), "Show all");
    EXPECT_GT(test::pixelsNear(*review, accentColor()), 5);
    EXPECT_EQ(test::pixelsNear(*review, warningOrange()), 0);
}

// Matches the whole label, count included, so finding "Save 4 to B" also checks the number.
// Returns null when no button has that label.
QAbstractButton* button(QMessageBox* alert, const QString& text) {
    for (QAbstractButton* b : alert->buttons())
        if (b->text() == text) return b;
    return nullptr;
}

TEST(ShootSheet, ReplacingVersionBAsksFirstAndARefusedSaveShowsItsSentence) {
    SheetFixture f(4, {1});
    ShootSheet& s = f.open();
    f.dialog.resize(982, 673);
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    EXPECT_EQ(s.saveStatus()->text(), "Replaces 1 existing B grade after confirmation.");

    // "Cancel" only closes the question.
    s.saveButton()->click();
    QMessageBox* alert = s.replaceAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(s.model().confirmingReplace());
    EXPECT_EQ(alert->text(), "Replace 1 existing B grade?");
    EXPECT_EQ(alert->informativeText(), QString::fromUtf8(kReplaceMessage));
    EXPECT_TRUE(alert->informativeText().contains("Ctrl+Z"));
    ASSERT_TRUE(button(alert, "Cancel") && button(alert, "Save 4 to B"));
    // Cancel is the default, so pressing Enter by habit does not replace anything.
    EXPECT_EQ(static_cast<QAbstractButton*>(alert->defaultButton()), button(alert, "Cancel"));
    button(alert, "Cancel")->click();
    QApplication::processEvents();
    EXPECT_FALSE(s.replaceAlert());
    EXPECT_FALSE(s.model().confirmingReplace());
    // An empty undo history is the evidence that no grade was written.
    EXPECT_FALSE(f.studio().canUndo());
    EXPECT_TRUE(f.dialog.isVisible());

    // A save the studio refuses: the alert carries its sentence, the sheet stays.
    s.model().save(false);
    QMessageBox* refused = s.saveErrorAlert();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isVisible());
    EXPECT_EQ(refused->text(), QString::fromUtf8("Couldn’t save the shoot"));
    EXPECT_EQ(refused->informativeText(), "Confirm replacing existing Version B grades first.");
    EXPECT_FALSE(f.studio().canUndo());
    EXPECT_TRUE(f.dialog.isVisible());
    ASSERT_TRUE(refused->button(QMessageBox::Ok));
    refused->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    EXPECT_FALSE(s.saveErrorAlert());
    EXPECT_FALSE(s.model().saveError());

    // Confirmed, the save goes through and the sheet closes.
    s.saveButton()->click();
    ASSERT_TRUE(s.replaceAlert());
    button(s.replaceAlert(), "Save 4 to B")->click();
    QApplication::processEvents();
    EXPECT_TRUE(f.studio().canUndo());
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(f.studio().album().items[1].showsVersionB());
}

TEST(ShootSheet, WithoutExistingBTheSaveAsksNothing) {
    SheetFixture f;
    ShootSheet& s = f.open();
    f.dialog.show();
    ASSERT_TRUE(f.ready());
    s.saveButton()->click();
    QApplication::processEvents();
    EXPECT_FALSE(s.replaceAlert());
    EXPECT_TRUE(f.studio().canUndo());
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
}

TEST(ShootSheet, GradeControlPressesInWholePercents) {
    // There is no SheetFixture here to set up the QApplication, which any widget needs first.
    test::application();
    GradeControl c("Strength", "Blend each proposed grade into its starting edit.");
    c.resize(220, c.sizeHint().height());
    c.show();
    std::vector<double> seen;
    QObject::connect(&c, &GradeControl::valueChanged, [&](double v) { seen.push_back(v); });
    ASSERT_EQ(c.trackRect().width(), 220) << "the track spans the control";
    AmountSlider& track = c.slider();
    const int y = track.height() / 2;
    QTest::mouseClick(&track, Qt::LeftButton, {}, QPoint(115, y));
    // Not plain x over width: 115 / 220 is about 0.523 and would round to 52%.
    EXPECT_DOUBLE_EQ(c.value(), 0.53);
    EXPECT_EQ(c.percentText(), "53%");
    QTest::mouseClick(&track, Qt::LeftButton, {}, QPoint(219, y));
    EXPECT_DOUBLE_EQ(c.value(), 1.0);
    QTest::mouseClick(&track, Qt::LeftButton, {}, QPoint(0, y));
    EXPECT_DOUBLE_EQ(c.value(), 0.0);
    // The keyboard steps one percent through the slider.
    QTest::keyClick(&track, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(c.value(), 0.01);
    c.setEnabled(false);
    QTest::mouseClick(&track, Qt::LeftButton, {}, QPoint(115, y));
    QTest::keyClick(&track, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(c.value(), 0.01);
    // Exactly four reports: neither the click nor the key on the disabled control added one.
    EXPECT_EQ(seen, (std::vector<double>{0.53, 1.0, 0.0, 0.01}));
    // Too narrow a track changes nothing.
    c.setEnabled(true);
    // Lowered first, since resize() never goes below a widget's minimum width.
    track.setMinimumWidth(1);
    track.resize(20, track.height());
    QTest::mouseClick(&track, Qt::LeftButton, {}, QPoint(15, y));
    EXPECT_DOUBLE_EQ(c.value(), 0.01);
    // Showing a value reports nothing.
    c.setValue(0.4);
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(c.percentText(), "40%");
    // The locale is given so that the text does not depend on the machine's.
    EXPECT_EQ(gradePercentText(0.8, QLocale(QLocale::English)), "80%");
}

}  // namespace
}  // namespace kelmo
