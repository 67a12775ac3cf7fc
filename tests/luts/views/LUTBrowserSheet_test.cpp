// The LUT browser sheet, offscreen, over a real studio on a hand-driven main executor:
// its keys, the tiles' renders (strength, role, long lists), the notice and a LUT that
// cannot be read.
#include "luts/views/LUTBrowserSheet.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTest>

#include <filesystem>

#include "ui/LensButton.h"
#include "ui/TestApplication.h"
#include "luts/views/LUTDetailViews.h"
#include "luts/views/LUTTileGrid.h"
#include "projects/FileAccess.h"
#include "studio/ScriptedDialogs.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// Builds a two-point cube whose eight corners map to their complements, so 0 0 0 becomes 1 1 1.
// Red runs in the innermost loop because .cube rows list red fastest. Inversion is linear in each
// channel, so two points per axis are enough to describe it. The seed changes only the title:
// files differ in text but not in colour.
std::string cubeText(int seed) {
    std::string text = "TITLE \"" + std::to_string(seed) + "\"\nLUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)  // the negative
                text += std::to_string(1 - r) + " " + std::to_string(1 - g) + " " + std::to_string(1 - b) + "\n";
    return text;
}

// Answers the browser's folder request from a field instead of asking a user. Only Downloads can
// be granted; a request for the other folder gets nullopt, and so does Downloads until the field
// is set.
struct FolderAccess : LUTBrowserAccess {
    std::optional<Url> downloads;
    std::optional<Url> grantLUTFolderAccess(bool isDownloads, bool) override {
        return isDownloads ? downloads : std::nullopt;
    }
    void rememberFileAccess(const std::vector<Url>&) override {}
    std::vector<Url> choosePreviewFiles() override { return {}; }
};

// The dialog owns the sheet through Qt's parent chain, so the sheet pointer is only borrowed. The
// dialog is declared after the vault and the access object and is therefore destroyed before the
// fixture lets go of them.
struct SheetFixture : test::ScratchStudio {
    MemoryUserDefaults defaults;
    test::ScriptedDialogs dialogs;
    std::shared_ptr<LUTVault> vault;
    std::shared_ptr<FolderAccess> access = std::make_shared<FolderAccess>();
    std::unique_ptr<QDialog> dialog;
    LUTBrowserSheet* sheet = nullptr;
    int finished = 0;

    SheetFixture() {
        test::application();
        StudioEnvironment environment = test::greyEnvironment(main, &defaults);
        environment.dialogs = &dialogs;
        studio = std::make_unique<Studio>(environment);
        fs::create_directories(root / "tmp");
        vault = std::make_shared<LUTVault>((root / "library").string(), QueueExecutor::serial("test.vault"),
                                           (root / "tmp").string());
        openSet(1);
        // The sheet needs a shot that can be graded, and the tests read album item 0, so
        // construction waits here until the studio has one.
        EXPECT_TRUE(main.runUntil([&] { return studio->canGradeCurrentShot(); }));
    }
    // `count` LUTs in the Downloads folder ("LUT 0000" …), listed and shown.
    void open(int count, bool asInput = false) {
        for (int i = 0; i < count; ++i) {
            // Four padded digits make name order equal number order: LUT 0002 comes before LUT
            // 0010. Tests count on LUT 0000 being the first of these in the list.
            char name[32];
            std::snprintf(name, sizeof name, "downloads/LUT %04d.cube", i);
            file(name, cubeText(i));
        }
        // Set before the sheet exists, because the folder load below gets its location from this
        // field.
        access->downloads = Url::fromFilePath((root / "downloads").string(), true);
        dialog = std::make_unique<QDialog>();
        QObject::connect(dialog.get(), &QDialog::finished, [this] { ++finished; });
        sheet = new LUTBrowserSheet(*studio, *dialog, asInput, vault, access);
        auto* layout = new QVBoxLayout(dialog.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(sheet);
        // The fixed size decides how many tiles fit in the viewport, and the render limits in the
        // long-list test depend on that.
        dialog->resize(1030, 630);
        dialog->show();
        browser().setSource(LUTSource::downloads);
        browser().loadFolder(LUTSource::downloads);
        // Catalog, previews and folder list may arrive in any order. All three are awaited because
        // the tests dereference the previews and index into the listed rows straight away.
        ASSERT_TRUE(main.runUntil([&] {
            return browser().catalog() && browser().previews() && browser().folderLists().contains(LUTSource::downloads);
        }));
        // Qt's own event queue is separate from the hand-driven executor, so pending layout and
        // show events are delivered here.
        QApplication::processEvents();
    }
    LocalLUTBrowser& browser() const { return sheet->browser(); }
    LUTTileGrid& grid() const { return sheet->grid(); }
    // Paints the grid as the screen would, then lets the renders it started come back.
    void paintGrid() {
        // Painting is what starts a tile's render, and grab() paints at once. The second grab at
        // the end draws the tiles again with their finished pictures.
        grid().viewport()->grab();
        ASSERT_TRUE(main.runUntil([&] {
            for (int row = 0; row < grid().tileModel().rowCount(); ++row) {
                const QRect r = grid().visualRect(grid().tileModel().index(row));
                // A tile outside the viewport is not painted and so starts no render; waiting for
                // it would never end.
                if (!r.intersects(grid().viewport()->rect())) continue;
                const LUTTileState& t = grid().tile(row);
                // A failed tile counts as finished, otherwise one unreadable LUT would hold up the
                // whole wait.
                if (!t.image && !t.failed) return false;
            }
            return true;
        }));
        grid().viewport()->grab();
    }
    // Uses the same intersection test as paintGrid, so a tile that is only partly in view counts
    // too.
    int visibleTiles() const {
        int shown = 0;
        for (int row = 0; row < grid().tileModel().rowCount(); ++row)
            if (grid().visualRect(grid().tileModel().index(row)).intersects(grid().viewport()->rect())) ++shown;
        return shown;
    }
};

TEST(LUTBrowserSheet, TheSingleKeysAreUnboundWhileSearchHasFocusAndEscapeStaysBound) {
    SheetFixture f;
    f.open(3);
    ASSERT_TRUE(f.browser().selection());
    for (QShortcut* key : f.sheet->keys()) EXPECT_TRUE(key->isEnabled()) << key->key().toString().toStdString();

    // Focus in the search field is what the browser records as searchFocused.
    f.dialog->activateWindow();
    // Keyboard focus takes effect only in the active window, so the dialog is made active before
    // the search field asks for focus.
    QApplication::setActiveWindow(f.dialog.get());
    f.sheet->search().setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(f.browser().searchFocused());
    // Escape is not served by these shortcuts: they are all disabled here, and it still closes the
    // dialog below.
    for (QShortcut* key : f.sheet->keys()) EXPECT_FALSE(key->isEnabled()) << key->key().toString().toStdString();

    // The arrows, F and Space reach the field; Escape still closes the sheet.
    const auto selected = f.browser().selection();
    QTest::keyClick(&f.sheet->search(), Qt::Key_Right);
    EXPECT_EQ(f.browser().selection(), selected);
    QTest::keyClick(&f.sheet->search(), Qt::Key_F);
    QTest::keyClick(&f.sheet->search(), Qt::Key_Space);
    // Both keys arrived as text, which shows that no shortcut swallowed them on the way.
    EXPECT_EQ(f.sheet->search().text(), "f ");
    EXPECT_FALSE(f.browser().expanded());
    EXPECT_FALSE(f.browser().saving()) << "F typed into the field stars nothing";
    QTest::keyClick(&f.sheet->search(), Qt::Key_Escape);
    EXPECT_EQ(f.finished, 1);
    EXPECT_EQ(f.dialog->result(), QDialog::Rejected);
}

TEST(LUTBrowserSheet, TheArrowKeysStepAndSpaceExpandsWithoutSearchFocus) {
    SheetFixture f;
    f.open(3);
    // The test has selected nothing itself: opening the sheet already leaves the first LUT
    // selected.
    ASSERT_EQ(f.browser().selection()->name, "LUT 0000");
    f.grid().setFocus();
    QTest::keyClick(f.dialog.get(), Qt::Key_Left);  // the first has no previous
    EXPECT_EQ(f.browser().selection()->name, "LUT 0000");
    QTest::keyClick(f.dialog.get(), Qt::Key_Right);
    QTest::keyClick(f.dialog.get(), Qt::Key_Right);
    // From LUT 0000 two steps reach LUT 0002, and this third one must stay there instead of
    // wrapping to the start.
    QTest::keyClick(f.dialog.get(), Qt::Key_Right);  // the last has no next
    EXPECT_EQ(f.browser().selection()->name, "LUT 0002");
    EXPECT_EQ(f.sheet->paneBar().counter->text(), "3 of 3");
    EXPECT_FALSE(f.sheet->paneBar().next->isEnabled());
    QTest::keyClick(f.dialog.get(), Qt::Key_Space);
    EXPECT_TRUE(f.browser().expanded());
    EXPECT_FALSE(f.sheet->column().isVisible());
}

TEST(LUTBrowserSheet, AStrengthDragRepaintsTilesWithoutRenderingALUT) {
    SheetFixture f;
    f.open(6);
    f.paintGrid();
    const std::uint64_t renders = f.grid().rendersStarted();
    ASSERT_GT(renders, 0u);
    const pixel::Bitmap& neutralPicture = f.browser().previews()->neutral();
    // Asking for the neutral picture's own size lets pixels be compared at the same coordinates,
    // with no scaling between them.
    const QSize drawn(neutralPicture.width(), neutralPicture.height());
    // The deep copy keeps this picture independent of any buffer the grid reuses while the slider
    // moves.
    const QImage full = f.grid().pictureOf(0, drawn).copy();
    QSlider* slider = f.sheet->paneStrength().slider;
    for (int value = 100; value >= 0; --value) {
        slider->setValue(value);
        // Each step is painted, because a render would start during painting and an unpainted
        // strength would prove nothing.
        f.grid().viewport()->grab();
    }
    // Delivers whatever the drag queued, so that late work is counted as well.
    f.main.runPending();
    EXPECT_EQ(f.grid().rendersStarted(), renders);
    EXPECT_DOUBLE_EQ(f.browser().strength(), 0.0);
    // At 0 the tile is the neutral picture, not the LUT's.
    const QImage none = f.grid().pictureOf(0, drawn);
    // Wraps the bitmap's bytes without copying them, so it is valid only while the previews keep
    // that bitmap. The row length is passed explicitly because QImage would otherwise assume its
    // own.
    const QImage neutral = QImage(reinterpret_cast<const uchar*>(f.browser().previews()->neutral().data()),
                                  f.browser().previews()->neutral().width(), f.browser().previews()->neutral().height(),
                                  qsizetype(f.browser().previews()->neutral().rowBytes()), QImage::Format_RGBA8888);
    ASSERT_EQ(none.size(), neutral.size());
    EXPECT_EQ(none.pixel(3, 3), neutral.pixel(3, 3));
    EXPECT_NE(none.pixel(3, 3), full.pixel(3, 3)) << "the LUT turns the grey shot into its negative";
}

TEST(LUTBrowserSheet, SwitchingTheRoleRendersEachVisibleTileOnceAgain) {
    SheetFixture f;
    f.open(6);
    f.paintGrid();
    const std::uint64_t before = f.grid().rendersStarted();
    const int shown = f.visibleTiles();
    ASSERT_GT(shown, 0);
    f.browser().setAsInput(true);
    QApplication::processEvents();
    f.paintGrid();
    // One more paint with all pictures in place must start nothing, or the exact count below would
    // be exceeded.
    f.grid().viewport()->grab();
    EXPECT_EQ(f.grid().rendersStarted(), before + std::uint64_t(shown));
    EXPECT_EQ(f.sheet->applyButton().text(), "Apply input");
    EXPECT_TRUE(f.sheet->paneStrength().cameraNote->isVisibleTo(f.sheet));
}

TEST(LUTBrowserSheet, ANoticeClearsTwoSecondsAfterTheLastOne) {
    SheetFixture f;
    f.open(1);
    f.browser().setNotice("Saved to library");
    f.main.advance(seconds(1.5));
    f.browser().setNotice("Saved to Favorites");
    // The second notice came at 1.5 s, so it lasts until 3.5 s. This step reaches 3.4 s, well past
    // the 2.0 s at which the first would have cleared, and the next one reaches 3.6 s.
    f.main.advance(seconds(1.9));
    EXPECT_EQ(f.browser().notice(), "Saved to Favorites");
    f.main.advance(seconds(0.2));
    EXPECT_FALSE(f.browser().notice());
}

TEST(LUTBrowserSheet, AGridOfTwoThousandLUTsRendersOnlyTheVisibleTiles) {
    SheetFixture f;
    f.open(2000);
    ASSERT_EQ(f.grid().tileModel().rowCount(), 2000);
    f.paintGrid();
    const int shown = f.visibleTiles();
    EXPECT_LE(f.grid().rendersStarted(), std::uint64_t(shown));
    // Keeps the bound above meaningful: if the viewport showed hundreds of tiles, one render for
    // each would pass too.
    EXPECT_LT(shown, 20);
    // Scrolled to the end, the tiles at the top are dropped and only the new ones render.
    f.grid().verticalScrollBar()->setValue(f.grid().verticalScrollBar()->maximum());
    f.paintGrid();
    // The grid may hold up to two tiles beyond those in view, but not the ones scrolled past.
    EXPECT_LE(f.grid().liveTiles(), std::size_t(f.visibleTiles()) + 2);
    // Two screens of fewer than 20 tiles each stay below 40, so the rows skipped by the jump were
    // not rendered.
    EXPECT_LT(f.grid().rendersStarted(), 40u);
}

TEST(LUTBrowserSheet, ALUTThatFailsToLoadShowsTheWarningAndCannotBeApplied) {
    SheetFixture f;
    // A header that passes the folder check over rows that do not parse.
    f.file("downloads/Broken.cube", "LUT_3D_SIZE 2\n0 0 0\nnot a row\n");
    // The broken file is written first because open() lists the folder. Its name sorts before LUT
    // 0000, which makes it row 0.
    f.open(1);
    const Grade before = f.studio->album().items[0].grade;
    const auto& options = f.grid().tileModel().options();
    ASSERT_EQ(options.size(), 2u);
    ASSERT_EQ(options[0].name, "Broken");
    f.paintGrid();
    EXPECT_TRUE(f.grid().tile(0).failed);
    EXPECT_TRUE(f.grid().pictureOf(0, QSize(160, 100)).isNull());

    f.browser().setSelection(options[0]);
    // Selecting the LUT starts its detail load, and the error comes back through the main
    // executor.
    ASSERT_TRUE(f.main.runUntil([&] { return f.browser().detailError().has_value(); }));
    QApplication::processEvents();
    EXPECT_TRUE(f.sheet->largePreview().errorBox->isVisibleTo(f.sheet));
    EXPECT_EQ(f.sheet->largePreview().errorBox->text().toStdString(), *f.browser().detailError());
    EXPECT_FALSE(f.sheet->applyButton().isEnabled());
    // Qt ignores click() on a disabled button, so the grade must stay the same and the dialog must
    // stay open.
    f.sheet->applyButton().click();
    EXPECT_EQ(f.studio->album().items[0].grade, before);
    EXPECT_EQ(f.finished, 0);
}

TEST(LUTBrowserSheet, ApplyWaitsForTheExactPreviewThenAppliesTheLookAndCloses) {
    SheetFixture f;
    f.open(2);
    ASSERT_TRUE(f.main.runUntil([&] { return f.sheet->applyButton().isEnabled(); }));
    f.sheet->paneStrength().slider->setValue(60);
    // The slider changes the requested strength at once while the preview shown is still the
    // earlier one, so Apply goes off without any events being run.
    EXPECT_FALSE(f.sheet->applyButton().isEnabled()) << "until the 60 % preview arrives";
    EXPECT_EQ(f.sheet->paneStrength().percent->text(), "60%");
    ASSERT_TRUE(f.main.runUntil([&] { return f.sheet->applyButton().isEnabled(); }));
    f.sheet->applyButton().click();
    EXPECT_EQ(f.finished, 1);
    EXPECT_EQ(f.dialog->result(), QDialog::Accepted);
    EXPECT_EQ(f.studio->album().items[0].grade.look, "LUT 0000");
    // Exact comparison works because 60 / 100.0 gives the same double as the literal 0.6.
    EXPECT_EQ(f.studio->album().items[0].grade.mix, 0.6);
}

}  // namespace
}  // namespace kelmo
