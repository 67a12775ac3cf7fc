/*
 * Checks how a filmstrip tile looks for each state of its shot, then how the whole strip behaves:
 * which tiles it reports, how a thumbnail arrives, when it scrolls and what a Ctrl-click does. The
 * look comes from tileLook, a plain function of TileInputs, while the rest runs a FilmstripView on
 * a studio. Layout and scrolling settle through Qt's events, so the tests let events run before
 * they read where a tile lies.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>

#include <set>

#include "AppFixtures.h"
#include "app/FilmstripModel.h"
#include "app/FilmstripView.h"
#include "app/TileDelegate.h"
#include "app/TileLook.h"
#include "studio/ProjectStudio.h"

namespace kelmo {
namespace {

TEST(TileLook, OpacityBadgesAndWordsFollowTheShot) {
    struct Case {
        const char* name;
        TileInputs in;
        double opacity;
        bool b, clip, outline;
        ChoiceBadge choice;
        const char* value;
    };
    // A current or marked shot is drawn at full opacity, others at 0.81, or at 0.55 while
    // choosing. While choosing, the current shot gets the reference badge even though it is marked
    // too, so reference goes before included. The spoken value joins the role and the flag, as in
    // "Reference, Picked"; version B and clip show as badges but add no word.
    const Case cases[] = {
        {"current", {.current = true}, 1, false, false, true, ChoiceBadge::none, "Reference"},
        {"another", {}, 0.81, false, false, false, ChoiceBadge::none, ""},
        {"choosing, unmarked", {.choosing = true}, 0.55, false, false, false, ChoiceBadge::excluded, ""},
        {"choosing, marked", {.marked = true, .choosing = true}, 1, false, false, false, ChoiceBadge::included, "Included"},
        {"choosing, current", {.current = true, .marked = true, .choosing = true}, 1, false, false, true,
         ChoiceBadge::reference, "Reference"},
        {"current and picked", {.current = true, .flag = ShotFlag::pick}, 1, false, false, true, ChoiceBadge::none,
         "Reference, Picked"},
        {"B and rejected", {.versionB = true, .flag = ShotFlag::reject}, 0.81, true, false, false, ChoiceBadge::none,
         "Rejected"},
        {"a clip", {.clip = true}, 0.81, false, true, false, ChoiceBadge::none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TileLook look = tileLook(c.in);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        EXPECT_EQ(look.versionBadge, c.b);
        EXPECT_EQ(look.clipBadge, c.clip);
        EXPECT_EQ(look.outlined, c.outline);
        EXPECT_EQ(look.choice, c.choice);
        EXPECT_EQ(look.flagBadge, c.in.flag);
        EXPECT_EQ(look.accessibilityValue, c.value);
    }
    EXPECT_STREQ(flagSymbol(ShotFlag::pick), "flag.fill");
    EXPECT_STREQ(flagSymbol(ShotFlag::reject), "xmark");
    EXPECT_STREQ(choiceSymbol(ChoiceBadge::reference), "star.circle.fill");
}

TEST(TileLook, ThePictureIsTheFirstThereIs) {
    struct Case {
        bool thumb, camera, failed;
        TilePicture picture;
    };
    // The order is thumbnail, camera thumbnail, warning, spinner. The spinner therefore means that
    // there is no picture yet and no failure either.
    const Case cases[] = {
        {true, true, true, TilePicture::thumb},      // a failed shot keeps its thumbnail
        {false, true, false, TilePicture::cameraThumb},
        {false, false, true, TilePicture::warning},
        {false, false, false, TilePicture::spinner},
    };
    for (const Case& c : cases) {
        TileInputs in;
        in.hasThumb = c.thumb;
        in.hasCameraThumb = c.camera;
        in.failed = c.failed;
        EXPECT_EQ(tileLook(in).picture, c.picture);
    }
}

// A strip on screen with a number of shots, which gathers each URL the list reports. The shell is
// declared before the view because the view is built from the shell's studio and must be destroyed
// before it.
struct Strip {
    test::Shell shell;
    FilmstripView view{shell.studio()};
    std::vector<Url> reported;

    explicit Strip(std::size_t count, const std::string& extension = "jpg") {
        // The reporter is set before the set opens and the view shows, so that reports from the
        // first paint are caught.
        view.list()->setReporter([this](const Url& url) { reported.push_back(url); });
        shell.openSet(count, extension);
        view.resize(900, FilmstripView::kHeight);
        view.show();
        // Exposure, a short wait and a round of events give the first paint time to make its
        // reports before a test reads them.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(20);
        QApplication::processEvents();
    }
    // The rows whose tiles lie inside the list's viewport.
    std::set<int> onScreen() const {
        std::set<int> rows;
        // visualRect answers in viewport coordinates, so both rectangles share an origin. Any
        // overlap counts, which includes a tile cut by the edge.
        const QRect area = view.list()->viewport()->rect();
        for (int row = 0; row < view.list()->tiles().rowCount(); ++row)
            if (view.list()->visualRect(view.list()->tiles().index(row)).intersects(area)) rows.insert(row);
        return rows;
    }
    std::set<int> reportedRows() const {
        // A set, so a tile reported by several paints counts once.
        std::set<int> rows;
        for (const Url& url : reported) rows.insert(view.list()->tiles().row(url));
        return rows;
    }
};

TEST(Filmstrip, ALargeStripReportsOnlyThePaintedTiles) {
    Strip strip(20'000);
    ASSERT_EQ(strip.view.list()->tiles().rowCount(), 20'000);
    const std::set<int> shown = strip.onScreen();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), 20u);
    // Equality works both ways: no tile off screen was reported, and none on screen was missed.
    EXPECT_EQ(strip.reportedRows(), shown);
}

TEST(Filmstrip, AnArrivingThumbnailUpdatesItsRowWithoutAReset) {
    Strip strip(300);
    // A model reset makes a Qt view drop its current index and selection and lay out afresh, so
    // the count taken here must not grow when a thumbnail arrives.
    const int resets = strip.view.list()->tiles().resets();
    std::vector<std::pair<int, int>> changed;
    QObject::connect(&strip.view.list()->tiles(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { changed.emplace_back(a.row(), b.row()); });
    const Url url = strip.shell.studio().album().items[5].url;
    strip.shell.studio().filmstrip().showThumb(url, Picture(132, 88, pixel::PixelFormat::RGBA8));
    EXPECT_EQ(strip.view.list()->tiles().resets(), resets);
    ASSERT_EQ(changed.size(), 1u);
    // One signal whose first and last row are both 5, so only that tile is asked to repaint.
    EXPECT_EQ(changed[0], std::make_pair(5, 5));
}

TEST(Filmstrip, TheCurrentTileIsCentredAfterNext) {
    Strip strip(300);
    Studio& studio = strip.shell.studio();
    // Forty steps move the selection from shot 0 to shot 40 with no events run in between, so the
    // strip has to end up at the last one.
    for (int i = 0; i < 40; ++i) studio.selectItem(studio.album().items[std::size_t(i + 1)].url);
    QApplication::processEvents();
    const int row = strip.view.list()->tiles().row(*studio.album().selected);
    ASSERT_EQ(row, 40);
    const QRect tile = strip.view.list()->visualRect(strip.view.list()->tiles().index(row));
    const int centre = strip.view.list()->viewport()->width() / 2;
    // The tile's centre may miss the middle by half a tile and one spacing.
    EXPECT_LE(std::abs(tile.center().x() - centre), TileDelegate::kTileWidth / 2 + TileDelegate::kSpacing);
}

TEST(Filmstrip, TheCurrentTileIsCentredWhenTheStripFirstShowsAndWhenItNarrows) {
    // As behind the welcome screen: the set and its current shot arrive while the strip
    // is hidden, and it shows on Continue.
    test::Shell shell;
    FilmstripView view(shell.studio());
    view.list()->setReporter([](const Url&) {});
    shell.openSet(30);
    Studio& studio = shell.studio();
    studio.selectItem(studio.album().items[24].url);
    // Events left by the selection are used up while the strip is hidden, so the centring checked
    // next has to come from showing it.
    QTest::qWait(20);
    QApplication::processEvents();
    const auto centred = [&](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        TileList* list = view.list();
        const QRect tile = list->visualRect(list->tiles().index(24));
        const int centre = list->viewport()->width() / 2;
        EXPECT_LE(std::abs(tile.center().x() - centre), TileDelegate::kTileWidth / 2 + TileDelegate::kSpacing);
    };
    view.resize(700, FilmstripView::kHeight);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    centred("first shown");
    // Going from 700 to 420 moves the middle of the viewport to the left, so the old scroll
    // position no longer centres the tile.
    view.resize(420, FilmstripView::kHeight);
    centred("narrowed");
    view.hide();
    // Scrolled back to the start while hidden, so showing it must centre the tile again; a
    // position merely kept would fail.
    view.list()->horizontalScrollBar()->setValue(0);
    view.show();
    centred("shown again");
}

TEST(Filmstrip, AStripScrolledByTheUserStaysThroughAnEditItsAutosaveAndASave) {
    test::application();
    test::ProjectStudio f;
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) names.push_back("IMG_" + std::to_string(i) + ".jpg");
    Session set;
    for (const auto& name : names) set.items.push_back(Frame{f.file("shoot/" + name, "picture")});
    set.selected = set.items.front().url;
    f.install(std::move(set));
    // The answer has to be in place before saveProject, which needs a path for a project that has
    // no file yet.
    f.dialogs.answerSave(Url::fromFilePath((f.root / "Trip.kelmo").string()));
    Studio& studio = *f.studio;
    ASSERT_TRUE(studio.saveProject());
    studio.setHomeRequested(false);
    studio.loadCurrent(false);
    // The edits below go to the current shot, so wait until it is loaded and can be graded.
    ASSERT_TRUE(f.main.runUntil([&] { return studio.preview() && studio.canGradeCurrentShot(); }));

    FilmstripView view(studio);
    view.list()->setReporter([](const Url&) {});
    view.resize(900, FilmstripView::kHeight);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    QScrollBar* bar = view.list()->horizontalScrollBar();
    // Without a scroll range the value would equal the maximum at zero, and the checks below would
    // pass without testing anything.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());  // the user scrolled to the end
    // The current shot is the first one, at the other end of the strip, so any wrongful centring
    // would pull the bar away from its maximum. Events run first, to let a pending scroll happen.
    const auto stillAtTheEnd = [&](const char* after) {
        SCOPED_TRACE(after);
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum());
    };

    Grade grade = studio.currentFrame()->grade;
    grade.exposure = 0.5;
    studio.applyGrade(grade, "Exposure");
    stillAtTheEnd("the exposure edit");
    // The studio's clock is moved by hand to set off the autosave; the wait then ends once nothing
    // is being saved or left unsaved.
    f.main.advance(seconds(0.7));
    ASSERT_TRUE(f.main.runUntil([&] { return !studio.savingProject() && !studio.hasUnsavedChanges(); }));
    stillAtTheEnd("the autosave");
    // A second, different exposure gives the explicit save a change of its own to write.
    grade.exposure = 0.7;
    studio.applyGrade(grade, "Exposure");
    ASSERT_TRUE(studio.saveProject());
    ASSERT_TRUE(f.main.runUntil([&] { return !studio.savingProject(); }));
    stillAtTheEnd("the save");
    EXPECT_DOUBLE_EQ(studio.currentFrame()->grade.exposure, 0.7);

    // Another current shot comes to the middle.
    studio.selectItem(studio.album().items[30].url);
    QApplication::processEvents();
    TileList* list = view.list();
    const QRect tile = list->visualRect(list->tiles().index(30));
    EXPECT_LE(std::abs(tile.center().x() - list->viewport()->width() / 2),
              TileDelegate::kTileWidth / 2 + TileDelegate::kSpacing);
}

TEST(Filmstrip, TheAccessibilityValueNamesReferenceAndPick) {
    Strip strip(3);
    Studio& studio = strip.shell.studio();
    studio.setShotFlag(ShotFlag::pick, studio.album().items[0].url);
    const QModelIndex first = strip.view.list()->tiles().index(0);
    EXPECT_EQ(first.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Reference, Picked"));
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), QStringLiteral("IMG_0.jpg"));
    // Row 1 is neither current nor flagged, so its description is empty.
    EXPECT_EQ(strip.view.list()->tiles().index(1).data(Qt::AccessibleDescriptionRole).toString(), QString());
}

TEST(Filmstrip, TheTimelineButtonIsThereOnlyWithClips) {
    Strip photos(3);
    // isHidden reads the button's own state, whether or not the window around it is on screen.
    EXPECT_TRUE(photos.view.timelineButton()->isHidden());
    Strip clips(3, "mov");
    EXPECT_FALSE(clips.view.timelineButton()->isHidden());
}

TEST(Filmstrip, CtrlClickMarksAShot) {
    Strip strip(5);
    Studio& studio = strip.shell.studio();
    const QRect second = strip.view.list()->visualRect(strip.view.list()->tiles().index(2));
    QTest::mouseClick(strip.view.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
    EXPECT_TRUE(studio.view().choosing());
    EXPECT_TRUE(studio.view().marked().contains(studio.album().items[2].url));
    // The click starts choosing and marks row 2, but the current shot stays at row 0.
    EXPECT_EQ(studio.album().selected, studio.album().items[0].url);
}

}  // namespace
}  // namespace kelmo
