/*
 * Takes snapshots of the current grade and of the whole shoot, changes the studio, and asks
 * whether each snapshot still holds. The studio is brought to a gradable state without a preview
 * pipeline, by handing it a source and a preview directly. A grade snapshot depends on its own
 * shot, its read and the look library, so edits to other shots leave it current. A shoot snapshot
 * covers the document and the marks, so an edit to either shot ends it.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"

namespace kelmo {
namespace {

struct Shown {
    ManualMainExecutor main;
    // Declared after main because the studio is given its address: main must be built before the
    // studio and destroyed after it.
    Studio studio{StudioEnvironment{&main, false, nullptr, 8'000'000'000ull}};

    Shown() {
        Session s;
        for (const char* name : {"a.jpg", "b.jpg"}) s.items.push_back(Frame{Url::fromFilePath(std::string("/s/") + name)});
        studio.replaceSession(s);
        // Has to follow replaceSession, since the source and preview are meant for the shot that
        // the new session makes current.
        show();
    }
    // What the preview pipeline publishes once the current shot is read and developed.
    void show() {
        Source source;
        source.image = pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 64, 48});
        source.size = {64, 48};
        studio.setSource(source);
        studio.setPreview(Picture(64, 48, pixel::PixelFormat::RGBA8));
    }
};

TEST(GradeSnapshot, StaysCurrentUntilTheShotTheReadOrTheLibraryChanges) {
    Shown f;
    auto snapshot = f.studio.currentGradeSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(f.studio.isGradeSnapshotCurrent(*snapshot));

    f.studio.setShotFlag(ShotFlag::pick, f.studio.album().items[1].url);  // another shot
    EXPECT_TRUE(f.studio.isGradeSnapshotCurrent(*snapshot));

    // album() is copied, edited and put back whole, so the studio has to find out by comparison
    // which shot changed.
    Session edited = f.studio.album();
    edited.items.update(0, [](Frame& shot) { shot.grade.exposure = 0.3; });  // the inspector changed the current grade
    f.studio.replaceSession(edited);
    EXPECT_FALSE(f.studio.isGradeSnapshotCurrent(*snapshot));

    auto fresh = f.studio.currentGradeSnapshot();
    ASSERT_TRUE(fresh);
    f.studio.setShotFlag(ShotFlag::reject);  // its own flag changed
    EXPECT_FALSE(f.studio.isGradeSnapshotCurrent(*fresh));
}

TEST(GradeSnapshot, ANewReadOfTheSameFrameMakesItStale) {
    Shown f;
    auto snapshot = f.studio.currentGradeSnapshot();
    ASSERT_TRUE(snapshot);
    // Going to the other shot and back restores the same address and grade. The snapshot must
    // therefore be tied to the read itself, because comparing the frame or its pixels would find
    // no difference.
    f.studio.selectItem(f.studio.album().items[1].url);
    f.studio.selectItem(f.studio.album().items[0].url);
    f.show();  // same frame, same pixels, but read again
    EXPECT_FALSE(f.studio.isGradeSnapshotCurrent(*snapshot));
}

TEST(GradeSnapshot, NoneWhileTheShotCannotBeGraded) {
    Shown f;
    f.studio.setLoading(true);
    EXPECT_FALSE(f.studio.currentGradeSnapshot());
    f.studio.setLoading(false);
    Session waiting = f.studio.album();
    waiting.items.update(0, [](Frame& shot) { shot.needsBalance = true; });
    f.studio.replaceSession(waiting);
    EXPECT_FALSE(f.studio.canGradeCurrentShot());
    // The balance flag is cleared in the same update that sets the look, so the refusal that
    // follows can come from the missing look alone.
    waiting.items.update(0, [](Frame& shot) {
        shot.needsBalance = false;
        shot.grade.look = "Teal";  // a LUT the library lacks
    });
    f.studio.replaceSession(waiting);
    EXPECT_FALSE(f.studio.canGradeCurrentShot());
}

}  // namespace
}  // namespace kelmo

namespace kelmo {
namespace {

TEST(ShootSnapshot, HoldsOnlyWhileTheDocumentAndTheMarksAreUnchanged) {
    Shown f;
    EXPECT_FALSE(f.studio.shootSnapshot(true));  // chosen shots asked for outside the mode
    auto whole = f.studio.shootSnapshot(false);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->shots.size(), 2u);
    EXPECT_EQ(whole->reference, f.studio.album().items[0].url);
    EXPECT_TRUE(f.studio.isShootSnapshotCurrent(*whole));

    f.studio.beginChoosingShots();
    EXPECT_FALSE(f.studio.isShootSnapshotCurrent(*whole));  // the marks now matter
    EXPECT_FALSE(f.studio.shootSnapshot(true));             // only the reference is marked
    // A plain click, with both modifiers false, adds the second shot to the marked reference. Two
    // marked shots are enough for a snapshot of the chosen ones.
    f.studio.clickShot(f.studio.album().items[1].url, false, false);
    auto chosen = f.studio.shootSnapshot(true);
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(f.studio.isShootSnapshotCurrent(*chosen));
    f.studio.setShotFlag(ShotFlag::pick, f.studio.album().items[1].url);  // any edit
    EXPECT_FALSE(f.studio.isShootSnapshotCurrent(*chosen));
}

TEST(ShootSnapshot, NotWhileShotsArePreparing) {
    Shown f;
    Session s = f.studio.album();
    // The shot that waits is the second one, not the current one: a single unprepared shot
    // anywhere holds up the snapshot of the whole shoot.
    s.items.update(1, [](Frame& shot) { shot.needsBalance = true; });
    f.studio.replaceSession(s);
    EXPECT_TRUE(f.studio.isPreparing());
    EXPECT_FALSE(f.studio.shootSnapshot(false));
    f.studio.setFailures({{s.items[1].url, "This photo could not be opened."}});
    EXPECT_FALSE(f.studio.isPreparing());  // a failed item no longer counts
}

}  // namespace
}  // namespace kelmo
