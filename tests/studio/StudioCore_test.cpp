/*
 * Checks the Studio state that needs no decoded pictures: start-up settings, timed messages,
 * selection and marks, undo, flags, delayed saves and LUT lookups. StudioFixture pairs a studio
 * with a manual executor and in-memory defaults, so a test moves time itself with advance() and
 * reads stored values directly. Tests put frames or LUT links into the studio through
 * replaceSession, call its actions, and compare the album, view, message or undo stack afterwards.
 */
#include <gtest/gtest.h>

#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/Recovery.h"
#include "records/JsonCoding.h"
#include "studio/Studio.h"

namespace kelmo {
namespace {

// Only the URL is set; grade, flag and the other fields keep their defaults.
Frame shot(const std::string& name) { return Frame{Url::fromFilePath("/shoot/" + name)}; }

// The executor and the defaults come before the studio, which holds pointers to both and so has to
// be destroyed first.
struct StudioFixture {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    std::unique_ptr<Studio> studio;

    // Persistence is off unless a test asks for it. The last value is the machine's memory in
    // bytes, here below the 16 GB at which the preview budget grows.
    explicit StudioFixture(bool persist = false) {
        studio = std::make_unique<Studio>(StudioEnvironment{&main, persist, &defaults, 8'000'000'000ull});
    }
    // Leaves the selection unset, so the first item acts as the current shot until a test selects
    // another.
    void open(std::vector<std::string> names) {
        Session session;
        for (auto& name : names) session.items.push_back(shot(name));
        studio->replaceSession(session);
    }
    const Url& url(std::size_t i) const { return studio->album().items[i].url; }
};

// Only a stored "false" turns the setting off; an absent or unreadable value counts as true.
// Constructing the studio also writes the value back in clean form, so "sometimes" becomes "true".
TEST(StudioStartUp, AutomaticCameraSettingIsReadAndWrittenBackAsABoolean) {
    struct Case {
        std::optional<std::string> stored;
        bool expected;
    } cases[] = {{std::nullopt, true}, {"false", false}, {"true", true}, {"sometimes", true}};
    for (const auto& c : cases) {
        ManualMainExecutor main;
        MemoryUserDefaults defaults;
        if (c.stored) defaults.setData(Studio::kAutoCameraKey, *c.stored);
        Studio studio({&main, true, &defaults, 0});
        EXPECT_EQ(studio.autoCamera(), c.expected);
        EXPECT_EQ(defaults.data(Studio::kAutoCameraKey), c.expected ? "true" : "false");
    }
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    // With persistence off, even an explicit change must leave the defaults untouched.
    Studio quiet({&main, false, &defaults, 0});
    quiet.setAutoCamera(false);
    EXPECT_FALSE(defaults.data(Studio::kAutoCameraKey));
}

TEST(StudioStartUp, TheLookLibraryHoldsTheBuiltInConversions) {
    StudioFixture f;
    // An exact count, so adding or removing a built-in entry means updating this number.
    EXPECT_EQ(f.studio->library().size(), 484u);
    EXPECT_TRUE(f.studio->library().contains("Panasonic V-Log → SDR"));
}

// "Second" appears at 2 s and is due to clear at 5 s. The first message's timer would have fired
// at 3 s, so seeing "Second" at 4.999 s shows that the old timer no longer counts.
TEST(StudioMessages, AMessageClearsAfterThreeSecondsAndANewerOneGetsItsFullTime) {
    StudioFixture f;
    f.studio->showMessage("First");
    f.main.advance(seconds(2));
    EXPECT_EQ(f.studio->message(), "First");
    f.studio->showMessage("Second");
    f.main.advance(seconds(2.999));
    EXPECT_EQ(f.studio->message(), "Second");  // the first one's timer did not clear it
    f.main.advance(seconds(0.001));
    EXPECT_FALSE(f.studio->message());

    f.studio->showMessage("Third");
    // Passing no message clears the current one at once, without waiting for its timer.
    f.studio->showMessage(std::nullopt);
    EXPECT_FALSE(f.studio->message());
    f.main.advance(seconds(5));
    EXPECT_FALSE(f.studio->message());
}

TEST(StudioLookups, TheCurrentShotFallsBackToTheFirstItem) {
    StudioFixture f;
    EXPECT_FALSE(f.studio->currentFrame());
    f.open({"a.jpg", "b.jpg", "c.jpg"});
    EXPECT_EQ(f.studio->currentFrame()->url, f.url(0));
    Session s = f.studio->album();
    // A selection that isn't in the set falls back to index 0 rather than to no shot.
    s.selected = Url::fromFilePath("/elsewhere/x.jpg");
    f.studio->replaceSession(s);
    EXPECT_EQ(f.studio->selectedIndex(), 0u);

    // A stale position table is checked against the set.
    s.selected = f.url(2);
    f.studio->replaceSession(s);
    // The table now has a at 0, b at 1 and c at 2. Once a is erased, c sits at 1, and slot 0 holds
    // b. A lookup that trusted the table would return 2 for c, past the end, and 0 for a, which is
    // gone.
    f.studio->rebuildPositions();
    s.items.erase(s.items.begin());
    f.studio->replaceSession(s);
    EXPECT_EQ(f.studio->itemIndex(s.items[1].url), 1u);
    EXPECT_FALSE(f.studio->itemIndex(shot("a.jpg").url));
}

// Steps are clamped to the set: from index 1, +5 lands on 2, and from there -9 lands on 0.
TEST(StudioSelection, AdjacentStepsStopAtTheEndsAndReselectingDoesNothing) {
    StudioFixture f;
    f.open({"a.jpg", "b.jpg", "c.jpg"});
    f.studio->selectAdjacentShot(+1);
    EXPECT_EQ(f.studio->album().selected, f.url(1));
    f.studio->selectAdjacentShot(+5);
    EXPECT_EQ(f.studio->album().selected, f.url(2));
    // readID stands for a new read of the shot, so an unchanged value shows that the clamped step
    // did no work.
    auto reads = f.studio->readID();
    f.studio->selectAdjacentShot(+1);
    EXPECT_EQ(f.studio->readID(), reads);  // already selected: not read again
    f.studio->selectAdjacentShot(-9);
    EXPECT_EQ(f.studio->album().selected, f.url(0));
}

// The two flags of clickShot are shift, then command. Shift marks the range between the reference
// and the clicked shot and adds it to the earlier marks: index 1 to 4 gives four, and 1 to 0 then
// adds the fifth.
TEST(StudioSelection, ShiftAndCommandClicksBuildTheMarksAroundTheReference) {
    StudioFixture f;
    f.open({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"});
    f.studio->selectItem(f.url(1));
    f.studio->clickShot(f.url(4), true, false);
    EXPECT_TRUE(f.studio->view().choosing());
    EXPECT_EQ(f.studio->view().marked(), (std::unordered_set<Url>{f.url(1), f.url(2), f.url(3), f.url(4)}));
    f.studio->clickShot(f.url(0), true, false);
    EXPECT_EQ(f.studio->view().marked().size(), 5u);
    EXPECT_EQ(f.studio->album().selected, f.url(1));  // the selection never moved

    // While shots are being chosen, a plain click toggles the mark instead of moving the
    // selection. The reference is the exception: its mark can't be removed, and the click only
    // shows a message.
    f.studio->clickShot(f.url(3), false, false);
    EXPECT_FALSE(f.studio->view().marked().contains(f.url(3)));
    f.studio->clickShot(f.url(3), false, false);
    EXPECT_TRUE(f.studio->view().marked().contains(f.url(3)));
    f.studio->clickShot(f.url(1), false, false);
    EXPECT_EQ(f.studio->message(), "This is your reference shot");
    EXPECT_TRUE(f.studio->view().marked().contains(f.url(1)));
    EXPECT_EQ(f.studio->markedItems().size(), 5u);

    // Called while the mode is already on, this ends it and drops the marks.
    f.studio->beginChoosingShots();
    EXPECT_FALSE(f.studio->view().choosing());
    EXPECT_TRUE(f.studio->view().marked().empty());
    EXPECT_EQ(f.studio->markedItems().size(), 5u);  // outside the mode: every item
}

TEST(StudioSelection, CommandClickOnTheCurrentShotStartsTheModeWithOnlyTheReference) {
    StudioFixture f;
    f.open({"1.jpg", "2.jpg"});
    f.studio->clickShot(f.url(0), false, true);
    EXPECT_TRUE(f.studio->view().choosing());
    EXPECT_EQ(f.studio->view().marked(), (std::unordered_set<Url>{f.url(0)}));
    EXPECT_EQ(f.studio->message(), "This is your reference shot");
}

// No time passes between the two edits, so the same key would normally share one step. Selecting
// another shot clears the key, which keeps edits to different shots in separate steps.
TEST(StudioSelection, ChangingTheShotEndsEditCoalescing) {
    StudioFixture f;
    f.open({"1.jpg", "2.jpg"});
    f.studio->recordUndo("exposure");
    f.studio->selectItem(f.url(1));
    EXPECT_FALSE(f.studio->watchKey());
    f.studio->recordUndo("exposure");
    EXPECT_EQ(f.studio->undoStack().size(), 2u);
}

// A repeat 0.42 s after the last edit joins its step, while one 0.43 s after starts a new step, as
// does a different key at once. Calls without a key don't merge: 3 + 50 would make 53 steps, which
// are cut to 45.
TEST(StudioUndo, SameKeyWithinTheWindowSharesOneStepAndTheStackKeeps45) {
    StudioFixture f;
    f.open({"1.jpg"});
    f.studio->recordUndo("exposure");
    f.main.advance(seconds(0.42));
    f.studio->recordUndo("exposure");
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    f.main.advance(seconds(0.43));
    f.studio->recordUndo("exposure");
    EXPECT_EQ(f.studio->undoStack().size(), 2u);
    f.studio->recordUndo("warmth");
    EXPECT_EQ(f.studio->undoStack().size(), 3u);
    for (int i = 0; i < 50; ++i) f.studio->recordUndo();
    EXPECT_EQ(f.studio->undoStack().size(), 45u);
    EXPECT_TRUE(f.studio->canUndo());
    EXPECT_FALSE(f.studio->canRedo());
}

// Setting a flag the shot already has records nothing, so the one undo below goes from reject
// straight back to pick.
TEST(StudioFlags, FlaggingRecordsUndoAndUndoRestoresThePick) {
    StudioFixture f;
    f.open({"1.jpg", "2.jpg"});
    f.studio->setShotFlag(ShotFlag::pick);  // nothing selected: the first item
    EXPECT_EQ(f.studio->album().items[0].flag, ShotFlag::pick);
    EXPECT_EQ(f.studio->pickCount(), 1u);
    f.studio->setShotFlag(ShotFlag::pick);
    EXPECT_EQ(f.studio->undoStack().size(), 1u);  // no change, no step
    f.studio->setShotFlag(ShotFlag::reject);
    EXPECT_EQ(f.studio->pickCount(), 0u);
    f.studio->stepHistory(false);
    EXPECT_EQ(f.studio->album().items[0].flag, ShotFlag::pick);
    EXPECT_EQ(f.studio->pickCount(), 1u);
    EXPECT_TRUE(f.studio->canRedo());

    // While the studio is busy, a flag request is ignored, even for a shot named by its URL.
    f.studio->setBusy("Exporting…");
    f.studio->setShotFlag(ShotFlag::reject, f.url(1));
    EXPECT_FALSE(f.studio->album().items[1].flag);
}

// Clips are told by their extension regardless of case, as "a.MOV" shows. A requested start screen
// blocks the timeline even when there are clips.
TEST(StudioQuestions, TimelineNeedsAClipAndNoStartScreen) {
    StudioFixture f;
    f.open({"a.MOV", "b.mp4", "c.m4v"});
    EXPECT_TRUE(f.studio->canOpenTimeline());
    f.studio->setHomeRequested(true);
    EXPECT_FALSE(f.studio->canOpenTimeline());
    StudioFixture stills;
    stills.open({"a.jpg"});
    EXPECT_FALSE(stills.studio->canOpenTimeline());
}

// A link alone isn't enough for a name to be listed; its cube has to be registered too.
TEST(StudioQuestions, CustomLookNamesLeaveOutBuiltInsAndUnloadedLuts) {
    StudioFixture f;
    Session s;
    s.luts = {{"Winter", Url::fromFilePath("/l/w.cube")},
              {"Teal", Url::fromFilePath("/l/t.cube")},
              {"Amber", Url::fromFilePath("/l/a.cube")},
              {"Panasonic V-Log → SDR", Url::fromFilePath("/l/v.cube")}};
    f.studio->replaceSession(s);
    EXPECT_TRUE(f.studio->customLookNames().empty());  // Teal and Amber are linked but not loaded
    // A 2-point cube under each linked name: only the imported looks are named, in order.
    Cube cube;
    cube.dimension = 2;
    auto lattice = std::make_shared<CubeLattice>();
    // A 2-point cube has 2 × 2 × 2 = 8 entries, with red changing fastest: bit 0 of i is red, bit
    // 1 green and bit 2 blue. For example, i = 6 gives {0, 1, 1, 1}. Each entry equals its own
    // position, so the cube changes no colour.
    for (int i = 0; i < 8; ++i) lattice->insert(lattice->end(), {float(i & 1), float(i >> 1 & 1), float(i >> 2), 1});
    cube.data = lattice;
    for (const auto& [name, url] : s.luts) f.studio->registerLibraryCube(name, cube, url);
    // All four names are registered by now, yet Winter and the Panasonic conversion are left out.
    // The links list Teal before Amber, so the result is sorted by name.
    EXPECT_EQ(f.studio->customLookNames(), (std::vector<std::string>{"Amber", "Teal"}));
}

// Each scheduleSaves call restarts the delay. The second call comes at 0.1 s; nothing is stored
// 0.17 s after it, at 0.27 s in all, and the record is there at 0.29 s. A delay counted from the
// first call would already have run out at 0.27 s.
TEST(StudioSaves, TheWorkingSetIsWrittenOnceEditsSettle) {
    StudioFixture f(true);
    f.studio->restoreWorkingSet();  // nothing is written before the last run's record was read
    f.open({"1.jpg"});
    f.studio->scheduleSaves();
    f.main.advance(seconds(0.1));
    f.studio->scheduleSaves();
    f.main.advance(seconds(0.17));
    // Waiting before the check matters: a store still under way in the background would otherwise
    // go unnoticed.
    f.studio->waitForRecordStores();
    EXPECT_FALSE(f.defaults.data(Studio::kStoreKey));
    f.main.advance(seconds(0.02));
    f.studio->waitForRecordStores();  // stored off the main thread
    auto stored = f.defaults.data(Studio::kStoreKey);
    ASSERT_TRUE(stored);
    const Recovery record = decodeJson<Recovery>(*stored);
    ASSERT_EQ(record.session.items.size(), 1u);
    EXPECT_EQ(record.session.items[0].url.string(), "file:///shoot/1.jpg");
}

// The look and the camera conversion are checked separately, and either one missing from the
// library is enough.
TEST(StudioMissingLuts, NamesTheCubesTheLibraryLacks) {
    StudioFixture f;
    Frame frame = shot("a.jpg");
    EXPECT_FALSE(f.studio->isMissingLUT(frame));  // Clean
    frame.grade.look = "Winter";
    EXPECT_TRUE(f.studio->isMissingLUT(frame));  // not loaded yet
    frame.grade.look = "Mono";
    frame.grade.camera = "Panasonic V-Log → SDR";
    EXPECT_FALSE(f.studio->isMissingLUT(frame));
    frame.grade.camera = "My camera LUT";
    EXPECT_TRUE(f.studio->isMissingLUT(frame));
    // Removes the unknown camera LUT, so that the last result depends on the look alone.
    frame.grade.camera.reset();
    frame.grade.look = "Teal";
    EXPECT_TRUE(f.studio->isMissingLUT(frame));
}

}  // namespace
}  // namespace kelmo

namespace kelmo {
namespace {

// The larger budget starts at exactly 16,000,000,000 bytes; one byte less gets the smaller one.
// The limits are 112 MiB and 200 MiB. Neither studio persists, so both are built without a
// defaults store.
TEST(StudioStartUp, ThePreviewBudgetFollowsTheMachinesMemory) {
    ManualMainExecutor main;
    Studio small({&main, false, nullptr, 15'999'999'999ull});
    Studio large({&main, false, nullptr, 16'000'000'000ull});
    EXPECT_EQ(small.cache().limit(), 117'440'512);
    EXPECT_EQ(large.cache().limit(), 209'715'200);
}

}  // namespace
}  // namespace kelmo
