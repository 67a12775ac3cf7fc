/*
 * Checks when the noise reduction sheet lets its settings be applied, and to which shots. Each
 * change of settings makes a new patch, and a background reader and queue must produce the
 * matching pair of detail images before Apply is enabled. Pressing Apply then either edits the
 * studio at once or, for several targets, opens a confirmation. Tests therefore wait for the pair
 * after every change that they mean to apply.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "studio/DenoiseSheet.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

// The sheet is declared last and so destroyed first, while the studio and main executor it relies
// on still exist.
struct Sheet {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;
    std::unique_ptr<DenoiseSheet> sheet;

    explicit Sheet(std::vector<std::string> names) {
        studio = test::studioShowing(main, [](const Frame&, double, double) { return test::flatClip(); }, names);
        auto reader = std::make_shared<NoiseReader>([](const Frame&, double, double, const CancellationToken&) {
            Source s;
            s.image = pixel::Image::constant({0.2, 0.2, 0.2, 1}).cropped({0, 0, 640, 480});
            return s;
        });
        // The snapshot is dereferenced unchecked, so the studio must already show a shot; names
        // must not be empty.
        sheet = std::make_unique<DenoiseSheet>(*studio, *studio->currentGradeSnapshot(), 1, reader,
                                               QueueExecutor::serial("test.denoise"));
    }
    // Comparing patches matters: a pair left from earlier settings does not end the wait.
    bool awaitPair() {
        main.advance(seconds(0.05));
        return main.runUntil([&] { return sheet->detail().pair() && sheet->detail().pair()->patch == sheet->patch(); });
    }
    const Grade& grade(std::size_t i) const { return studio->album().items[i].grade; }
};

TEST(DenoiseSheet, ApplyWaitsForThePairOfTheCurrentPatch) {
    Sheet f({"a.jpg"});
    EXPECT_FALSE(f.sheet->applyEnabled());
    // A false return means nothing was applied, either because Apply is off or because a
    // confirmation opened first.
    EXPECT_FALSE(f.sheet->pressApply());
    ASSERT_TRUE(f.awaitPair());
    EXPECT_TRUE(f.sheet->applyEnabled());
    f.sheet->applyPreset(NoisePreset::strong);
    EXPECT_FALSE(f.sheet->applyEnabled());  // until its own pair arrives
    ASSERT_TRUE(f.awaitPair());
    EXPECT_EQ(f.sheet->applyTitle(), "Apply");
    EXPECT_TRUE(f.sheet->pressApply());  // one target: no confirmation
    // The strong preset stands for reduction 85 and retained detail 45.
    EXPECT_EQ(f.grade(0).reduction, 85);
    EXPECT_EQ(f.grade(0).retainedDetail, 45);
    EXPECT_EQ(f.studio->message(), "Noise reduction updated · Ctrl+Z to undo");
}

TEST(DenoiseSheet, TwoTargetsAskFirst) {
    Sheet f({"c1.mov", "a.jpg", "c2.mov"});
    ASSERT_TRUE(f.awaitPair());
    // With reduction at 0 only the temporal amount is left, which applies to clips. Of the three
    // shots in scope the photo drops out, hence 2 in the title.
    f.sheet->setReduction(0);
    f.sheet->setTemporal(60);
    f.sheet->setScope(2);
    ASSERT_TRUE(f.awaitPair());
    EXPECT_EQ(f.sheet->applyTitle(), "Apply to 2");  // the clips only
    EXPECT_FALSE(f.sheet->pressApply());
    EXPECT_TRUE(f.sheet->confirming());
    f.sheet->cancelConfirmation();
    EXPECT_FALSE(f.sheet->confirming());
    EXPECT_TRUE(f.studio->undoStack().empty());
    EXPECT_FALSE(f.sheet->pressApply());
    EXPECT_TRUE(f.sheet->confirm());
    EXPECT_EQ(f.grade(0).temporalAmount, 60);
    EXPECT_EQ(f.grade(2).temporalAmount, 60);
    EXPECT_FALSE(f.grade(1).temporalAmount);
    // Both clips change in a single undo step, and the cancelled attempt added none.
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
}

TEST(DenoiseSheet, ARefusalStaysOverTheDetailAndKeepsApplyOff) {
    Sheet f({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(f.awaitPair());
    // Chosen shots that leave out the sheet's own shot.
    f.studio->beginChoosingShots();
    // Marks b.jpg and c.jpg, which makes the selection a scope of its own at index 1.
    f.studio->view().setMarked({f.studio->album().items[1].url, f.studio->album().items[2].url});
    ASSERT_EQ(f.studio->selectionCount(), 2u);
    auto choices = f.sheet->scopeChoices();
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[1].title, "Selection · 2");
    f.sheet->setScope(1);
    if (f.sheet->pressApply()) FAIL();
    ASSERT_TRUE(f.sheet->confirming());
    // The refusal comes only on confirming; pressing Apply still opened the confirmation.
    EXPECT_FALSE(f.sheet->confirm());
    EXPECT_EQ(f.sheet->detail().message(), Studio::kDenoiseUnavailable);
    EXPECT_FALSE(f.sheet->applyEnabled());
    // A new setting makes a new patch, and once its pair arrives the refusal message is gone.
    f.sheet->setReduction(20);
    ASSERT_TRUE(f.awaitPair());
    EXPECT_FALSE(f.sheet->detail().message());
}

}  // namespace
}  // namespace kelmo
