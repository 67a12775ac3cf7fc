/*
 * Applies noise-reduction amounts to shots through Studio::applyDenoise and checks what reaches
 * their grades, the undo stack and the message line. A call carries an optional temporal amount,
 * the target frames, a grade snapshot, a reduction and a detail value. Targets must match the
 * album's present frames and the snapshot must still fit the shot, so the tests fetch both afresh
 * after an edit unless they want a refusal. A refused call throws Problem and leaves no undo step.
 */
#include <gtest/gtest.h>

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

// A studio showing its first shot, ready to grade.
struct Denoising {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;

    explicit Denoising(std::vector<std::string> names) {
        // Each name, photo or clip, loads as the same flat clip. Only the temporal flag varies: it
        // follows the grade's stored amount, and an absent amount counts as 0.
        studio = test::studioShowing(main, [](const Frame& frame, double, double) {
            Source s = test::flatClip();
            s.temporal = frame.grade.temporalAmount.value_or(0) > 0;  // as a clip's load says
            return s;
        }, names);
    }
    // The snapshot a sheet would open with once the shot is ready again.
    GradeSnapshot snapshot() {
        // The result of runUntil isn't checked here. If the wait ends without a snapshot, the test
        // below turns that into an exception instead of dereferencing an empty optional.
        main.runUntil([&] { return studio->currentGradeSnapshot().has_value(); });
        auto snapshot = studio->currentGradeSnapshot();
        if (!snapshot) throw std::runtime_error("the shot never became ready");
        return *snapshot;
    }
    std::vector<Frame> all() const { return studio->album().items.toVector(); }
    const Grade& grade(std::size_t i) const { return studio->album().items[i].grade; }
    // Turns the thrown Problem into its text so that a refusal can be compared in one line. An
    // empty string means the call was accepted, and then the edit has really been applied.
    std::string refusal(std::optional<double> temporal, const std::vector<Frame>& targets, const GradeSnapshot& s,
                        double reduction, double detail) {
        try {
            studio->applyDenoise(temporal, targets, s, reduction, detail);
        } catch (const Problem& p) {
            return p.what();
        }
        return "";
    }
};

TEST(StudioDenoise, StoresWhatTheAmountsMean) {
    struct Case {
        const char* name;
        double reduction, detail;
        std::optional<double> reductionStored, detailStored;
    };
    // Default values are stored as nothing. Reduction 0 clears both fields, even with detail 80,
    // and detail 50 is the default, so 30 with 50 stores only the 30.
    const std::vector<Case> cases = {
        {"off with detail 80", 0, 80, std::nullopt, std::nullopt},
        {"30 with the default detail", 30, 50, 30, std::nullopt},
        {"30 with detail 80", 30, 80, 30, 80},
        {"100 at the top", 100, 100, 100, 100},
    };
    for (const Case& c : cases) {
        Denoising f({"a.jpg"});
        f.studio->applyDenoise(std::nullopt, {f.all()[0]}, f.snapshot(), c.reduction, c.detail);
        EXPECT_EQ(f.grade(0).reduction, c.reductionStored) << c.name;
        EXPECT_EQ(f.grade(0).retainedDetail, c.detailStored) << c.name;
    }
}

TEST(StudioDenoise, TemporalReachesClipsOnlyAsOneStep) {
    // The photo sits between two clips, so one call has to skip it for the temporal amount and
    // still give it the reduction.
    Denoising f({"c.mov", "a.jpg", "d.mp4"});
    f.studio->applyDenoise(40.0, f.all(), f.snapshot(), 30, 50);
    EXPECT_EQ(f.grade(0).temporalAmount, 40);
    EXPECT_FALSE(f.grade(1).temporalAmount);
    EXPECT_EQ(f.grade(1).reduction, 30);
    EXPECT_EQ(f.grade(2).temporalAmount, 40);
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_EQ(f.studio->message(), "Noise reduction updated · Ctrl+Z to undo");

    // The same values again change nothing and post nothing.
    f.studio->showMessage(std::nullopt);
    // The targets are read again because the first call changed the frames; the old copies would
    // no longer match the album.
    f.studio->applyDenoise(40.0, f.all(), f.snapshot(), 30, 50);
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_FALSE(f.studio->message());

    // No temporal amount leaves the stored one alone; one undo restores every shot.
    f.studio->applyDenoise(std::nullopt, f.all(), f.snapshot(), 0, 50);
    EXPECT_EQ(f.grade(0).temporalAmount, 40);
    EXPECT_FALSE(f.grade(0).reduction);
    // The first undo brings back the reduction of 30 that the last call cleared. The second takes
    // back the first call, for all three shots at once.
    f.studio->stepHistory(false);
    EXPECT_EQ(f.grade(1).reduction, 30);
    f.studio->stepHistory(false);
    EXPECT_FALSE(f.grade(0).temporalAmount);
    EXPECT_FALSE(f.grade(2).reduction);
}

// Two sentences tell the causes apart: kReopenDenoise for amounts out of range and a stale
// snapshot, kDenoiseUnavailable for targets that don't fit the album or have failed.
TEST(StudioDenoise, Refusals) {
    Denoising f({"a.jpg", "b.jpg", "c.mov"});
    const GradeSnapshot snapshot = f.snapshot();
    const std::vector<Frame> all = f.all();
    const std::string reopen = Studio::kReopenDenoise, wait = Studio::kDenoiseUnavailable;
    EXPECT_EQ(f.refusal(std::nullopt, all, snapshot, 101, 50), reopen);
    // NaN compares false against both limits, so a range check written as two "outside"
    // comparisons would let it through.
    EXPECT_EQ(f.refusal(std::nullopt, all, snapshot, std::nan(""), 50), reopen);
    EXPECT_EQ(f.refusal(std::nullopt, all, snapshot, 30, -1), reopen);
    EXPECT_EQ(f.refusal(-5.0, all, snapshot, 30, 50), reopen);
    EXPECT_EQ(f.refusal(std::nullopt, {all[1]}, snapshot, 30, 50), wait);  // lacks the sheet's shot
    EXPECT_EQ(f.refusal(std::nullopt, {all[0], all[0]}, snapshot, 30, 50), wait);
    EXPECT_EQ(f.refusal(std::nullopt, {all[1], all[0]}, snapshot, 30, 50), wait);  // not document order
    // The URL still matches and only the exposure differs, so targets are compared by content and
    // not just by file.
    Frame changed = all[1];
    changed.grade.exposure = 1;
    EXPECT_EQ(f.refusal(std::nullopt, {all[0], changed}, snapshot, 30, 50), wait);
    std::unordered_map<Url, std::string> failures{{all[2].url, "This clip can’t be opened."}};
    f.studio->setFailures(failures);
    // One failed clip among the targets refuses the whole call, although the two photos are fine.
    EXPECT_EQ(f.refusal(std::nullopt, all, snapshot, 30, 50), wait);
    f.studio->setFailures({});
    EXPECT_TRUE(f.studio->undoStack().empty());

    // A stale snapshot: the shot was edited meanwhile.
    Grade edited = f.grade(0);
    edited.exposure = 0.5;
    f.studio->applyGrade(edited);
    const auto steps = f.studio->undoStack().size();
    // The target is read after the edit and so matches the album. That leaves the old snapshot as
    // the reason, hence the reopen sentence.
    EXPECT_EQ(f.refusal(std::nullopt, {f.all()[0]}, snapshot, 30, 50), reopen);
    EXPECT_EQ(f.studio->undoStack().size(), steps);
    EXPECT_FALSE(f.grade(0).reduction);
}

}  // namespace
}  // namespace kelmo
