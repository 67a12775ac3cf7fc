/*
 * Drives the autosave with a clock that is moved by hand, so delays are measured exactly and
 * nothing sleeps. A schedule call receives the main executor, the edited project, a callback that
 * tells which project is open at the deadline, and a callback that stands in for the write.
 * Advancing the clock runs whatever falls due, and the tests then look at which writes ran and
 * when. The executor is declared before the autosave throughout, so it outlives the object that
 * scheduled work on it.
 */
#include "projects/ProjectAutosave.h"

#include "platform/dispatch/ManualMainExecutor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelmo {
namespace {

ProjectFileRef savedProject() {
    auto file = ProjectFile::make();
    file->url = Url::fromFilePath("/projects/Shoot.kelmo");
    return file;
}

// A run of edits on a saved project, each arming the autosave at its time (seconds
// from the start), then the clock left running: the times the write fires.
std::vector<double> saveTimes(const std::vector<double>& edits) {
    ManualMainExecutor main;
    const auto start = main.clock().now();
    const ProjectFileRef file = savedProject();
    ProjectAutosave autosave;
    std::vector<double> saves;
    for (double edit : edits) {
        // Edit times count from the start, so each step advances by the difference to the present
        // time. A write that falls due on the way runs inside this call, before the next edit is
        // scheduled: with edits at 0 and 0.7 the write at 0.65 is already recorded.
        main.advance(start + seconds(edit) - main.clock().now());
        autosave.schedule(main, file, [&] { return file; }, [&] { saves.push_back(toSeconds(main.clock().now() - start)); });
    }
    main.advance(seconds(10));
    EXPECT_FALSE(autosave.isPending());
    EXPECT_FALSE(autosave.firstEdit());
    return saves;
}

TEST(ProjectAutosave, Writes065SecondsAfterTheLastEditAndNeverLaterThan4SecondsAfterTheFirst) {
    struct Case {
        std::string name;
        std::vector<double> edits;
        std::vector<double> saves;
    };
    // A run writes at the earlier of last edit + 0.65 and first edit + 4. With edits up to 3.6 the
    // quiet delay would end at 4.25, so the write comes at 4.0. The edits at 4.2 and 4.8 then form
    // a new run, which ends at 4.8 + 0.65 = 5.45.
    const std::vector<Case> cases = {
        {"one edit", {0}, {0.65}},
        {"a pause shorter than the quiet delay re-arms it", {0, 0.6}, {1.25}},
        {"a pause longer than it writes in between", {0, 0.7}, {0.65, 1.35}},
        {"an edit late in the run waits only for the longest wait", {0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.6}, {4.0}},
        {"after the write a new run begins", {0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.6, 4.2, 4.8}, {4.0, 5.45}},
        {"an edit just before the longest wait", {0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.6, 3.99}, {4.0}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = saveTimes(c.edits);
        ASSERT_EQ(got.size(), c.saves.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.saves[i], 1e-6) << c.name << ", write " << i;
    }
}

TEST(ProjectAutosave, OnlyASavedProjectThatIsStillOpenIsWritten) {
    struct Case {
        std::string name;
        void (*change)(ProjectFile&);
        bool arms;
    };
    const std::vector<Case> cases = {
        {"saved", [](ProjectFile&) {}, true},
        {"untitled", [](ProjectFile& f) { f.url.reset(); }, false},
        {"waiting to resume", [](ProjectFile& f) { f.needsResume = true; }, false},
        {"paused after a failed write", [](ProjectFile& f) { f.saveFailure = "The disk is full."; }, false},
    };
    for (const Case& c : cases) {
        ManualMainExecutor main;
        ProjectFileRef file = savedProject();
        c.change(*file);
        ProjectAutosave autosave;
        int writes = 0;
        autosave.schedule(main, file, [&] { return file; }, [&] { ++writes; });
        EXPECT_EQ(autosave.isPending(), c.arms) << c.name;
        EXPECT_EQ(bool(autosave.firstEdit()), c.arms) << c.name;
        main.advance(seconds(5));
        EXPECT_EQ(writes, c.arms ? 1 : 0) << c.name;
    }

    // Another project opened meanwhile, or the project closed and released: no write.
    ManualMainExecutor main;
    ProjectAutosave autosave;
    int writes = 0;
    ProjectFileRef file = savedProject();
    ProjectFileRef open = file;
    autosave.schedule(main, file, [&] { return open; }, [&] { ++writes; });
    // The callback captures this variable by reference, so at the deadline it returns the new
    // project, not the one the autosave was armed for.
    open = savedProject();
    main.advance(seconds(5));
    EXPECT_EQ(writes, 0);

    autosave.schedule(main, file, [&] { return open; }, [&] { ++writes; });
    file.reset();
    open.reset();
    main.advance(seconds(5));
    EXPECT_EQ(writes, 0);
}

TEST(ProjectAutosave, CancelDropsTheWriteAndEndsTheRun) {
    ManualMainExecutor main;
    const auto start = main.clock().now();
    const ProjectFileRef file = savedProject();
    ProjectAutosave autosave;
    std::vector<double> saves;
    const auto edit = [&] {
        autosave.schedule(main, file, [&] { return file; }, [&] { saves.push_back(toSeconds(main.clock().now() - start)); });
    };
    edit();
    main.advance(seconds(0.5));
    autosave.cancel();
    EXPECT_FALSE(autosave.isPending());
    EXPECT_FALSE(autosave.firstEdit());
    main.advance(seconds(3));  // now 3.5 s
    EXPECT_TRUE(saves.empty());
    // The run starts again at the next edit: a longest wait from 3.5 s, not from 0.
    for (int i = 0; i < 6; ++i) {
        edit();
        main.advance(seconds(0.6));
    }
    main.advance(seconds(1));
    ASSERT_EQ(saves.size(), 1u);
    // The six edits fall at 3.5, 4.1 and so on up to 6.5 s, so the quiet delay ends at 7.15,
    // before the longest wait at 3.5 + 4 = 7.5. A run still counted from 0 would have added an
    // earlier write.
    EXPECT_NEAR(saves[0], 3.5 + 3.0 + 0.65, 1e-6);
}

}  // namespace
}  // namespace kelmo
