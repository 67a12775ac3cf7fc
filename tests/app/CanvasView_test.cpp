/*
 * Checks the canvas against a real studio: the transport bar that comes with a clip and goes with
 * a photo, the player's frame taking the still's place, and the zoom's lifetime across edits,
 * saves and a change of project. The first two tests put in a player that the test sets by hand;
 * the third uses a studio with project files of its own. Executor work and Qt events are both
 * pumped before results are read.
 */
#include "app/CanvasView.h"

#include "app/AppFixtures.h"
#include "studio/Playback.h"
#include "studio/ProjectStudio.h"
#include "viewer/views/Transport.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QToolButton>

namespace kelmo {
namespace {

// Plays nothing; shows the picture and position the test sets.
struct ShowingPlayer final : Playback {
    Display shown;
    bool silent = true;
    void start(const Frame&, const Source&, GradeProvider, Completion, double) override {}
    void stop() override {}
    const Display& display() const override { return shown; }
    bool muted() const override { return silent; }
    void setMuted(bool on) override { silent = on; }
    // Fills in both fields before the signal, so a listener that reads display() sees image and
    // position together. No image stands for a stopped player.
    void show(std::optional<pixel::Bitmap> image, double position) {
        shown.image = std::move(image);
        shown.position = position;
        emit changed(Property::display);
    }
};

TEST(CanvasView, ADecodedClipHasTheTransportBarUnderItsPictureAndAPhotoNone) {
    // The test keeps its own share of the player, so it can still drive it after the studio has
    // been given one.
    auto player = std::make_shared<ShowingPlayer>();
    test::Shell shell({}, player);
    shell.openSet(2, "mov");
    ASSERT_TRUE(shell.previewed());
    int trims = 0;
    CanvasView canvas(shell.studio());
    canvas.setOpenTrim([&] { ++trims; });
    Transport* bar = canvas.transport();
    ASSERT_TRUE(bar);
    // Being a direct child puts the bar's position in the canvas's own coordinates, which the
    // checks below rely on.
    EXPECT_EQ(bar->parentWidget(), &canvas);
    canvas.resize(900, 600);
    canvas.show();
    // Without this the layout may not have run, and the positions would mean nothing.
    QApplication::processEvents();
    // Between the picture and the control row.
    EXPECT_GT(bar->y(), canvas.pictureArea()->geometry().bottom());
    EXPECT_LT(bar->geometry().bottom(), canvas.controlRow()->y());
    EXPECT_TRUE(bar->isVisible());
    bar->trimButton()->click();
    EXPECT_EQ(trims, 1);

    // A photo has no bar.
    Session session = shell.studio().album();
    Frame photo{Url::fromFilePath("/set/still.jpg")};
    session.items.push_back(photo);
    shell.studio().replaceSession(session);
    shell.studio().selectItem(photo.url);
    // Waits for the photo itself to finish loading, so that the bar's absence isn't just a state
    // on the way there.
    ASSERT_TRUE(shell.main.runUntil([&] { return shell.studio().source() && !shell.studio().loading(); }));
    EXPECT_FALSE(canvas.transport());
}

TEST(CanvasView, WhileAClipPlaysThePlayersFrameIsThePicture) {
    auto player = std::make_shared<ShowingPlayer>();
    test::Shell shell({}, player);
    shell.openSet(1, "mov");
    ASSERT_TRUE(shell.previewed());
    CanvasView canvas(shell.studio());
    EXPECT_EQ(canvasPicture(canvas.inputs()), CanvasPicture::preview);
    player->show(pixel::Bitmap(64, 36, pixel::PixelFormat::RGBA8), 0.4);
    EXPECT_EQ(canvasPicture(canvas.inputs()), CanvasPicture::playback);
    // The size follows the player's 64 × 36 bitmap, not the decoded shot.
    EXPECT_EQ(canvas.inputs().pictureSize, (ViewSize{64, 36}));
    player->show(std::nullopt, 0.4);  // stopped: the still preview again
    EXPECT_EQ(canvasPicture(canvas.inputs()), CanvasPicture::preview);
}

TEST(CanvasView, TheZoomOutlivesEditsAutosavesAndSavesAndGoesBackToFitForAnotherProject) {
    // This test has no Shell to create the application, and widgets can't be made without one.
    test::application();
    test::ProjectStudio f;
    f.install(f.setOf({"a.jpg", "b.jpg"}));
    // The answer has to be in place before saveProject() asks where to save.
    f.dialogs.answerSave(Url::fromFilePath((f.root / "Trip.kelmo").string()));
    ASSERT_TRUE(f.studio->saveProject());
    Studio& studio = *f.studio;
    studio.loadCurrent(false);
    ASSERT_TRUE(f.main.runUntil([&] { return studio.preview() && studio.canGradeCurrentShot(); }));
    CanvasView canvas(studio);
    canvas.resize(900, 600);
    canvas.show();
    QApplication::processEvents();
    const ViewerLayout fitted = canvas.layout();
    // Asks for scale 1 about the middle of the view. The check after it stops the test if the zoom
    // never left fit, since the rest would then show nothing.
    canvas.setZoom(fitted.zoom(1, {fitted.bounds.width / 2, fitted.bounds.height / 2}));
    ASSERT_EQ(canvas.zoom().scale, 1.0);
    const auto stillAtActualPixels = [&](const char* after) {
        SCOPED_TRACE(after);
        // Lets queued events arrive first, as one of them could be what resets the zoom.
        QApplication::processEvents();
        EXPECT_EQ(canvas.zoom().scale, 1.0);
    };

    // A contrast edit, its autosave a quiet moment later, and a save.
    Grade grade = studio.currentFrame()->grade;
    grade.setContrast(20);
    studio.applyGrade(grade, "Contrast");
    stillAtActualPixels("the edit");
    // Moves the hand-driven clock past the autosave's delay. The wait then also asks for no
    // unsaved changes, because "not saving" alone is true before the autosave starts.
    f.main.advance(seconds(0.7));
    ASSERT_TRUE(f.main.runUntil([&] { return !studio.savingProject() && !studio.hasUnsavedChanges(); }));
    stillAtActualPixels("the autosave");
    // A second, different contrast gives the explicit save something new to write.
    grade.setContrast(30);
    studio.applyGrade(grade, "Contrast");
    ASSERT_TRUE(studio.saveProject());
    ASSERT_TRUE(f.main.runUntil([&] { return !studio.savingProject(); }));
    ASSERT_FALSE(studio.hasUnsavedChanges());
    stillAtActualPixels("the save");

    // Another project file: fit again.
    f.open(f.project("Other.kelmo", f.setOf({"c.jpg"})));
    QApplication::processEvents();
    EXPECT_TRUE(canvas.zoom().isFit());
}

}  // namespace
}  // namespace kelmo
