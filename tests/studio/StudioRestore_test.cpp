/*
 * Runs a Studio through several launches over one in-memory defaults store and checks what
 * survives from run to run. Restarting owns the store and the executors; its start() throws away
 * the old studio, builds a new one and restores from whatever the store then holds. Tests
 * therefore seed the store before start(), or fill it through a first run, quit with
 * flushOnTerminate() and start again. Time moves when a test advances the main executor, and
 * background stores can be held back, so the moment of a write is under the test's control.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/JsonCoding.h"

#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/Recovery.h"
#include "studio/GatedExecutor.h"
#include "studio/Studio.h"

namespace kelmo {
namespace {

// Runs of the program one after another over the same user defaults.
struct Restarting {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    test::GatedExecutor background;
    std::unique_ptr<Studio> studio;

    // The studio goes first, while the executors and defaults it was given pointers to still
    // exist.
    ~Restarting() { studio.reset(); }
    void start(std::string resources = KELMO_RESOURCES) {
        // Without this reset the assignment below would build the new studio before destroying the
        // old one, and two of them would share the defaults for a moment.
        studio.reset();
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.resources = std::move(resources);
        // Each load fails, so what is restored here has to come from the stored record and not
        // from a decoded picture.
        environment.loader = [](const Frame&, double, double) -> Source { throw Problem("not decoded in this test"); };
        environment.background = &background;
        studio = std::make_unique<Studio>(environment);
        // Restoring is a step of its own after construction. Whatever a test wants read back must
        // be in the defaults by now.
        studio->restoreWorkingSet();
    }
    // An untitled set of that many photos, as an import leaves it.
    void openSet(std::size_t count) {
        // The count must be at least 1, because the selection below takes front() of the list.
        Session s;
        for (std::size_t i = 0; i < count; ++i) s.items.push_back(Frame{Url::fromFilePath("/s/" + std::to_string(i) + ".jpg")});
        s.selected = s.items.front().url;
        studio->recordUndo();
        studio->replaceSession(std::move(s));
        studio->setHomeRequested(false);
        // This starts timers and stores nothing yet: a record appears after main is advanced or
        // the studio is flushed.
        studio->scheduleSaves();
    }
    // Decodes the stored bytes afresh on each call, so it shows what the next run would read and
    // not what the studio holds in memory. Nullopt means that nothing is stored under the key.
    std::optional<Recovery> record() {
        auto stored = defaults.data(Studio::kStoreKey);
        if (!stored) return std::nullopt;
        return decodeJson<Recovery>(*stored);
    }
};

TEST(StudioRestore, TheWinterLookComesFromTheResources) {
    Restarting r;
    r.start();
    EXPECT_TRUE(r.studio->library().contains("Winter"));
    EXPECT_EQ(r.studio->libraryRevision(), 1u);
    EXPECT_TRUE(r.studio->homeRequested());

    // A second fixture has its own empty defaults, so nothing from the first run can hide the
    // missing resources.
    Restarting missing;
    missing.start("/nonexistent-kelmo-resources");
    EXPECT_EQ(missing.studio->issue(), "The bundled Winter look could not be found.");
    EXPECT_FALSE(missing.studio->library().contains("Winter"));
}

TEST(StudioRestore, TheLastWorkingSetComesBackWaitingToBeContinued) {
    Recovery record;
    record.session.items = {Frame{Url::fromFilePath("/s/a.jpg")}, Frame{Url::fromFilePath("/s/b.jpg")}};
    // The second shot is selected so that a restore which fell back to the first one would be
    // noticed. The grade applied further down also lands on items[1] because of this.
    record.session.selected = record.session.items[1].url;
    record.projectURL = Url::fromFilePath("/p/Trip.kelmo");
    record.hasEdits = false;
    Restarting r;
    r.defaults.setData(Studio::kStoreKey, encodeJson(record));
    r.defaults.setData(Studio::kRecentKey, R"(["/p/Trip.kelmo","/p/Older.kelmo"])");
    r.start();
    EXPECT_EQ(r.studio->album(), record.session);
    EXPECT_TRUE(r.studio->project()->needsResume);
    EXPECT_EQ(r.studio->project()->url, record.projectURL);
    EXPECT_FALSE(r.studio->hasUnsavedChanges());  // saved items came with hasEdits false
    EXPECT_TRUE(r.studio->undoStack().empty());
    ASSERT_EQ(r.studio->recentProjects().size(), 2u);
    EXPECT_EQ(r.studio->recentProjects()[1], Url::fromFilePath("/p/Older.kelmo"));

    // Until it is continued, edits leave the record as it was.
    const auto before = r.defaults.data(Studio::kStoreKey);
    Grade g = r.studio->album().items[1].grade;
    g.exposure = 0.5;
    r.studio->applyGrade(g, "exposure");
    // The edit must really have reached the album in memory; otherwise an unchanged record would
    // prove nothing.
    ASSERT_EQ(r.studio->album().items[1].grade.exposure, 0.5);
    r.main.advance(seconds(5));  // past the working set's and the autosave's delays
    // Asks for a store directly as well, so both routes, the timers and the explicit call, are
    // shown to leave the record alone.
    r.studio->persistWorkingSet(false, false);
    EXPECT_EQ(r.defaults.data(Studio::kStoreKey), before);
    r.studio->resumeProject();
    EXPECT_FALSE(r.studio->homeRequested());
    EXPECT_FALSE(r.studio->project()->needsResume);
}

TEST(StudioRestore, AnUnreadableRecordIsKeptUnderANewKeyAndTheSetStartsEmpty) {
    Recovery valid;
    valid.session.items = {Frame{Url::fromFilePath("/s/a.jpg")}};
    const std::string whole = encodeJson(valid);
    // The first case passes its length of 10 because it ends in two zero bytes; built from the
    // bare literal, the string would stop after 8. The last two cases are valid JSON of the wrong
    // shape, so parsing alone does not reject them.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"of another shape", R"({"items": 3})"},
        {"missing a key", R"({"items": [], "selected": null})"},
    };
    for (const auto& [name, bytes] : cases) {
        Restarting r;
        r.defaults.setData(Studio::kStoreKey, bytes);
        r.start();
        EXPECT_EQ(r.studio->issue(),
                  "Kelmo could not read the previous set. A recovery copy was kept in Kelmo’s settings.")
            << name;
        EXPECT_TRUE(r.studio->album().items.empty()) << name;
        EXPECT_FALSE(r.studio->project()->needsResume) << name;
        EXPECT_EQ(r.defaults.data(Studio::kStoreKey), bytes) << name;  // left as it was
        const std::string prefix = std::string(Studio::kStoreKey) + ".unreadable.";
        std::vector<std::string> copies;
        // The key ends in an identifier the test cannot know beforehand, so the copy is found by
        // its prefix. Exactly one is expected per failed restore.
        for (const auto& key : r.defaults.keys())
            if (key.starts_with(prefix)) copies.push_back(key);
        ASSERT_EQ(copies.size(), 1u) << name;
        const std::string uuid = copies[0].substr(prefix.size());
        EXPECT_TRUE(Uuid::parse(uuid)) << uuid;
        // Parsing and printing again gives the standard spelling, so comparing the texts also
        // catches a difference in letter case that parsing alone would accept.
        EXPECT_EQ(uuid, Uuid::parse(uuid)->string()) << "upper case, in its standard form";
        EXPECT_EQ(r.defaults.data(copies[0]), bytes) << name;
    }
}

TEST(StudioRestore, RecentProjectsKeepEightNewestFirstWithoutDuplicates) {
    // `opened` is in the order of opening, oldest first, while `recent` is the expected list with
    // the newest first.
    struct Case {
        std::string name;
        std::vector<std::string> opened;
        std::vector<std::string> recent;
    };
    // In the last case the ninth project pushes out 1 and leaves 9 8 7 6 5 4 3 2. Opening 5 again
    // moves it to the front without a second entry, which gives 5 9 8 7 6 4 3 2, still eight.
    const std::vector<Case> cases = {
        {"A, B, A", {"A", "B", "A"}, {"A", "B"}},
        {"nine projects", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"9", "8", "7", "6", "5", "4", "3", "2"}},
        {"an older one again", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "5"}, {"5", "9", "8", "7", "6", "4", "3", "2"}},
    };
    for (const Case& c : cases) {
        Restarting r;
        r.start();
        for (const auto& name : c.opened) r.studio->rememberRecentProject(Url::fromFilePath("/p/" + name + ".kelmo"));
        std::vector<Url> expected;
        nlohmann::json paths = nlohmann::json::array();
        for (const auto& name : c.recent) {
            expected.push_back(Url::fromFilePath("/p/" + name + ".kelmo"));
            paths.push_back("/p/" + name + ".kelmo");
        }
        EXPECT_EQ(r.studio->recentProjects(), expected) << c.name;
        // The list is in the defaults straight after the calls, with no timer or flush between. It
        // is compared as parsed JSON, so spacing and escaping do not matter.
        EXPECT_EQ(nlohmann::json::parse(*r.defaults.data(Studio::kRecentKey)), paths) << c.name;
        r.start();  // the next run reads them back
        EXPECT_EQ(r.studio->recentProjects(), expected) << c.name;
    }
}

TEST(StudioRestore, UnreadableRecentProjectsGiveAnEmptyList) {
    // Covers text that is not JSON, an object, a bare string, numbers in place of paths, a
    // relative path and an empty path.
    for (const std::string stored : {"not json", "{\"a\": 1}", "\"/p/A.kelmo\"", "[1, 2]", "[\"relative/A.kelmo\"]", "[\"\"]"}) {
        Restarting r;
        r.defaults.setData(Studio::kRecentKey, stored);
        r.start();
        EXPECT_TRUE(r.studio->recentProjects().empty()) << stored;
        // Unlike an unreadable working set, a bad recent list is dropped without telling the user.
        EXPECT_FALSE(r.studio->issue()) << stored;
    }
}

TEST(StudioRestore, AnUntitledSetComesBackBehindTheWelcomeScreenAndWaitsToBeContinued) {
    Restarting r;
    r.start();
    r.openSet(10);
    r.studio->flushOnTerminate();  // quit
    ASSERT_TRUE(r.record());
    EXPECT_EQ(r.record()->session.items.size(), 10u);

    r.start();
    EXPECT_EQ(r.studio->album().items.size(), 10u);
    EXPECT_TRUE(r.studio->homeRequested());
    EXPECT_TRUE(r.studio->project()->needsResume);
    EXPECT_FALSE(r.studio->project()->url);
    EXPECT_TRUE(r.studio->hasUnsavedChanges());  // an untitled set counts as unsaved
    // Quitting again before "Continue" leaves the record as it was.
    const std::size_t writes = r.defaults.writes();
    r.studio->flushOnTerminate();
    r.studio->returnHome();
    EXPECT_EQ(r.defaults.writes(), writes);

    r.studio->resumeProject();
    EXPECT_FALSE(r.studio->homeRequested());
    EXPECT_FALSE(r.studio->project()->needsResume);
    r.studio->flushOnTerminate();
    // Continuing lifts the block: the same flush that wrote nothing before now writes exactly
    // once.
    EXPECT_EQ(r.defaults.writes(), writes + 1);
}

TEST(StudioRestore, ARecordWithoutTheEditsFlagCountsAsChanged) {
    Recovery record;
    record.session.items = {Frame{Url::fromFilePath("/s/a.jpg")}};
    record.projectURL = Url::fromFilePath("/p/Trip.kelmo");
    for (const std::optional<bool> hasEdits : {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        record.hasEdits = hasEdits;
        Restarting r;
        r.defaults.setData(Studio::kStoreKey, encodeJson(record));
        r.start();
        // Comparing an optional with false gives true when it is empty, so the expected results
        // are true for a missing flag, true for true and false for false.
        EXPECT_EQ(r.studio->hasUnsavedChanges(), hasEdits != false) << hasEdits.has_value();
    }
}

TEST(StudioRestore, ALargeSetIsRecordedInTheBackgroundAndAtQuitAtOnce) {
    // Both counts go through the same checks and are expected to behave alike.
    for (const std::size_t count : {299u, 300u}) {
        Restarting r;
        r.start();
        r.openSet(count);
        // The gate closes before the timer fires, so that the store is caught waiting and its
        // absence can be checked.
        r.background.hold();
        r.main.advance(seconds(0.2));  // the working-set timer
        EXPECT_FALSE(r.record()) << count << ": handed to the background";
        r.background.release();
        // The wait comes after the release, because a store that is still held cannot finish.
        r.studio->waitForRecordStores();
        ASSERT_TRUE(r.record()) << count;
        EXPECT_EQ(r.record()->session.items.size(), count);

        // Quitting stores it before it returns, with the background held.
        r.studio->setShotFlag(ShotFlag::pick);
        r.background.hold();
        r.studio->flushOnTerminate();
        EXPECT_EQ(r.record()->session.items[0].flag, ShotFlag::pick) << count;
        r.background.release();
    }
}

TEST(StudioRestore, AnOlderBackgroundRecordNeverReplacesANewerOne) {
    Restarting r;
    r.start();
    r.openSet(400);
    const std::size_t writes = r.defaults.writes();
    r.background.hold();
    r.studio->persistWorkingSet(false, true);  // the 400 shots, waiting
    // The flag is what tells the two waiting records apart in the check on items[0] below.
    r.studio->setShotFlag(ShotFlag::reject);
    r.studio->persistWorkingSet(false, true);  // with the flag, waiting behind
    r.background.release();
    r.studio->waitForRecordStores();
    EXPECT_EQ(r.record()->session.items[0].flag, ShotFlag::reject);
    EXPECT_EQ(r.defaults.writes(), writes + 1);  // the older one was dropped unwritten
}

}  // namespace
}  // namespace kelmo
