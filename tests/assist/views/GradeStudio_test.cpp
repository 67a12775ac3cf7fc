// The Visual Grade sheet's model with a real studio on a hand-driven main executor:
// opening and the first proposal, requests that overtake each other, the strength,
// a shot that changes under the sheet, saving as Version B and the summary's lines.
#include "assist/views/GradeStudio.h"

#include <gtest/gtest.h>

#include "assist/GradeHelp.h"
#include "assist/VisualGradeSheet.h"
#include "platform/defaults/UserDefaults.h"
#include "studio/GatedExecutor.h"
#include "studio/StudioFixtures.h"
#include "support/HeldReport.h"

namespace kelmo {
namespace {

// Holds the model alone, without widgets, already opened and started on the first of its requests.
// The help sheet's tests have a Sheet too, and the unnamed namespace keeps the two types apart
// when they are linked together. The grade member belongs to this class and the studio to its
// base, so the model is destroyed before the studio it refers to.
struct Sheet : test::ScratchStudio {
    std::unique_ptr<GradeStudio> grade;
    int dismissed = 0;

    Sheet() {
        studio = std::make_unique<Studio>(test::greyEnvironment(main));
        openSet(2);
        EXPECT_TRUE(main.runUntil([&] { return studio->canGradeCurrentShot(); }));
        open();
    }
    void open() {
        grade = std::make_unique<GradeStudio>(*studio);
        // Set before start(), so the callback is in place whatever the model does from then on.
        // The count in dismissed carries over from one open() to the next.
        grade->setDismiss([this] { ++dismissed; });
        grade->start();
    }
    // Waits until the current request's picture is shown.
    bool shown() {
        return main.runUntil([&] {
            const auto b = grade->blendedGrade();
            // Comparing grades, not just looking for a picture, keeps an older render from ending
            // the wait. A warning ends it as well, so tests that need a picture or a proposal
            // check for it afterwards.
            return (b && grade->picture() && grade->picture()->grade == *b) || grade->warning();
        });
    }
    // Returns a copy, so a frame taken before a save or an undo still holds the old grade
    // afterwards. There must be a current shot, as the result is dereferenced unchecked.
    Frame current() const { return *studio->currentFrame(); }
};

TEST(GradeStudio, OpensAnalysingThenShowsTheNaturalLightProposal) {
    Sheet f;
    ASSERT_TRUE(f.grade->snapshot());
    EXPECT_TRUE(f.grade->isCurrent());
    // The constructor started the model but nothing has driven the main executor since, so the
    // request already exists while its analysis is still to come.
    EXPECT_TRUE(f.grade->isBusy());
    EXPECT_FALSE(f.grade->analysis());
    ASSERT_TRUE(f.grade->request());
    EXPECT_EQ(f.grade->request()->prompt, "Natural light");
    EXPECT_TRUE(f.grade->request()->fromPreset);
    EXPECT_DOUBLE_EQ(f.grade->strength(), 1.0);
    EXPECT_EQ(f.grade->mode(), GradeViewMode::split);
    EXPECT_EQ(f.grade->versionLetter(), "A");
    EXPECT_FALSE(f.grade->canSave());

    ASSERT_TRUE(f.shown()) << f.grade->warning().value_or("");
    EXPECT_FALSE(f.grade->warning());
    EXPECT_TRUE(f.grade->analysis());
    EXPECT_TRUE(f.grade->basePicture());
    EXPECT_TRUE(f.grade->isPresetSelected("Natural light"));
    EXPECT_FALSE(f.grade->isBusy());
    ASSERT_TRUE(f.grade->blendedGrade());
    // Whether the proposal changes anything depends on the shot, so the rule itself is checked:
    // saving is offered exactly when the blended grade differs from the shot's own.
    EXPECT_EQ(f.grade->canSave(), !(*f.grade->blendedGrade() == f.current().grade));
    // The thumbnails fill in after the analysis, one per preset.
    ASSERT_TRUE(f.main.runUntil([&] { return f.grade->presetPictures().size() == 4; }));
    for (const auto& [title, picture] : f.grade->presetPictures())
        EXPECT_LE(std::max(picture.width(), picture.height()), 320) << title;
}

TEST(GradeStudio, TwoQuickSubmitsKeepOnlyTheSecond) {
    Sheet f;
    ASSERT_TRUE(f.shown());
    f.grade->setPrompt("much warmer");
    f.grade->previewPrompt();
    // Copied, because the next submit replaces the request inside the model.
    const auto first = *f.grade->request();
    f.grade->setPrompt("much cooler");
    // Sent before the main executor runs again, so the first request is still unanswered when the
    // second takes over.
    f.grade->previewPrompt();
    const auto second = *f.grade->request();
    EXPECT_FALSE(first == second);
    ASSERT_TRUE(f.shown());
    ASSERT_TRUE(f.grade->proposal());
    EXPECT_TRUE(f.grade->proposal()->request == second);
    EXPECT_LT(f.grade->blendedGrade()->warmth, f.current().grade.warmth);
    // The same text again is a new request.
    f.grade->previewPrompt();
    // The texts are the same, so a request's identity must hold more than its prompt. Otherwise a
    // late answer to the old request would pass for the new one's. The old proposal goes at once,
    // before a new one arrives.
    EXPECT_FALSE(*f.grade->request() == second);
    EXPECT_FALSE(f.grade->proposal());
}

TEST(GradeStudio, StrengthZeroGivesTheAnalysedGradeAndNoSave) {
    Sheet f;
    f.grade->setPrompt("much warmer, more contrast");
    f.grade->previewPrompt();  // ignored until the analysis; the request stays
    ASSERT_TRUE(f.shown());
    ASSERT_TRUE(f.grade->canSave());
    f.grade->setStrength(0);
    // Strength blends from the analysed grade to the proposal. At 0 nothing of the proposal is
    // left, so a save would store the grade the shot already has, and canSave turns false.
    EXPECT_TRUE(*f.grade->blendedGrade() == f.grade->analysis()->grade);
    ASSERT_TRUE(f.shown());
    EXPECT_FALSE(f.grade->canSave());
    EXPECT_EQ(f.grade->summaryHint(), "Increase strength to apply this grade.");

    // A render that finishes after the strength moved is dropped: only the last shows.
    f.grade->setStrength(0.5);
    // Both changes come before the wait, so a render for 0.5 may still be on its way. Its grade
    // doesn't match the blend at 0.3, and it must not be shown.
    f.grade->setStrength(0.3);
    ASSERT_TRUE(f.shown());
    EXPECT_TRUE(f.grade->picture()->grade == *f.grade->blendedGrade());
    EXPECT_DOUBLE_EQ(f.grade->strength(), 0.3);
}

TEST(GradeStudio, DraggingOnTheTrackJumpsOnlyWithAProposal) {
    Sheet f;
    // With a proposal, x = 10 would mean strength 0. The value stays at 1.0 because there is
    // nothing to blend yet.
    f.grade->dragStrength(10, 220);
    EXPECT_DOUBLE_EQ(f.grade->strength(), 1.0) << "no blended grade yet";
    ASSERT_TRUE(f.shown());
    // On a track 220 wide the margins of 10 leave 200 for the range, so strength is (x - 10) /
    // 200: 54 gives 44 / 200 = 0.22. Positions outside, such as -5 and 400, are held at 0 and 1.
    const struct {
        double x, strength;
    } cases[] = {{10, 0}, {210, 1}, {110, 0.5}, {-5, 0}, {400, 1}, {54, 0.22}};
    for (const auto& c : cases) {
        f.grade->dragStrength(c.x, 220);
        EXPECT_DOUBLE_EQ(f.grade->strength(), c.strength) << c.x;
    }
    f.grade->setStrength(0.456);
    // Strength is rounded to whole hundredths, the steps that the percent text can show.
    EXPECT_DOUBLE_EQ(f.grade->strength(), 0.46);
}

TEST(GradeStudio, AKeystrokeClearsTheRequestAndSpacesAskForNothing) {
    Sheet f;
    ASSERT_TRUE(f.shown());
    f.grade->setPrompt("crop it");
    EXPECT_FALSE(f.grade->request());
    f.grade->previewPrompt();
    // Even a prompt that can't be met becomes a request first, and its refusal arrives through the
    // main executor. That is why the test waits for the error and doesn't expect it straight after
    // previewPrompt().
    ASSERT_TRUE(f.main.runUntil([&] { return f.grade->previewError().has_value(); }));
    EXPECT_EQ(*f.grade->previewError(), "Kelmo can adjust light, color and the look. Describe just those changes.");
    EXPECT_FALSE(f.grade->blendedGrade());
    EXPECT_FALSE(f.grade->canSave());
    EXPECT_FALSE(f.grade->isBusy());

    // A single further character takes away everything that belonged to the old text, the error
    // included, so no message stays beside a prompt it wasn't about.
    f.grade->setPrompt("crop it!");
    EXPECT_FALSE(f.grade->request());
    EXPECT_FALSE(f.grade->proposal());
    EXPECT_FALSE(f.grade->picture());
    EXPECT_FALSE(f.grade->previewError());
    EXPECT_FALSE(f.grade->isPresetSelected("Natural light"));
    EXPECT_EQ(f.grade->summaryHint(), "Press Return to preview your prompt.");

    f.grade->setPrompt("   \n ");
    f.grade->previewPrompt();
    EXPECT_FALSE(f.grade->request());
    EXPECT_EQ(f.grade->summaryHint(), "Describe a look or choose a preview.");

    // The model doesn't cut the text to 320 itself. It takes the request and answers with an
    // error, by the same path as the refusal above.
    f.grade->setPrompt(std::string(2000, 'a'));
    f.grade->previewPrompt();
    ASSERT_TRUE(f.main.runUntil([&] { return f.grade->previewError().has_value(); }));
    EXPECT_EQ(*f.grade->previewError(), "Shorten the description to 320 characters or fewer.");

    // A preset empties the prompt and its card is selected while its request is current.
    f.grade->preview("Moody", true);
    EXPECT_EQ(f.grade->prompt(), "");
    EXPECT_TRUE(f.grade->isPresetSelected("Moody"));
    EXPECT_FALSE(f.grade->isPresetSelected("Golden hour"));
    EXPECT_FALSE(f.grade->previewError());
    EXPECT_FALSE(f.studio->canUndo()) << "the document is unchanged";
}

TEST(GradeStudio, ClosingTheSheetWaitsForTheAnalysisOnItsWay) {
    Sheet f;
    // Closes the sheet made by the fixture, so the one analysis under test is that of the next
    // sheet.
    f.grade.reset();
    auto pool = std::make_shared<test::GatedExecutor>();
    // Set before start(), or the report could be posted before anything holds it back. From here
    // on, posts from the pool's thread stop on their way to the main executor.
    f.main.holdPostsFrom(test::threadOf(*pool));
    f.grade = std::make_unique<GradeStudio>(*f.studio, nullptr, pool);
    f.grade->start();
    ASSERT_TRUE(f.main.waitForHeldPost()) << "the analysis reports back";
    // The sheet is destroyed at the worst moment, with its report posted but not delivered. The
    // destructor has to wait for that report, or the worker could go on using a model that is
    // gone.
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(f.main, [&] { f.grade.reset(); }));
    f.main.runPending();  // the report finds no sheet
}

TEST(GradeStudio, AChangedShotDropsEveryResult) {
    Sheet f;
    ASSERT_TRUE(f.shown());
    f.grade->setPrompt("warmer");
    f.grade->previewPrompt();
    // The prompt was sent but the main executor hasn't run since, so its result is still
    // outstanding when the shot changes.
    f.studio->selectAdjacentShot(1);
    EXPECT_FALSE(f.grade->isCurrent());
    EXPECT_FALSE(f.grade->canSave());
    EXPECT_FALSE(f.grade->isBusy());
    EXPECT_FALSE(f.grade->effectiveRequest());
    // The condition is never true, so this keeps the main executor running for the full 300 ms and
    // gives a late result every chance to arrive. The returned false is expected and ignored.
    f.main.runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(f.grade->proposal());
    EXPECT_FALSE(f.grade->blendedGrade());
    f.grade->preview("Moody", true);
    // request() still holds the last one asked, whereas effectiveRequest() above is empty once the
    // shot has changed.
    EXPECT_EQ(f.grade->request()->prompt, "warmer") << "a stale sheet asks for nothing";
}

TEST(GradeStudio, SavingStoresVersionBAsOneUndoStep) {
    Sheet f;
    f.grade->setPrompt("much warmer");
    f.grade->previewPrompt();
    ASSERT_TRUE(f.shown());
    ASSERT_TRUE(f.grade->canSave());
    const Grade before = f.current().grade;
    // Taken before the save, which changes the shot and leaves the model no longer current.
    const Grade saved = *f.grade->blendedGrade();
    // The argument says whether replacing was confirmed. False is enough here, because the shot
    // has no Version B to lose.
    f.grade->save(false);
    EXPECT_TRUE(f.grade->saved());
    EXPECT_EQ(f.dismissed, 1);
    EXPECT_FALSE(f.grade->isCurrent());
    const Frame shot = f.current();
    EXPECT_TRUE(shot.showsVersionB());
    EXPECT_TRUE(shot.grade == saved);
    // The alternate holds the version not on show. With B showing, that is A, which must equal the
    // grade from before the save.
    ASSERT_TRUE(shot.alternate);
    EXPECT_TRUE(*shot.alternate == before) << "Version A is unchanged";
    EXPECT_EQ(f.studio->message().value_or(""), "Saved to Version B \xC2\xB7 Ctrl+1 for A \xC2\xB7 Ctrl+Z to undo");
    // Steps back once. Both the version on show and its grade return together, which proves that
    // the save was a single step.
    f.studio->stepHistory(false);
    EXPECT_FALSE(f.current().showsVersionB());
    EXPECT_TRUE(f.current().grade == before);
}

TEST(GradeStudio, WithVersionBTheReplaceMustBeConfirmed) {
    Sheet f;
    f.grade->setPrompt("much warmer");
    f.grade->previewPrompt();
    ASSERT_TRUE(f.shown());
    f.grade->save(false);
    ASSERT_TRUE(f.current().showsVersionB());

    // A new model over the same studio. The shot shows Version B now, so that is the version
    // graded and the one a save would replace.
    f.open();
    EXPECT_TRUE(f.grade->hasVersionB());
    EXPECT_EQ(f.grade->versionLetter(), "B");
    f.grade->setPrompt("much cooler");
    f.grade->previewPrompt();
    ASSERT_TRUE(f.shown());
    ASSERT_TRUE(f.grade->canSave());
    const Grade b = f.current().grade;
    // The alert's "Cancel" closes it and saves nothing.
    f.grade->setConfirmReplace(true);
    f.grade->setConfirmReplace(false);
    EXPECT_TRUE(f.current().grade == b);
    // An unconfirmed save is refused with the studio's sentence, which blocks saving.
    f.grade->save(false);
    EXPECT_EQ(f.grade->error().value_or(""), "Confirm replacing Version B first.");
    EXPECT_FALSE(f.grade->saved());
    EXPECT_FALSE(f.grade->canSave());
    EXPECT_EQ(f.grade->warning().value_or(""), "Confirm replacing Version B first.");
    // The error from the refused save keeps canSave false, and save() respects that even when the
    // replacement is confirmed. Only a new prompt or sheet state can lead on, and the test takes a
    // fresh sheet below.
    f.grade->save(true);
    EXPECT_TRUE(f.current().grade == b) << "the button stays off after a failed save";

    f.open();
    f.grade->setPrompt("much cooler");
    f.grade->previewPrompt();
    ASSERT_TRUE(f.shown());
    const Grade replacement = *f.grade->blendedGrade();
    f.grade->save(true);  // "Replace Version B"
    EXPECT_TRUE(f.grade->saved());
    EXPECT_TRUE(f.current().grade == replacement);
}

TEST(GradeStudio, TheAdjustmentListFollowsTheStrength) {
    Sheet f;
    f.grade->setPrompt("much warmer, lift shadows, more contrast");
    f.grade->previewPrompt();
    ASSERT_TRUE(f.shown());
    const auto lines = f.grade->adjustmentLines();
    ASSERT_FALSE(lines.empty());
    // The free function lists what differs between two grades. The model must give it the blended
    // grade against the shot's own, not the proposal at full strength.
    EXPECT_EQ(lines, kelmo::adjustmentLines(*f.grade->blendedGrade(), f.current().grade));
    f.grade->setStrength(0);
    EXPECT_TRUE(f.grade->adjustmentLines() ==
                kelmo::adjustmentLines(f.grade->analysis()->grade, f.current().grade));
}

TEST(GradeStudio, TurningTheOnDeviceModelOnOrOffReadsATypedPromptAgain) {
    Sheet f;
    ASSERT_TRUE(f.shown());
    // Declared before help, which receives its address, so it is destroyed after it.
    MemoryUserDefaults defaults;
    GradeHelp help(f.main, nullptr, &defaults);  // the help sheet's switch
    // A preset's request stays as it is.
    const GradeStudio::Request preset = *f.grade->request();
    help.setUseLocalHelpModel(false);
    // A preset isn't read from typed text, so the switch gives no reason to ask for it again.
    EXPECT_EQ(f.grade->request(), preset);
    // A typed one is asked again.
    f.grade->setPrompt("  warmer and brighter ");
    f.grade->previewPrompt();
    ASSERT_TRUE(f.shown());
    const GradeStudio::Request typed = *f.grade->request();
    help.setUseLocalHelpModel(true);
    ASSERT_TRUE(f.grade->request());
    // The help object was never handed this model, yet its switch reaches it. The request is new
    // although its text is the same, and the prompt compared below has lost the spaces typed
    // around it.
    EXPECT_FALSE(*f.grade->request() == typed);
    EXPECT_EQ(f.grade->request()->prompt, "warmer and brighter");
    EXPECT_FALSE(f.grade->request()->fromPreset);
    EXPECT_TRUE(f.shown());
}

}  // namespace
}  // namespace kelmo
