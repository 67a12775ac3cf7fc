// Regaining access when a project opens: stored grants first, relinking with the
// user's help, one panel for unreadable linked LUTs, and grants kept only when the
// whole step succeeds.
#include "projects/RelinkOriginals.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/RelinkFixtures.h"

#include <gtest/gtest.h>

#include <future>

namespace kelmo {
namespace {

using test::problemOf;
namespace fs = std::filesystem;

// Connects relinkOriginals to a scratch root, a real grant store inside that root and scripted
// dialogs. A test writes files, names unreadable paths in denied, queues answers in script and
// lutAnswer, then calls run() or sentence() and checks what was asked and how many grants remain.
// The answers start out empty, and an empty answer cancels, so an unexpected folder question or
// LUT panel ends the run with Cancelled instead of passing unnoticed.
class RelinkOriginalsTest : public ::testing::Test, protected test::RelinkRoot {
protected:
    ManualMainExecutor main;
    // Can use root because the RelinkRoot base is constructed before the members of this class.
    FileAccess store{root / "grants"};
    test::ScriptedRelink script;
    std::vector<OpenPanel> panels;
    // What the LUT panel answers; the paths it makes readable when it is confirmed.
    std::optional<std::vector<Url>> lutAnswer;
    std::set<std::string> grantedByPanel;

    RelinkEnvironment environment() {
        RelinkEnvironment e;
        e.main = &main;
        e.access = &store;
        e.dialogs = script.dialogs();
        e.panel = [this](const OpenPanel& panel) {
            panels.push_back(panel);
            if (!lutAnswer) throw Cancelled{};
            // The readability test looks in denied at each call, so lifting a denial here takes
            // effect for the run that is still under way.
            for (const auto& path : grantedByPanel) denied.erase(path);
            return *lutAnswer;
        };
        e.readable = readable();
        return e;
    }
    // Builds a fresh environment for each run, but its closures refer to this fixture, so scripts,
    // recorded panels and grants carry over from one run to the next until a test clears them.
    Session run(const Session& document) { return relinkOriginals(document, environment()); }
    std::string sentence(const Session& document) {
        return problemOf([&] { run(document); });
    }
    // Counts the entries of the store's directory. That directory may not exist while nothing has
    // been remembered, which counts as zero, as iterating over a missing directory would throw.
    std::size_t grantCount() const {
        if (!fs::exists(store.directory())) return 0;
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(store.directory()), fs::directory_iterator()));
    }
    // Looks for a grant on exactly this path. A grant on a parent folder does not count, because
    // the name is derived from the full path.
    bool granted(const std::string& relative) const {
        return store.grant(FileAccess::fileAccessName(pathOf(relative).string())).has_value();
    }
};

TEST_F(RelinkOriginalsTest, AReadableProjectOpensWithoutAPanelOrAGrant) {
    Session document;
    document.items = {Frame{jpeg("Shoot/a.jpg")}};
    document.luts = {{"Look", text("LUTs/look.cube")}};
    EXPECT_EQ(run(document), document);
    EXPECT_TRUE(panels.empty() && script.asked.empty());
    EXPECT_EQ(grantCount(), 0u);
}

TEST_F(RelinkOriginalsTest, StoredGrantsAreRestoredBeforeAnythingIsTested) {
    const Url shoot = folder("Shoot");
    const Url a = jpeg("Shoot/a.jpg");
    store.rememberFileAccess({shoot}, false);
    Session document;
    document.items = {Frame{a}};
    // The restored grant is what makes the file readable again, as a mounted drive would.
    RelinkEnvironment e = environment();
    // The photo reads as readable only while the grant on its folder is started. If the paths were
    // tested before the grants were restored, a.jpg would need relinking, and the empty script
    // would cancel the run.
    e.readable = [this, a](const std::string& path) {
        if (path == a.path()) return store.startedFileAccess().contains(FileAccess::fileAccessName(pathOf("Shoot").string()));
        return isReadableFile(path);
    };
    EXPECT_EQ(relinkOriginals(document, e), document);
    EXPECT_TRUE(script.asked.empty() && panels.empty());
}

TEST_F(RelinkOriginalsTest, UnreadableLinkedLUTsAreAskedForInOnePanelAndTheFoldersRemembered) {
    const Url lutFolder = folder("LUTs");
    const Url one = text("LUTs/one.cube"), two = text("LUTs/two.cube");
    jpeg("New/a.jpg");
    Session document;
    // Old/a.jpg is never written, so it has to be relinked, while both LUTs exist but are denied.
    // One run therefore has to go through both the folder question and the LUT panel.
    document.items = {Frame{url("Old/a.jpg")}};
    document.luts = {{"One", one}, {"Two", two}};
    denied = {one.path(), two.path()};
    grantedByPanel = denied;
    // A single folder answers for both LUTs, which is why one grant for LUTs is expected later and
    // not one for each file.
    lutAnswer = std::vector<Url>{lutFolder};
    script.folders = {folder("New")};
    const Session result = run(document);
    EXPECT_EQ(result.items[0].url.path(), pathOf("New/a.jpg").string());
    EXPECT_EQ(result.luts, document.luts);  // never relinked
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].title, "Allow Access to Linked LUTs");
    EXPECT_EQ(panels[0].message,
              "Choose the original LUTs or their folders in their saved locations. If they moved, restore them first.");
    EXPECT_EQ(panels[0].prompt, "Allow Access");
    EXPECT_TRUE(panels[0].files && panels[0].folders && panels[0].multiple);
    EXPECT_EQ(panels[0].extensions, (std::vector<std::string>{"cube"}));
    // The relinked folder and the LUT folder, both read-only.
    EXPECT_EQ(grantCount(), 2u);
    ASSERT_TRUE(granted("New") && granted("LUTs"));
    EXPECT_FALSE(store.grant(FileAccess::fileAccessName(pathOf("LUTs").string()))->writable);
    EXPECT_FALSE(store.grant(FileAccess::fileAccessName(pathOf("New").string()))->writable);
}

TEST_F(RelinkOriginalsTest, APartialOrCancelledLUTChoiceFailsAndRemembersNothing) {
    const Url one = text("LUTs/one.cube"), two = text("Elsewhere/two.cube");
    jpeg("New/a.jpg");
    Session document;
    document.items = {Frame{url("Old/a.jpg")}};
    document.luts = {{"One", one}, {"Two", two}};

    denied = {one.path(), two.path()};
    grantedByPanel = {one.path()};  // the chosen folder holds only one of them
    lutAnswer = std::vector<Url>{folder("LUTs")};
    script.folders = {folder("New")};
    EXPECT_EQ(sentence(document), kLinkedLUTsUnreadable);
    EXPECT_EQ(panels.size(), 1u);
    // The photo was relinked before the LUT panel came up, yet its folder New is not remembered
    // either: the grants are kept together or not at all.
    EXPECT_EQ(grantCount(), 0u);

    // Both paths are denied again, because confirming the panel in the first half removed
    // one.path() from the set.
    denied = {one.path(), two.path()};
    lutAnswer.reset();
    panels.clear();
    script = {};
    script.folders = {folder("New")};
    EXPECT_EQ(sentence(document), "(cancelled)");
    // A cancelled folder question would give the same sentence, so the one recorded panel shows
    // that the relink went through and the cancel came from the LUT choice.
    EXPECT_EQ(panels.size(), 1u);
    EXPECT_EQ(grantCount(), 0u);
}

TEST_F(RelinkOriginalsTest, AFailedOrCancelledRelinkAsksNothingMoreAndRemembersNothing) {
    Session document;
    document.items = {Frame{url("Old/a.jpg")}};
    // This LUT does not exist either, so the empty panel list below means that the run stopped at
    // the relink, not that there was nothing to ask about.
    document.luts = {{"One", url("LUTs/gone.cube")}};
    folder("New");
    script.folders = {folder("New")};  // a folder without the file: the report is cancelled
    EXPECT_EQ(sentence(document), "(cancelled)");
    EXPECT_TRUE(panels.empty());
    EXPECT_EQ(grantCount(), 0u);
}

TEST_F(RelinkOriginalsTest, AnUnreadableTimelineSoundIsNoQuestionHere) {
    Session document;
    document.items = {Frame{jpeg("Shoot/a.jpg")}};
    document.audioMix = TimelineMix{};
    TimelineSound sound;
    // Never written to disk. The document must come back unchanged, still pointing at the missing
    // sound, and with empty scripts a question about it would throw Cancelled out of run().
    sound.source = url("Music/gone.m4a");
    sound.end = 3;
    document.audioMix->sounds.push_back(sound);
    EXPECT_EQ(run(document), document);
    EXPECT_TRUE(panels.empty() && script.asked.empty());
}

TEST_F(RelinkOriginalsTest, AfterARelinkTheNextOpeningFindsTheOriginalsWithoutAQuestion) {
    Session document;
    for (int i = 0; i < 3; ++i) document.items.push_back(Frame{jpeg("Shoot/" + std::to_string(i) + ".jpg", i)});
    fs::create_directories(pathOf("Disk"));
    // Moves the folder and keeps the file names, so the one folder answer below can serve all
    // three photos.
    fs::rename(pathOf("Shoot"), pathOf("Disk/Shoot"));
    script.folders = {folder("Disk/Shoot")};
    const Session relinked = run(document);
    ASSERT_TRUE(granted("Disk/Shoot"));

    // The next run: the relinked document is readable, and its grants restore silently.
    store.stopAllFileAccess();
    script = {};
    RelinkEnvironment e = environment();
    // Access was stopped above, so the first photo becomes readable only if this run starts the
    // stored grant again. The other two photos are judged by the disk alone.
    e.readable = [this, &relinked](const std::string& path) {
        if (path == relinked.items[0].url.path())
            return store.startedFileAccess().contains(FileAccess::fileAccessName(pathOf("Disk/Shoot").string()));
        return isReadableFile(path);
    };
    EXPECT_EQ(relinkOriginals(relinked, e), relinked);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(RelinkOriginalsTest, FromAWorkerTheGrantsAndPanelsAreHandledOnTheMainThread) {
    const Url one = text("LUTs/one.cube");
    Session document;
    document.items = {Frame{jpeg("Shoot/a.jpg")}};
    document.luts = {{"One", one}};
    denied = {one.path()};
    grantedByPanel = denied;
    lutAnswer = std::vector<Url>{folder("LUTs")};
    RelinkEnvironment e = environment();
    std::vector<bool> onMain;
    // The previous panel is copied into the closure because e.panel itself is being replaced.
    // Calling e.panel from inside would make the closure call itself without end.
    e.panel = [&, inner = e.panel](const OpenPanel& panel) {
        onMain.push_back(main.isMainThread());
        return inner(panel);
    };
    auto answer = std::async(std::launch::async, [&] { return relinkOriginals(document, e); });
    // The worker needs this thread to show the panel, so waiting on the future alone would leave
    // both stuck. Each round waits up to a millisecond and then runs what is queued; the limit of
    // 10,000 rounds keeps a hang to roughly ten seconds.
    for (int i = 0; i < 10'000 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; ++i)
        main.runPending();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(answer.get(), document);
    // Exactly one entry: the panel was shown once, and on the main thread.
    EXPECT_EQ(onMain, (std::vector<bool>{true}));
    EXPECT_TRUE(granted("LUTs"));
}

}  // namespace
}  // namespace kelmo
