/*
 * Runs a Studio through batch matching and Version B saves, with generated flat pictures standing
 * in for decoded photos. Tests build a Batch, edit its album where they need to, start a match or
 * a save, then read the grades, message, issue and undo stack back from the studio. A match
 * finishes through the manual main executor, so its results hold only once busy() has cleared. The
 * save tests take a snapshot first and hand it back with the proposed grades, so that a save can
 * be checked against the state it was made from.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

// Items named "gN.jpg" decode to flat grey N/100: their meter keys differ by known stops.
struct Batch {
    // Declared before the studio so that it is destroyed after it: the studio runs its work on
    // this executor.
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;

    // The loader reads the grey level from the file name: atoi starts after the first letter and
    // stops at the next non-digit, so "g18.jpg" and "g18b.jpg" both give 0.18. A name that starts
    // with "broken" throws instead, as an unreadable photo would.
    explicit Batch(std::vector<std::string> names) {
        studio = test::studioShowing(main, [](const Frame& f, double, double) {
            auto name = f.url.lastPathComponent();
            if (name.rfind("broken", 0) == 0) throw Problem("This photo could not be opened.");
            return test::flatPicture(std::atoi(name.c_str() + 1) / 100.0);
        }, names, "/b/");
    }
    // Changes the items as `change` edits them, as a view would through the album binding.
    void setGrades(std::function<void(std::vector<Frame>&)> change) {
        // Edits are made on a copy of the album and take effect only through replaceSession at the
        // end.
        Session s = studio->album();
        std::vector<Frame> items = s.items.toVector();
        change(items);
        s.items = std::move(items);
        studio->replaceSession(s);
    }
    // Returns void because ASSERT_TRUE needs it. On a timeout the assertion leaves only this
    // helper, and the calling test goes on to its own checks.
    void run(Studio::MatchMode mode) {
        studio->matchShots(mode);
        ASSERT_TRUE(main.runUntil([&] { return !studio->busy(); }, seconds(20)));
    }
    // Looks the shot up again on each call, so one index can be read before and after an undo.
    const Grade& grade(std::size_t i) const { return studio->album().items[i].grade; }
};

// Nothing is selected, so the first shot is the reference and the message counts the other three.
// Exposure is the reference's 0.5 plus the difference in stops: log2(0.18 / 0.09) = 1 gives 1.5,
// and log2(0.18 / 0.36) = -1 gives -0.5.
TEST(StudioBatch, MatchAllCarriesTheLookAndMatchesExposureOneUndoStep) {
    Batch b({"g18.jpg", "g09.jpg", "g36.jpg", "g18b.jpg"});
    b.setGrades([](std::vector<Frame>& items) {
        items[0].grade.look = "Mono";
        items[0].grade.exposure = 0.5;
        items[2].grade.crop = Framing{1, 1.2, 0, 0.5, 0.5};
    });
    b.run(Studio::MatchMode::matchAll);
    EXPECT_EQ(b.studio->message(), "Matched 3 shots · Version A · Ctrl+Z to undo");
    EXPECT_EQ(b.grade(1).look, "Mono");
    EXPECT_NEAR(b.grade(1).exposure, 0.5 + 1, 0.02);  // one stop darker than the reference
    EXPECT_NEAR(b.grade(2).exposure, 0.5 - 1, 0.02);
    EXPECT_TRUE(b.grade(2).crop);  // its own crop stays
    EXPECT_EQ(b.studio->undoStack().size(), 1u);
    // A single undo has to take back the whole run, which is why the stack may hold just one step.
    b.studio->stepHistory(false);
    EXPECT_EQ(b.grade(1).look, "Clean");
}

// The measured gap is log2(0.40 / 0.01), about 5.3 stops, so both the limit on the step and the
// limit on the final exposure come into play.
TEST(StudioBatch, ExposureOnlyKeepsEverythingElseAndLimitsTheStep) {
    Batch b({"g40.jpg", "g01.jpg"});  // more than 4 stops apart
    b.setGrades([](std::vector<Frame>& items) {
        items[0].grade.exposure = 5;
        items[1].grade.look = "Honey";
        items[1].grade.warmth = 12;
        items[1].grade.reduction = 30;
    });
    b.run(Studio::MatchMode::exposureOnly);
    EXPECT_EQ(b.grade(1).exposure, 7);  // 5 + 4 capped at 7
    EXPECT_EQ(b.grade(1).look, "Honey");
    EXPECT_EQ(b.grade(1).warmth, 12);
    EXPECT_EQ(b.grade(1).reduction, 30);
}

// targetGrade takes the receiving shot first and the reference second. It is static, so these
// rules can be checked without a studio or any pictures.
TEST(StudioBatch, CopyExactlyAndTheTargetGradeRules) {
    Frame clipA{Url::fromFilePath("/b/a.mov")}, clipB{Url::fromFilePath("/b/b.mov")}, still{Url::fromFilePath("/b/c.jpg")};
    clipA.grade.temporalAmount = 150;
    clipA.grade.reduction = 20;
    clipA.grade.retainedDetail = 50;
    clipB.grade.camera = "Panasonic V-Log → SDR";
    clipB.grade.retainedDetail = 50;
    auto copy = Studio::targetGrade(clipB, clipA, Studio::MatchMode::copyExactly);
    // The reference's 150 arrives as 100, while the receiving clip keeps its own camera conversion
    // even in an exact copy.
    EXPECT_EQ(copy.temporalAmount, 100);
    EXPECT_EQ(copy.reduction, 20);
    EXPECT_EQ(copy.camera, "Panasonic V-Log → SDR");
    // A still drops the temporal amount that a clip would have received.
    auto toStill = Studio::targetGrade(still, clipA, Studio::MatchMode::copyExactly);
    EXPECT_FALSE(toStill.temporalAmount);
    // Unlike the exact copy, matchAll leaves the reference's reduction of 20 behind.
    auto matched = Studio::targetGrade(clipB, clipA, Studio::MatchMode::matchAll);
    EXPECT_FALSE(matched.reduction);
    EXPECT_FALSE(matched.retainedDetail);  // 50 is the default: absent

    Batch b({"g18.jpg", "g20.jpg"});
    b.setGrades([](std::vector<Frame>& items) { items[0].grade.contrastAmount = 20; });
    b.run(Studio::MatchMode::copyExactly);
    EXPECT_EQ(b.studio->message(), "Copied to 1 shot · Version A · Ctrl+Z to undo");
    EXPECT_EQ(b.grade(1).contrastAmount, 20);
}

// A target with an unknown camera LUT doesn't stop the run: it is left out of the count, named in
// issue() and keeps its grade.
TEST(StudioBatch, SkipsShotsThatCannotTakePartAndNamesThem) {
    Batch b({"g18.jpg", "g20.jpg", "g30.jpg"});
    b.setGrades([](std::vector<Frame>& items) {
        items[0].grade.look = "Mist";
        items[2].grade.camera = "A missing LUT";
    });
    b.run(Studio::MatchMode::lookOnly);
    EXPECT_EQ(b.studio->message(), "Applied look to 1 shot · Version A · Ctrl+Z to undo");
    EXPECT_EQ(b.studio->issue(), "Skipped g30.jpg");
    EXPECT_EQ(b.grade(2).look, "Clean");
}

TEST(StudioBatch, ARunThatChangesNothingRecordsNoStepAndNoHint) {
    Batch b({"g18.jpg", "g20.jpg"});
    b.run(Studio::MatchMode::lookOnly);  // both already show "Clean" at full strength
    // The shot still counts as handled although its grade came out the same; only the undo hint
    // depends on a recorded step.
    EXPECT_EQ(b.studio->message(), "Applied look to 1 shot · Version A");
    EXPECT_TRUE(b.studio->undoStack().empty());
}

TEST(StudioBatch, CancellingLeavesNoTrace) {
    Batch b({"g18.jpg", "g20.jpg", "g30.jpg", "g40.jpg"});
    b.studio->matchShots(Studio::MatchMode::matchAll);
    // busy() is set before matchShots returns, so the cancel below reaches a run that has started
    // but not yet delivered anything.
    EXPECT_EQ(b.studio->busy(), "Matching…");
    b.studio->cancelOperation();
    ASSERT_TRUE(b.main.runUntil([&] { return !b.studio->busy(); }));
    EXPECT_TRUE(b.studio->undoStack().empty());
    EXPECT_FALSE(b.studio->issue());
    EXPECT_FALSE(b.studio->cancelling());
    EXPECT_FALSE(b.studio->hasOperation());
    EXPECT_EQ(b.grade(1).exposure, 0);
}

// Both refusals happen before any work starts. A missing LUT on the reference stops the whole
// match, whereas on a target it only skips that shot.
TEST(StudioBatch, RefusesWhileShotsWaitAndWithAMissingReferenceLut) {
    Batch b({"g18.jpg", "g20.jpg"});
    b.setGrades([](std::vector<Frame>& items) { items[1].needsBalance = true; });
    b.studio->matchShots(Studio::MatchMode::matchAll);
    EXPECT_EQ(b.studio->message(), "Wait for the selected RAW photos to load");
    EXPECT_FALSE(b.studio->busy());
    // Clears the first obstacle, or the second refusal would never be reached.
    b.setGrades([](std::vector<Frame>& items) {
        items[1].needsBalance = false;
        items[0].grade.look = "Gone";
    });
    b.studio->matchShots(Studio::MatchMode::matchAll);
    EXPECT_EQ(b.studio->issue(), "Restore or replace the reference LUT before matching.");
    EXPECT_EQ(b.studio->matchSelectionTitle(), "Match set");
}

TEST(StudioSheets, VersionBSavesKeepTheEditingRange) {
    Batch b({"g18.jpg", "g20.jpg"});
    auto snapshot = *b.studio->currentGradeSnapshot();
    Grade proposal = snapshot.frame.grade;
    // Takes a fresh snapshot on each call, so a refusal here comes from the grade or the missing
    // confirmation, not from staleness. Returns the problem's text, or an empty string if the save
    // went through.
    auto refusal = [&](Grade p, bool confirm = false) {
        try {
            b.studio->saveVisualGradeToB(p, *b.studio->currentGradeSnapshot(), confirm);
        } catch (const Problem& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal(proposal, true), "The grade hasn’t changed.");
    // Each change breaks one rule and leaves the rest of the grade valid. The shadows range is not
    // symmetric: -60 is refused here, yet 75 is accepted below. A camera change is refused even
    // for a built-in conversion.
    for (auto change : std::vector<std::function<void(Grade&)>>{
             [](Grade& g) { g.exposure = 7.5; }, [](Grade& g) { g.mix = 1.1; }, [](Grade& g) { g.shadows = -60; },
             [](Grade& g) { g.highlights = 120; }, [](Grade& g) { g.camera = "Panasonic V-Log → SDR"; }}) {
        Grade p = proposal;
        change(p);
        EXPECT_EQ(refusal(p), "This suggestion is outside the editing range. Try another prompt.");
    }
    Grade good = proposal;
    good.exposure = -7;
    good.shadows = 75;
    EXPECT_EQ(refusal(good), "");
    EXPECT_EQ(b.studio->message(), "Saved to Version B · Ctrl+1 for A · Ctrl+Z to undo");
    const Frame& saved = b.studio->album().items[0];
    // The new grade becomes the active one, and the grade it replaced is kept as the alternate.
    EXPECT_EQ(saved.versionB, true);
    EXPECT_EQ(saved.alternate, proposal);
    EXPECT_EQ(saved.grade, good);
    // The old snapshot is stale now.
    EXPECT_THROW(b.studio->saveVisualGradeToB(good, snapshot, true), Problem);
    b.main.runUntil([&] { return b.studio->preview().has_value(); });
    Grade again = good;
    again.exposure = 1;
    EXPECT_EQ(refusal(again), "Confirm replacing Version B first.");
    // One step back is enough to remove Version B, because the refused saves in between recorded
    // nothing.
    b.studio->stepHistory(false);
    EXPECT_FALSE(b.studio->album().items[0].versionB);
}

TEST(StudioSheets, ShootGradesSaveManyShotsInOneStep) {
    Batch b({"g18.jpg", "g20.jpg", "g30.jpg"});
    auto shoot = b.studio->shootSnapshot(false);
    ASSERT_TRUE(shoot);
    std::unordered_map<Url, Grade> proposals;
    // Every shot starts with its own current grade, so this first set holds nothing new to save.
    for (const auto& shot : shoot->shots) proposals[shot.url] = shot.grade;
    auto refusal = [&](const std::unordered_map<Url, Grade>& p) {
        try {
            b.studio->saveShootGrades(p, *shoot, false, std::nullopt);
        } catch (const Problem& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(refusal(proposals), "Choose at least one shot with a new grade.");
    auto outside = proposals;
    // One URL that isn't in the snapshot is enough to refuse the whole set.
    outside[Url::fromFilePath("/elsewhere.jpg")] = Grade{};
    EXPECT_EQ(refusal(outside), "Some grades are outside the reviewed shots. Review the shoot again.");
    // The first shot stays unchanged, so the message counts two shots rather than three.
    proposals[shoot->shots[1].url].exposure = 0.4;
    proposals[shoot->shots[2].url].exposure = -0.4;
    EXPECT_EQ(refusal(proposals), "");
    EXPECT_EQ(b.studio->message(), "Saved Version B for 2 shots · Ctrl+Z to undo");
    EXPECT_EQ(b.studio->undoStack().size(), 1u);
    EXPECT_EQ(b.grade(1).exposure, 0.4);
    EXPECT_EQ(b.studio->album().items[1].versionB, true);
}

}  // namespace
}  // namespace kelmo
