/*
 * Drives ShootStudio from opening to saving with fake work and, but for one test, no real threads.
 * FakeHost supplies the shots and records saves, Harness counts each piece of slow work, and two
 * manual executors stand for the main and background threads. Showing the sheet takes a scope from
 * the host, then measures the shots and reads the prompt. Both results together give the
 * proposals, and the focused shot's preview then opens the way to saving. Queued work waits until
 * a test drains an executor, so a test can stop between a result and its delivery.
 */
#include "shoot/ShootStudio.h"

#include "platform/core/Problem.h"
#include "assist/GradeHelp.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"

#include <gtest/gtest.h>

using namespace kelmo;
using namespace kelmo::shoot;

namespace {

Url url(const std::string& name) { return Url::fromFilePath("/shoot/" + name); }

// A host whose answers are plain fields, so a test can change the shoot's state before or after
// the sheet opens.
struct FakeHost : ShootHost {
    std::vector<Frame> items;
    std::unordered_set<Url> marked;
    bool isChoosing = false;
    std::optional<Url> current;
    // The answer to isScopeCurrent; setting it to false makes a snapshot already taken stale. It
    // is separate from current, the url that becomes the scope's reference.
    bool current_ = true;
    bool canSnapshot = true;
    std::unordered_map<Url, std::string> failures;
    std::optional<std::string> refusal;
    // One map per accepted save. A refused save throws before it is recorded and leaves no entry.
    std::vector<std::unordered_map<Url, Grade>> saved;
    int scopes = 0;

    std::optional<ShootScope> shootScope(bool chosenOnly) override {
        ++scopes;
        if (!canSnapshot) return std::nullopt;
        ShootScope s;
        // The scope keeps the order of items, whichever order the marks were made in.
        for (const Frame& f : items)
            if (!chosenOnly || marked.count(f.url)) s.shots.push_back(f);
        s.reference = current.value_or(Url());
        return s;
    }
    bool isScopeCurrent(const ShootScope&) const override { return current_; }
    void saveShootGrades(const std::unordered_map<Url, Grade>& grades, const ShootScope&, bool,
                         const std::optional<CameraInput::Prepared>&) override {
        if (refusal) throw Problem(*refusal);
        saved.push_back(grades);
    }
    bool autoCamera() const override { return true; }
    bool choosing() const override { return isChoosing; }
    // Outside choosing mode the marks do not count, and the whole shoot is the selection.
    std::size_t selectionCount() const override { return isChoosing ? marked.size() : items.size(); }
    std::size_t itemCount() const override { return items.size(); }
    std::optional<Url> currentURL() const override { return current; }
    std::optional<std::string> failure(const Url& u) const override {
        auto it = failures.find(u);
        return it == failures.end() ? std::nullopt : std::optional(it->second);
    }
};

// Counts every piece of slow work; the background "thread" is a second manual
// executor the test drains, so each step is explicit.
struct Harness {
    ManualMainExecutor main;
    ManualMainExecutor background;
    MemoryUserDefaults defaults;
    FakeHost host;
    int prepares = 0, analyses = 0, parses = 0, renders = 0;
    // The model permission and time limit of each reading, in call order.
    std::vector<std::pair<bool, Clock::Duration>> parseArguments;
    std::optional<std::string> parseRefusal;
    std::unordered_set<Url> renderFails;
    std::unordered_set<std::string> warned;  // file names with a warning
    std::optional<std::vector<int>> progressSequence;  // what the run reports instead of 1, 2, …
    ShootProgress lastProgress;
    // Declared after the executors, defaults and host it is built on, so it is destroyed while
    // they still exist.
    std::unique_ptr<ShootStudio> sheet;
    bool dismissed = false;

    // Names the shots "0.jpg", "1.jpg" and so on, and makes the first one current, so it becomes
    // the reference. With a count of zero there is no current shot.
    explicit Harness(int count = 4) {
        for (int i = 0; i < count; ++i) {
            Frame f;
            f.url = url(std::to_string(i) + ".jpg");
            host.items.push_back(f);
        }
        host.current = host.items.empty() ? std::nullopt : std::optional(host.items[0].url);
    }

    // The functions capture the harness, so they may run only while it exists. Each one counts its
    // call first, which means refused readings and failed renders are counted too.
    ShootWork work() {
        ShootWork w;
        w.prepare = [this](const std::vector<Frame>& frames, bool, const CancellationToken&) {
            ++prepares;
            return CameraInput::Prepared{frames, {}};
        };
        w.analyze = [this](const std::vector<Frame>& frames, const Url& reference, const Engine::CubeLibrary&,
                           const ShootProgress& progress, const CancellationToken&) {
            ++analyses;
            ShootGrade g;
            g.reference = reference;
            // Kept so that a test can send a report from a run that has already been replaced.
            lastProgress = progress;
            int done = 0;
            if (progressSequence)
                for (int n : *progressSequence) progress(n, static_cast<int>(frames.size()));
            for (const Frame& f : frames) {
                // A default meter reads each frame brighter than the looks' target
                // key, so every proposal darkens it: each shot gets a new grade.
                Shot s;
                // The analysis carries the frame's own grade, and a single analysis stands for the
                // whole shot, clip or photo.
                s.grade = f.grade;
                s.analysis.grade = f.grade;
                s.analyses = {s.analysis};
                if (warned.count(f.url.lastPathComponent())) s.warning = "Check highlights";
                ShotResult r;
                r.url = f.url;
                r.shot = s;
                g.add(r);
                ++done;
                if (!progressSequence) progress(done, static_cast<int>(frames.size()));
            }
            return g;
        };
        w.parse = [this](const std::string& text, bool allowModel, Clock::Duration timeout, const CancellationToken&) {
            ++parses;
            parseArguments.emplace_back(allowModel, timeout);
            if (parseRefusal) throw Problem(*parseRefusal);
            LookPromptResult p;
            // Only this exact text gives golden, so the style tells a test which prompt's reading
            // arrived.
            p.intent.style = text == "Golden hour" ? GradeIntent::Style::golden : GradeIntent::Style::natural;
            return p;
        };
        w.render = [this](const Frame& f, const Grade&, const Engine::CubeLibrary&, const CancellationToken&) {
            ++renders;
            if (renderFails.count(f.url)) throw Problem("Could not render this preview.");
            const pixel::Bitmap grey(4, 3, pixel::PixelFormat::RGBA8);
            // The same bitmap serves as before and after, since these tests ask only whether a
            // picture is there.
            return std::pair(grey, grey);
        };
        return w;
    }

    // Creates the sheet without showing it, so a test can look at its initial state or act before
    // work is queued.
    ShootStudio& open() {
        sheet = std::make_unique<ShootStudio>(host, work(), defaults, main, background);
        sheet->dismiss = [this] { dismissed = true; };
        return *sheet;
    }
    // Runs background and main work until both are idle.
    void settle() {
        // Background work posts to main, and main can queue more background work. The sum drains
        // both in each pass, and the loop ends after a pass in which neither had anything to run.
        while (background.runPending() + main.runPending() > 0) {
        }
    }
    ShootStudio& shown() {
        open().show();
        settle();
        return *sheet;
    }
};

}  // namespace

TEST(ShootStudio, OpensOnTheReferenceAndGetsReadyToSave) {
    Harness h;
    ShootStudio& s = h.shown();
    EXPECT_EQ(s.focusURL(), url("0.jpg"));
    EXPECT_EQ(s.prompt(), "Natural light");
    EXPECT_TRUE(s.analysis());
    EXPECT_EQ(s.analyzedCount(), 4);
    EXPECT_EQ(s.proposals().size(), 4u);
    EXPECT_TRUE(s.isReviewReady());
    ASSERT_TRUE(s.picture());
    EXPECT_TRUE(s.canSave());
    ASSERT_EQ(h.parseArguments.size(), 1u);
    // The first reading is made without the model and with a limit of nine seconds.
    EXPECT_FALSE(h.parseArguments[0].first);
    EXPECT_EQ(h.parseArguments[0].second, seconds(9));
    s.save(false);
    ASSERT_EQ(h.host.saved.size(), 1u);
    EXPECT_EQ(h.host.saved[0].size(), 4u);
    EXPECT_TRUE(h.dismissed);
    // After a save that succeeds the flag stays set while the sheet is dismissed; a refused save
    // clears it.
    EXPECT_TRUE(s.saving());
}

// When the host gives no scope the sheet has nothing to work on: no analysis starts, and saving
// stays closed.
TEST(ShootStudio, WithoutASnapshotNothingIsMeasured) {
    Harness h;
    h.host.canSnapshot = false;
    ShootStudio& s = h.shown();
    EXPECT_FALSE(s.scope());
    EXPECT_EQ(h.analyses, 0);
    EXPECT_FALSE(s.isSnapshotCurrent());
    EXPECT_FALSE(s.canSave());
}

// One row of host state and the scope the sheet should start with; every row is used with five
// shots.
struct ScopeCase {
    bool choosing;
    int marked;
    bool selectionOnly;
};

class InitialScope : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(InitialScope, FollowsTheMarks) {
    Harness h(5);
    h.host.isChoosing = GetParam().choosing;
    for (int i = 0; i < GetParam().marked; ++i) h.host.marked.insert(h.host.items[i].url);
    // Read without calling show, so the choice is made when the sheet is built. The rule matches
    // the scope picker's: 2 of 5 marked starts on the selection, while 1 or all 5 start on the
    // whole shoot.
    EXPECT_EQ(h.open().selectionOnly(), GetParam().selectionOnly);
}

INSTANTIATE_TEST_SUITE_P(Table, InitialScope,
                         ::testing::Values(ScopeCase{true, 2, true}, ScopeCase{true, 5, false},
                                           ScopeCase{true, 1, false}, ScopeCase{false, 2, false}));

TEST(ShootStudio, ChangingTheScopeKeepsTheReviewChoicesAndMeasuresAgain) {
    Harness h;
    ShootStudio& s = h.shown();
    s.toggleIncluded(h.host.items[2]);
    s.setKeepExistingB(true);
    s.applyPrompt("Golden hour");
    h.settle();
    s.setStrength(0.6);
    s.setAttentionOnly(true);
    // Everything measured, and the filter that depends on it, is cleared at once. The checks
    // before the next settle show which of the user's choices stay.
    s.changeScope(false);
    EXPECT_EQ(s.analyzedCount(), 0);
    EXPECT_FALSE(s.analysis());
    EXPECT_FALSE(s.attentionOnly());
    EXPECT_TRUE(s.proposals().empty());
    EXPECT_TRUE(s.skipped().count(url("2.jpg")));
    EXPECT_TRUE(s.keepExistingB());
    EXPECT_EQ(s.prompt(), "Golden hour");
    EXPECT_EQ(s.strength(), 0.6);
    h.settle();
    EXPECT_EQ(h.analyses, 2);
    // The two readings are the opening prompt and "Golden hour". The new scope is measured again
    // but reuses the intent already read.
    EXPECT_EQ(h.parses, 2);
    EXPECT_EQ(s.proposals().size(), 4u);
}

TEST(ShootStudio, AppliedPromptsAreTrimmedAndBlankOnesChangeNothing) {
    Harness h;
    ShootStudio& s = h.shown();
    s.setPromptFocused(true);
    // A blank prompt is ignored completely: even the focus stays in the field, where a real prompt
    // would end typing.
    s.applyPrompt("   ");
    EXPECT_TRUE(s.promptFocused());
    EXPECT_EQ(s.prompt(), "Natural light");
    s.applyPrompt("  Golden hour\n");
    EXPECT_EQ(s.prompt(), "Golden hour");
    EXPECT_EQ(s.promptDraft(), "Golden hour");
    EXPECT_FALSE(s.promptFocused());
    // The old intent and its proposals go as soon as the prompt is applied, so they cannot be
    // saved under the new text while it is being read.
    EXPECT_FALSE(s.intent());
    EXPECT_TRUE(s.proposals().empty());
    h.settle();
    EXPECT_EQ(s.intent()->style, GradeIntent::Style::golden);
}

TEST(ShootStudio, ReapplyingRecomputesWithAnIntentAndReadsAgainAfterAFailure) {
    Harness h;
    ShootStudio& s = h.shown();
    // This text already has an intent, so the count stays at 1 and the proposals are only
    // recomputed.
    s.applyPrompt("Natural light");
    h.settle();
    EXPECT_EQ(h.parses, 1);
    h.parseRefusal = "Shorten the description to 320 characters or fewer.";
    s.applyPrompt("Too long");
    h.settle();
    EXPECT_EQ(s.promptError(), "Shorten the description to 320 characters or fewer.");
    EXPECT_FALSE(s.isReviewReady());
    h.parseRefusal.reset();
    // The same text again, but the failed reading left no intent, so it is read a third time.
    s.applyPrompt("Too long");
    h.settle();
    EXPECT_EQ(h.parses, 3);
    EXPECT_FALSE(s.promptError());
    EXPECT_TRUE(s.intent());
}

TEST(ShootStudio, StrengthZeroLeavesNothingToSaveAndRaisingItDoesNotMeasure) {
    Harness h;
    ShootStudio& s = h.shown();
    // Zero strength removes the proposals but not the measurements, so raising it again needs no
    // second analysis.
    s.setStrength(0);
    EXPECT_TRUE(s.proposals().empty());
    EXPECT_FALSE(s.canSave());
    s.setStrength(0.5);
    h.settle();
    EXPECT_EQ(s.proposals().size(), 4u);
    EXPECT_EQ(h.analyses, 1);
    EXPECT_TRUE(s.canSave());
}

TEST(ShootStudio, ALowerProgressReportLeavesTheCount) {
    Harness h;
    // The 2 arrives after the 3 and is ignored. The count then stays at 3 of 4 even when the
    // analysis lands, because the fake sends no further reports.
    h.progressSequence = std::vector<int>{1, 3, 2};
    ShootStudio& s = h.open();
    s.show();
    h.background.runPending();
    std::vector<int> seen;
    // Attached after the background work has run but before main is drained, so the callback sees
    // every report being delivered.
    s.changed = [&] { seen.push_back(s.analyzedCount()); };
    h.main.runPending();
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 2), 0);
    EXPECT_TRUE(s.analysis());
    EXPECT_EQ(s.analyzedCount(), 3);
}

TEST(ShootStudio, ASupersededRunsProgressAndResultAreDropped) {
    Harness h;
    ShootStudio& s = h.open();
    s.show();
    h.background.runPending();  // the first run finishes in the background
    // Copied now because the second run will overwrite lastProgress with its own reporter.
    const ShootProgress old = h.lastProgress;
    s.changeScope(false);       // before its results reach the main thread
    h.main.runPending();
    EXPECT_EQ(s.analyzedCount(), 0);
    EXPECT_FALSE(s.analysis());
    // A late 4 of 4 from the first run is higher than the current 0, so the rule against falling
    // counts would let it through. It has to be dropped because its run was replaced.
    old(4, 4);
    h.main.runPending();
    EXPECT_EQ(s.analyzedCount(), 0);
    h.settle();
    EXPECT_EQ(s.analyzedCount(), 4);
    EXPECT_TRUE(s.analysis());
}

// One step of the focus: how many shots there are, where it starts, how far it moves and the index
// it should reach.
struct MoveCase {
    int shots;
    std::optional<int> focus;  // none: a url not among the shots
    int offset;
    int expected;
};

class FocusSteps : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FocusSteps, WrapAtBothEnds) {
    const MoveCase& c = GetParam();
    Harness h(c.shots);
    h.host.current = c.focus ? h.host.items[*c.focus].url : url("elsewhere.jpg");
    ShootStudio& s = h.open();
    s.setPromptFocused(true);
    s.move(c.offset);
    EXPECT_EQ(s.focusURL(), h.host.items[c.expected].url);
    EXPECT_FALSE(s.promptFocused());
}

// A focus outside the list counts as index 0: with four shots, +1 leads to 1 and -1 wraps to 3. A
// single shot wraps onto itself in both directions.
INSTANTIATE_TEST_SUITE_P(Table, FocusSteps,
                         ::testing::Values(MoveCase{4, 3, +1, 0}, MoveCase{4, 0, -1, 3}, MoveCase{4, std::nullopt, +1, 1},
                                           MoveCase{4, std::nullopt, -1, 3}, MoveCase{1, 0, +1, 0},
                                           MoveCase{1, 0, -1, 0}, MoveCase{4, 1, +1, 2}));

TEST(ShootStudio, MovingInTheAttentionListStepsOnlyThere) {
    Harness h;
    h.warned = {"1.jpg", "3.jpg"};
    ShootStudio& s = h.shown();
    // Setting the filter this way leaves the focus on 0.jpg, while toggleAttention would move it
    // to a listed shot.
    s.setAttentionOnly(true);
    s.move(+1);  // focus 0 is not in the list: the second shot of the list
    EXPECT_EQ(s.focusURL(), url("3.jpg"));
}

TEST(ShootStudio, TogglingAShotWithAProblemDoesNothing) {
    Harness h;
    h.host.failures[url("1.jpg")] = "The file is missing.";
    ShootStudio& s = h.shown();
    // A shot with a host failure is left out whatever the user chose, so the toggle records no
    // skip for it.
    s.toggleIncluded(h.host.items[1]);
    EXPECT_TRUE(s.skipped().empty());
    EXPECT_FALSE(s.isIncluded(h.host.items[1]));
    s.toggleIncluded(h.host.items[2]);
    EXPECT_FALSE(s.isIncluded(h.host.items[2]));
    s.toggleIncluded(h.host.items[2]);
    EXPECT_TRUE(s.isIncluded(h.host.items[2]));
}

TEST(ShootStudio, IncludingAShotHeldBackByKeepExistingB) {
    Harness h;
    for (int i : {1, 2, 3}) h.host.items[i].versionB = true;
    // The last of the three has an alternate grade in place of the versionB flag. Keeping existing
    // B must hold back both kinds.
    h.host.items[3].versionB.reset();
    h.host.items[3].alternate = Grade{};
    ShootStudio& s = h.shown();
    s.setKeepExistingB(true);
    EXPECT_FALSE(s.isIncluded(h.host.items[1]));
    // Including one held shot turns the option off for the whole sheet. The other two are added to
    // the skipped set, so that they do not come back in unasked.
    s.toggleIncluded(h.host.items[1]);
    EXPECT_FALSE(s.keepExistingB());
    EXPECT_TRUE(s.isIncluded(h.host.items[1]));
    EXPECT_FALSE(s.isIncluded(h.host.items[2]));
    EXPECT_FALSE(s.isIncluded(h.host.items[3]));
    EXPECT_EQ(s.skipped(), (std::unordered_set<Url>{url("2.jpg"), url("3.jpg")}));
}

TEST(ShootStudio, SaveWaitsForThePreviewOfANewProposal) {
    Harness h;
    ShootStudio& s = h.shown();
    EXPECT_TRUE(s.canSave());
    s.setConsistency(0.3);  // a new proposal for the focused shot (its grade differs)
    s.setStrength(0.7);
    // The picture on screen belongs to the old proposal, so saving waits until the new one has
    // been rendered.
    EXPECT_FALSE(s.canSave());
    h.settle();
    EXPECT_TRUE(s.canSave());
}

TEST(ShootStudio, AFailedPreviewMarksOnlyThatShot) {
    Harness h;
    h.renderFails = {url("0.jpg")};
    ShootStudio& s = h.shown();
    EXPECT_EQ(s.problem(url("0.jpg")), "Could not render this preview.");
    EXPECT_FALSE(s.previewKey());
    // The failed shot has no preview to wait for, so it does not block the others. It is left out
    // of the batch, which leaves 4 - 1 = 3 grades.
    EXPECT_TRUE(s.canSave());
    const auto grades = s.gradesToSave();
    EXPECT_EQ(grades.size(), 3u);
    EXPECT_FALSE(grades.count(url("0.jpg")));
}

TEST(ShootStudio, AStudioRefusalLandsInSaveError) {
    Harness h;
    h.host.refusal = "Confirm replacing existing Version B grades first.";
    ShootStudio& s = h.shown();
    // The host's Problem is caught and its text kept in the sheet, which stays open so that the
    // user can read it.
    s.save(false);
    EXPECT_EQ(s.saveError(), "Confirm replacing existing Version B grades first.");
    EXPECT_FALSE(s.saving());
    EXPECT_FALSE(h.dismissed);
}

TEST(ShootStudio, AStaleSnapshotCannotSave) {
    Harness h;
    ShootStudio& s = h.shown();
    // The snapshot goes stale after the sheet was ready, so readiness has to be asked of the host
    // again and not remembered.
    h.host.current_ = false;
    EXPECT_FALSE(s.isReviewReady());
    EXPECT_FALSE(s.canSave());
    s.save(true);
    EXPECT_TRUE(h.host.saved.empty());
}

TEST(ShootStudio, AnUnappliedEditHoldsTheReview) {
    Harness h;
    ShootStudio& s = h.shown();
    s.setPromptDraft("");  // an empty field counts as "Natural light"
    EXPECT_FALSE(s.promptEdited());
    // The draft now differs from the applied prompt, so the proposals no longer match what the
    // field says and the review is held.
    s.setPromptDraft("Moody");
    EXPECT_TRUE(s.promptEdited());
    EXPECT_FALSE(s.isReviewReady());
}

TEST(ShootStudio, BookmarksFollowTheAmounts) {
    Harness h;
    ShootStudio& s = h.shown();
    EXPECT_FALSE(s.isBookmarked());
    s.toggleBookmark();
    EXPECT_TRUE(s.isBookmarked());
    // A bookmark matches on prompt, strength and consistency together, so changing one amount is
    // enough to lose the match.
    s.setStrength(0.9);
    EXPECT_FALSE(s.isBookmarked());
    s.reuseBookmark({"Natural light", 1, 0.8});
    EXPECT_TRUE(s.isBookmarked());
    EXPECT_EQ(h.parses, 1);  // same text with its intent: no new reading
}

TEST(ShootStudio, ReusingClampsStoredAmounts) {
    Harness h;
    ShootStudio& s = h.shown();
    // Strength 5 is cut to the upper limit of 1. NaN compares false with both limits and would
    // pass through a plain clamp, so it needs its own result, 0.
    s.reuseBookmark({"Golden hour", 5, NAN});
    EXPECT_EQ(s.strength(), 1);
    EXPECT_EQ(s.consistency(), 0);
    EXPECT_EQ(s.prompt(), "Golden hour");
}

TEST(ShootStudio, AResultForASupersededPromptIsDropped) {
    Harness h;
    ShootStudio& s = h.open();
    s.show();
    s.applyPrompt("Golden hour");  // before the first reading ran
    h.settle();
    EXPECT_EQ(s.intent()->style, GradeIntent::Style::golden);
    EXPECT_EQ(h.parses, 1);  // the superseded reading was cancelled before it ran
}

TEST(ShootStudio, TheReviewFilterKeepsAShownFocusAndElseTakesTheFirst) {
    Harness h;
    h.warned = {"1.jpg", "3.jpg"};
    ShootStudio& s = h.shown();
    s.toggleAttention();  // 0.jpg has no warning: the first attention shot
    EXPECT_TRUE(s.attentionOnly());
    EXPECT_EQ(s.focusURL(), url("1.jpg"));
    s.focusTile(url("3.jpg"));
    s.toggleAttention();  // off: 3.jpg is still shown
    EXPECT_EQ(s.focusURL(), url("3.jpg"));
    // Turning the filter on again keeps 3.jpg, because that shot has a warning and is in the list.
    s.toggleAttention();
    EXPECT_EQ(s.focusURL(), url("3.jpg"));
}

TEST(ShootStudio, ClickingATileEndsTyping) {
    Harness h;
    ShootStudio& s = h.shown();
    s.setPromptFocused(true);
    s.focusTile(url("2.jpg"));
    EXPECT_FALSE(s.promptFocused());
    EXPECT_EQ(s.focusURL(), url("2.jpg"));
}

TEST(ShootStudio, ARefusedSaveCanBeClearedAndTriedAgain) {
    Harness h;
    h.host.refusal = "The shoot changed. Reopen the grade to review the current shots.";
    ShootStudio& s = h.shown();
    s.save(false);
    ASSERT_TRUE(s.saveError());
    EXPECT_FALSE(s.saving());
    s.clearSaveError();
    EXPECT_FALSE(s.saveError());
    h.host.refusal = "Choose at least one shot with a new grade.";
    s.save(false);
    EXPECT_EQ(s.saveError(), "Choose at least one shot with a new grade.");
    h.host.refusal.reset();
    s.save(false);
    // The two refused attempts left no record, so the single entry is the last save.
    EXPECT_EQ(h.host.saved.size(), 1u);
    EXPECT_TRUE(h.dismissed);
}

TEST(ShootStudio, ClosingWaitsForTheRunOnItsWay) {
    Harness h;
    auto background = std::make_shared<test::GatedExecutor>();
    // Posts from the background thread to main are held back, which freezes the first run at the
    // point where it reports its result.
    h.main.holdPostsFrom(test::threadOf(*background));
    h.sheet = std::make_unique<ShootStudio>(h.host, h.work(), h.defaults, h.main, *background);
    h.sheet->show();
    ASSERT_TRUE(h.main.waitForHeldPost()) << "the measuring run reports back";
    // Destroys the sheet while that report is held, to check that its destructor waits for the run
    // instead of leaving it behind.
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(h.main, [&] { h.sheet.reset(); }));
    test::threadOf(*background);  // whatever the closed scope still had queued has had its turn
    EXPECT_EQ(h.prepares, 1);
    EXPECT_EQ(h.parses, 0) << "the prompt's run, queued behind, never started";
    h.main.runPending();  // the reports find no model
}TEST(ShootStudio, TurningTheOnDeviceModelOnOrOffReadsThePromptAgain) {
    Harness h;
    ShootStudio& s = h.shown();
    ASSERT_EQ(h.parses, 1);
    ASSERT_FALSE(s.proposals().empty());
    // The switch and the sheet share only the defaults, so the sheet has to notice the change
    // there by itself.
    GradeHelp help(h.main, nullptr, &h.defaults);  // the help sheet's switch
    for (bool on : {false, true}) {
        const Uuid run = s.promptRun();
        help.setUseLocalHelpModel(on);
        // The run's id changes before an executor is drained, so a reading made under the old
        // setting can be told from the new one.
        EXPECT_NE(s.promptRun(), run) << on;
        EXPECT_FALSE(s.intent());
        EXPECT_TRUE(s.proposals().empty());
        h.settle();
        EXPECT_TRUE(s.intent());
        EXPECT_FALSE(s.proposals().empty());
    }
    // The reading at opening plus one for each of the two changes.
    EXPECT_EQ(h.parses, 3);
    help.setUseLocalHelpModel(true);  // no change: nothing is read again
    h.settle();
    EXPECT_EQ(h.parses, 3);
}


