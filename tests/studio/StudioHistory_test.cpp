#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "projects/ProjectFixtures.h"
#include "projects/ProjectMessages.h"
#include "studio/ProjectStudio.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

Grade exposed(Grade grade, double exposure) {
    grade.exposure = exposure;
    return grade;
}

TEST(StudioHistory, EditsShareAStepOnlyWithTheSameKeyInQuickSuccession) {
    struct Case {
        std::string name;
        int edits;
        double gap;  // seconds between edits
        std::vector<std::optional<std::string>> keys;  // taken in turn
        int steps;
    };
    const std::vector<Case> cases = {
        {"a 3 s drag, a change every 50 ms", 60, 0.05, {"exposure"}, 1},
        {"the same key 0.5 s apart", 2, 0.5, {"exposure"}, 2},
        {"other keys 0.1 s apart", 2, 0.1, {"exposure", "warmth"}, 2},
        {"no key", 2, 0.1, {std::nullopt}, 2},
    };
    for (const Case& c : cases) {
        test::ProjectStudio f;
        f.install(f.setOf({"A.jpg", "B.jpg"}));
        const std::size_t before = f.studio->undoStack().size();  // the install's own step
        for (int i = 0; i < c.edits; ++i) {
            f.main.advance(seconds(c.gap));
            f.studio->applyGrade(exposed(f.studio->currentFrame()->grade, 0.01 * (i + 1)), c.keys[i % c.keys.size()]);
        }
        EXPECT_EQ(int(f.studio->undoStack().size() - before), c.steps) << c.name;
        // Undoing that many steps, and no more, brings back the grade before the edits.
        for (int i = 0; i < c.steps; ++i) f.studio->stepHistory(false);
        EXPECT_EQ(f.studio->currentFrame()->grade.exposure, 0) << c.name;
        EXPECT_EQ(f.studio->undoStack().size(), before) << c.name;
        EXPECT_EQ(int(f.studio->redoStack().size()), c.steps) << c.name;
    }
}

TEST(StudioHistory, LUTsLinkedAfterTheRestoredStateStayLinked) {
    test::ProjectStudio f;
    Session s = f.setOf({"A.jpg"});
    s.luts.emplace("Night", f.file("luts/night.cube", kCube));
    f.install(s);
    f.studio->applyGrade(exposed(f.studio->currentFrame()->grade, 0.5));
    // A later import links another LUT, and relinks nothing.
    Session linked = f.studio->album();
    linked.luts.emplace("Teal", f.file("luts/teal.cube", kCube));
    f.studio->replaceSession(linked);
    f.studio->stepHistory(false);
    EXPECT_EQ(f.studio->currentFrame()->grade.exposure, 0);
    EXPECT_EQ(f.studio->album().luts, linked.luts);
}

// An untitled set A whose linked LUT did not load, then the project B.kelmo opened over it.
struct TwoProjects : test::ProjectStudio {
    Url b, teal;
    ProjectFileRef fileA;

    TwoProjects() {
        Session s = setOf({"A1.jpg", "A2.jpg"});
        teal = file("luts/teal.cube", "not a cube yet");
        s.luts.emplace("Teal", teal);
        test::editShot(s, 0, [](Frame& shot) { shot.grade.look = "Teal"; });
        install(s);
        EXPECT_TRUE(studio->isMissingLUT(studio->album().items[0]));
        fileA = studio->project();
        b = project("B.kelmo", setOf({"B1.jpg"}));
        open(b);
        EXPECT_EQ(studio->project()->url, b);
        // B keeps A's link to the LUT file, which fails to load again.
        EXPECT_TRUE(main.runUntil([&] { return !studio->importingLooks(); }));
    }
    void editB() {
        Session edited = studio->album();
        edited.items.update(0, [](Frame& shot) { shot.flag = ShotFlag::pick; });
        studio->replaceSession(edited);  // as a first balance does: an unsaved change without an undo step
        studio->scheduleSaves();
    }
};

TEST(StudioHistory, UndoAfterAnOpenWritesTheProjectLeftAndSwitchesBack) {
    TwoProjects f;
    test::writeText(f.teal.path(), kCube);
    f.editB();
    f.studio->view().setComparing(true);
    f.studio->setHomeRequested(true);
    f.studio->stepHistory(false);
    ASSERT_EQ(f.studio->project(), f.fileA);
    EXPECT_EQ(f.studio->album().items.size(), 2u);
    EXPECT_EQ(readSavedShoot(f.b, {}).shoot.items[0].flag, ShotFlag::pick);  // B was written before it was left
    EXPECT_FALSE(f.studio->view().comparing());                             // the view state starts over
    EXPECT_FALSE(f.studio->homeRequested());
    EXPECT_FALSE(f.studio->project()->needsResume);
    // A's LUT, missing from the library, is loaded again (its file is a cube by now).
    ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->importingLooks(); }));
    EXPECT_EQ(f.studio->libraryOrigins().at("Teal"), f.teal);
    EXPECT_FALSE(f.studio->isMissingLUT(f.studio->album().items[0]));
    // Redo goes to B again, as written.
    f.studio->stepHistory(true);
    EXPECT_EQ(f.studio->project()->url, f.b);
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
}

TEST(StudioHistory, UndoDoesNotLeaveAPausedProjectWithUnsavedEdits) {
    TwoProjects f;
    test::touch(f.b.path(), 1'000'000'000);  // another program saved B meanwhile
    f.editB();
    const Session edited = f.studio->album();
    f.studio->stepHistory(false);  // the flush tries to write B, and that pauses it
    EXPECT_EQ(f.studio->issue(), "Save a copy of this project before switching away.");
    EXPECT_EQ(f.studio->project()->url, f.b);
    EXPECT_EQ(f.studio->project()->saveFailure, std::string(messages::kChangedOutside));
    EXPECT_EQ(f.studio->album(), edited);
    EXPECT_EQ(f.studio->redoStack().size(), 0u);
    // Once saved as a copy, the step is allowed.
    f.dialogs.answerSave(Url::fromFilePath((f.root / "B copy.kelmo").string()));
    ASSERT_TRUE(f.studio->saveProject());
    f.studio->setIssue(std::nullopt);
    f.studio->stepHistory(false);
    EXPECT_EQ(f.studio->project(), f.fileA);
    EXPECT_FALSE(f.studio->issue());
}

}  // namespace
}  // namespace kelmo
