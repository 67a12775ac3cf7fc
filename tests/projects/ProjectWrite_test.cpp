/*
 * Runs project writes against a real file in a scratch folder and checks when they replace it,
 * when they refuse, and when the completion arrives. Each test starts from a file saved with one
 * shot and a document in memory that has since gained a second, so two items read back from disk
 * prove that the write took place. The fixture's run() puts the write on a worker thread and pumps
 * a manual main executor until the completion has run. The last test performs the write inline
 * instead, to look at the queueing alone.
 */
#include "projects/ProjectWrite.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/ProjectFixtures.h"
#include "projects/ProjectMessages.h"
#include "records/JsonCoding.h"

namespace kelmo {
namespace {

using test::readText;
using test::shotAt;

struct WriteFixture {
    test::ProjectFolder folder;
    Url url = folder.url("Trip.kelmo");
    Session document;
    ProjectRevision saved;

    WriteFixture() {
        document.items = {shotAt("/shoot/IMG_1.jpg")};
        writeSavedShoot(savedShootVersion(document), url, true, std::nullopt);
        // Read back from the file just saved, so it matches the disk until a test touches, removes
        // or rewrites the file.
        saved = readProjectRevision(url);
        document.items.push_back(shotAt("/shoot/IMG_2.jpg"));
    }

    // Runs one write on another thread, as the autosave does, and returns its outcome
    // once the completion has run on the main thread.
    ProjectWrite::Outcome run(const Date& modified, const std::optional<ProjectRevision>& expected) {
        ManualMainExecutor main;
        auto write = std::make_shared<ProjectWrite>(url, document);
        // Entered before the worker starts, so the write already counts as running when the
        // completion is registered. Nothing here leaves it again: performProjectWrite has to, or
        // the isEmpty check at the end fails.
        write->finished.enter();
        int completions = 0;
        std::thread worker([&] { performProjectWrite(*write, url, modified, expected, write->snapshot); });
        ProjectWrite::notifyCompletion(write, main, [&] {
            EXPECT_TRUE(main.isMainThread());
            ++completions;
        });
        EXPECT_TRUE(main.runUntil([&] { return completions > 0; }));
        worker.join();
        // One more turn after the worker has ended: a completion queued twice would run here and
        // raise the count to 2.
        main.runPending();
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(write->finished.isEmpty());
        return *write->result();
    }
};

TEST(ProjectWrite, WritesTheSnapshotAndReportsTheNewIdentity) {
    WriteFixture f;
    const auto outcome = f.run(f.saved.modified, f.saved);
    ASSERT_TRUE(outcome.succeeded()) << outcome.description();
    EXPECT_EQ(*outcome.revision, readProjectRevision(f.url));
    EXPECT_EQ(readSavedShoot(f.url, {}).shoot.items.size(), 2u);
    // Without a remembered identity the modification date alone decides.
    f.document.items.erase(f.document.items.end() - 1);
    EXPECT_TRUE(f.run(outcome.revision->modified, std::nullopt).succeeded());
    EXPECT_EQ(readSavedShoot(f.url, {}).shoot.items.size(), 1u);
}

TEST(ProjectWrite, AChangeFromOutsideStopsTheWriteAndLeavesTheFile) {
    WriteFixture f;
    test::touch(f.folder.path("Trip.kelmo"), 1'600'000'000);
    const std::string theirs = readText(f.folder.path("Trip.kelmo"));
    struct Case {
        const char* what;
        Date modified;
        std::optional<ProjectRevision> expected;
    };
    const ProjectRevision now = readProjectRevision(f.url);
    // Each case makes one check fail by itself. The first passes an old date and no identity, the
    // second the current date with an old identity, so neither check can hide that the other is
    // broken.
    const Case cases[] = {
        {"the studio's date is older", f.saved.modified, std::nullopt},
        {"the identity is older", now.modified, f.saved},
    };
    for (const auto& c : cases) {
        const auto outcome = f.run(c.modified, c.expected);
        EXPECT_FALSE(outcome.succeeded()) << c.what;
        EXPECT_EQ(outcome.description(), messages::kChangedOutside) << c.what;
        EXPECT_EQ(readText(f.folder.path("Trip.kelmo")), theirs) << c.what;
    }
}

TEST(ProjectWrite, AFileThatIsGoneIsReported) {
    WriteFixture f;
    std::filesystem::remove(f.folder.path("Trip.kelmo"));
    const auto outcome = f.run(f.saved.modified, f.saved);
    EXPECT_EQ(outcome.description(), messages::kProjectMoved);
    // The refused write must not create the project anew at its old place.
    EXPECT_FALSE(std::filesystem::exists(f.folder.path("Trip.kelmo")));
}

TEST(ProjectWrite, TheCompletionOfAnEndedWriteRunsOnTheNextTurn) {
    WriteFixture f;
    ManualMainExecutor main;
    auto write = std::make_shared<ProjectWrite>(f.url, f.document);
    write->finished.enter();
    EXPECT_FALSE(write->result());
    // Called on this thread, so the write is already over when the completion is registered below.
    performProjectWrite(*write, f.url, f.saved.modified, f.saved, write->snapshot);
    bool ran = false;
    ProjectWrite::notifyCompletion(write, main, [&] { ran = true; });
    EXPECT_FALSE(ran);  // never inline: always on the main thread's queue
    main.runPending();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(write->result()->succeeded());
}

}  // namespace
}  // namespace kelmo
