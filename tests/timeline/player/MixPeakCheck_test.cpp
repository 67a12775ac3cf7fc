/*
 * Runs MixPeakCheck, the state behind a check button, through starting, cancelling, resetting,
 * failing and being destroyed while a report is under way. Each test hands it a draft, starts it
 * by press() or start(), and then runs the main executor by hand until the result has arrived.
 * Some tests measure real sound files; others pass in a measurement that returns a fixed 0.5 or
 * spins until cancelled, so only the button's state is under test. A press depends on that state:
 * it starts a check, cancels a running one, or opens the details of a result.
 */
#include "timeline/player/MixPeakCheck.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/player/MixPeak.h"
#include "timeline/player/MixerFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include "studio/GatedExecutor.h"
#include "support/HeldReport.h"

namespace kelmo {
namespace {

class Check : public ::testing::Test {
protected:
    void SetUp() override {
        clip = test::writeClip(folder, "silent.mov", 2);
        draft = test::draftOver({clip});
    }
    // The file holds float samples, so an amplitude above 1 is kept rather than cut off at full
    // scale.
    Url loud(const char* name, double amplitude) {
        return test::writeFloatSound(folder, name, test::samplesOf(1, test::sine(amplitude)));
    }
    // The outcome of a measurement reaches the check through a task on `main`, so checking() would
    // stay true if nothing ran that executor.
    bool settled(const MixPeakCheck& check) {
        return main.runUntil([&] { return !check.checking(); });
    }

    test::ScratchFolder folder;
    Url clip;
    TimelineDraft draft;
    ManualMainExecutor main;
};

TEST_F(Check, PressStartsThenOpensTheDetailsOfTheResult) {
    draft.sounds = {test::soundAt(loud("half.wav", 0.5), 0, 0, 1)};
    MixPeakCheck check(main);
    int changes = 0;
    check.setChanged([&] { ++changes; });
    check.setDraft(draft);
    EXPECT_EQ(check.label().text, "Check peaks");
    check.press();
    EXPECT_TRUE(check.checking());
    EXPECT_EQ(check.label().text, "Cancel check");
    EXPECT_EQ(check.label().symbol, "xmark");
    ASSERT_TRUE(settled(check));
    ASSERT_TRUE(check.peak());
    // 20 * log10(0.5) is -6.02, shown to one decimal.
    EXPECT_EQ(check.label().text, "-6.0 dBFS");
    // A successful check leaves the details closed until the next press; a failed one opens them
    // by itself.
    EXPECT_FALSE(check.showDetails());
    check.press();
    EXPECT_TRUE(check.showDetails());
    // A lower bound: the start, the result and the opened details each change what is shown, and
    // further notifications are allowed.
    EXPECT_GE(changes, 3);
}

TEST_F(Check, LoweringTheMasterClearsTheResultAndARecheckReadsMinusOne) {
    // 1.5 at master 0.8: a peak of 1.2.
    draft.sounds = {test::soundAt(loud("loud.wav", 1.5), 0, 0, 1)};
    draft.master = 0.8;
    MixPeakCheck check(main);
    check.setDraft(draft);
    check.start();
    ASSERT_TRUE(settled(check));
    ASSERT_TRUE(check.peak());
    EXPECT_NEAR(*check.peak(), 1.2, 1e-6);
    const std::optional<TimelineMix> lowered = check.lowerMaster();
    ASSERT_TRUE(lowered);
    // The master is scaled by target over peak: 0.8 * 0.89125 / 1.2 = 0.594.
    EXPECT_NEAR(lowered->master, 0.594, 0.0005);
    // The peak belonged to the old master, so it is dropped as soon as the lowered mix is handed
    // out.
    EXPECT_FALSE(check.peak());
    EXPECT_EQ(check.label().text, "Check peaks");
    // lowerMaster() only returns a mix. The draft has to take it over and be handed to the check
    // again before a recheck can measure at the new master.
    ASSERT_TRUE(draft.applyMix(lowered->levels, lowered->sounds, lowered->master, true, 0));
    check.setDraft(draft);
    check.start();
    ASSERT_TRUE(settled(check));
    ASSERT_TRUE(check.peak());
    EXPECT_EQ(MixPeakText::valueText(*check.peak()), "-1.0 dBFS");
    EXPECT_NEAR(*check.peak(), MixPeak::kTarget, 1e-6);
    // The recheck is clean: no verdict of a peak above the target, nothing to lower.
    EXPECT_EQ(MixPeakText::verdict(*check.peak()), "No samples reached full scale.");
    EXPECT_FALSE(MixPeakText::offersLowering(*check.peak()));
    // With the peak at the target there is no mix to return, so lowering twice cannot push the
    // master down further.
    EXPECT_FALSE(check.lowerMaster());
}

TEST_F(Check, AFailureOpensTheDetailsWithItsSentenceAndAPressStartsAgain) {
    draft.sounds = {test::soundAt(loud("gone.wav", 0.5), 0, 0, 1)};
    // The sound stays in the draft while its file is gone, so the failure comes up during the
    // measurement and not when the draft is set.
    std::filesystem::remove(folder.pathOf("gone.wav"));
    const TimelineDraft before = draft;
    MixPeakCheck check(main);
    check.setDraft(draft);
    check.press();
    ASSERT_TRUE(settled(check));
    EXPECT_FALSE(check.peak());
    ASSERT_TRUE(check.message());
    EXPECT_NE(check.message()->find("gone.wav"), std::string::npos) << *check.message();
    EXPECT_TRUE(check.showDetails());
    EXPECT_EQ(check.label().text, "Check peaks");
    EXPECT_EQ(draft.sounds, before.sounds);
    // After a failure there is no result to open, so a press starts a new check and clears the old
    // sentence, even with the details showing.
    check.press();
    EXPECT_TRUE(check.checking());
    EXPECT_FALSE(check.message());
    ASSERT_TRUE(settled(check));
}

// A measurement that runs until it is cancelled.
struct Endless {
    // The counters are shared because the returned function captures copies of the pointers: the
    // test reads the same counts that the measuring thread raises.
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> cancelled = std::make_shared<std::atomic<int>>(0);
    MixPeakCheck::Measure measure() const {
        return [started = started, cancelled = cancelled](const std::vector<Frame>&, const std::vector<bool>&,
                                                           const TimelineMix&, const CancellationToken& token) -> double {
            ++*started;
            while (!token.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++*cancelled;
            // Ends the way a cancelled MixPeak::measurePeak does. The check must show this neither
            // as a result nor as a failure.
            throw Cancelled{};
        };
    }
};

TEST_F(Check, PressingDuringACheckOrChangingTheDraftCancelsItSilently) {
    Endless endless;
    MixPeakCheck check(main, nullptr, endless.measure());
    check.setDraft(draft);
    check.press();
    ASSERT_TRUE(check.checking());
    check.press();
    // The button is free at once, before `main` has run anything and without waiting for the
    // measurement to notice its token.
    EXPECT_FALSE(check.checking());
    EXPECT_EQ(check.label().text, "Check peaks");

    check.press();
    ASSERT_TRUE(check.checking());
    TimelineDraft moved = draft;
    moved.master = 0.5;
    check.setDraft(moved);
    EXPECT_FALSE(check.checking());
    // Both measurements saw their cancellation (they post nothing back).
    for (int i = 0; i < 5000 && endless.cancelled->load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The first and third press started a measurement each; the second press cancelled one and the
    // changed master the other.
    EXPECT_EQ(endless.cancelled->load(), 2);
    // A result posted by mistake would still be waiting in the queue, so it has to run before the
    // state is compared.
    main.runPending();
    EXPECT_FALSE(check.peak());
    EXPECT_FALSE(check.message());
    EXPECT_FALSE(check.showDetails());
}

TEST_F(Check, ResetsOnADraftChangeOrWhenHiddenButNotOnTheFirstDraft) {
    struct Case {
        const char* change;
        std::function<void(TimelineDraft&)> edit;
        bool resets;
    };
    const Url sound = loud("tone.wav", 0.5);
    const std::vector<Case> cases{
        {"nothing", [](TimelineDraft&) {}, false},
        {"undo stack only", [](TimelineDraft& d) { d.pushUndo(0); }, false},
        {"master", [](TimelineDraft& d) { d.master = 0.9; }, true},
        {"a sound", [&](TimelineDraft& d) { d.sounds.push_back(test::soundAt(sound, 0.5, 0, 1)); }, true},
        {"a cut's level",
         [](TimelineDraft& d) {
             // The cut is copied out, edited and put back with set(), which replaces the element
             // in the persistent vector.
             TimelineCut cut = d.cuts[0];
             cut.sound = TimelineLevel{0.5, 0, 0};
             d.cuts.set(0, cut);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        MixPeakCheck check(main, nullptr, [](auto&&...) { return 0.5; });
        check.setDraft(draft);
        check.start();
        ASSERT_TRUE(settled(check));
        // Opened by hand so that closing on a change can be seen; a successful check would leave
        // the details closed anyway.
        check.setShowDetails(true);
        TimelineDraft changed = draft;
        c.edit(changed);
        check.setDraft(changed);
        EXPECT_EQ(!check.peak(), c.resets);
        EXPECT_EQ(!check.showDetails(), c.resets);
    }
    MixPeakCheck check(main, nullptr, [](auto&&...) { return 0.5; });
    check.setDraft(draft);
    check.start();
    ASSERT_TRUE(settled(check));
    check.setShown(true);
    // Being shown keeps a result that is already there; only the step to hidden clears it.
    EXPECT_TRUE(check.peak());
    check.setShown(false);
    EXPECT_FALSE(check.peak());
}

TEST_F(Check, IsDisabledWithoutCutsAndNeverStartsThere) {
    MixPeakCheck check(main, nullptr, [](auto&&...) { return 0.5; });
    EXPECT_FALSE(check.enabled());
    // A default draft has no cuts, so having been given a draft is not enough to enable the
    // button.
    check.setDraft(TimelineDraft{});
    EXPECT_FALSE(check.enabled());
    check.press();
    EXPECT_FALSE(check.checking());
    check.setDraft(draft);
    EXPECT_TRUE(check.enabled());
}

TEST_F(Check, DroppingTheButtonWaitsForTheCheckOnItsWay) {
    auto pool = std::make_shared<test::GatedExecutor>();
    // Holds the report inside its post to the main executor, the moment at which destroying the
    // check is most delicate.
    main.holdPostsFrom(test::threadOf(*pool));
    // Kept by pointer so that the test can destroy the check at a chosen moment instead of at the
    // end of the scope.
    auto check = std::make_unique<MixPeakCheck>(
        main, pool, [](const std::vector<Frame>&, const std::vector<bool>&, const TimelineMix&,
                       const CancellationToken&) { return 0.5; });
    check->setDraft(draft);
    check->start();
    ASSERT_TRUE(main.waitForHeldPost()) << "the check reports back";
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { check.reset(); }));
    main.runPending();  // the report finds no button
}

}  // namespace
}  // namespace kelmo
