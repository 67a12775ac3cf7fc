/*
 * Checks the model behind the noise sheet without opening a window: the amounts it starts with,
 * how presets and slider values land in it, which scopes it offers, which shots an apply reaches
 * and when applying is permitted. Rules that need no shot are checked through static functions.
 * The other tests build a model from one Frame, drive its setters and read back amounts, targets,
 * patch and texts. What a setter changes stays in the model, so expectations further down a test
 * depend on the calls above them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "inspector/NoiseStudioModel.h"

namespace kelmo {
namespace {

// NaN compares unequal even to itself, so the cases that store it expect finite amounts, which
// EXPECT_EQ can compare.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Frame shot(const std::string& name) { return Frame{Url::fromFilePath("/s/" + name)}; }
// An argument of std::nullopt leaves that field unset, which is not the same as zero: an ungraded
// photo starts at reduction 50, while a stored 0 on a clip with temporal 40 stays 0.
Grade graded(std::optional<double> reduction, std::optional<double> detail, std::optional<double> temporal) {
    Grade grade;
    grade.reduction = reduction;
    grade.retainedDetail = detail;
    grade.temporalAmount = temporal;
    return grade;
}

// A grade with a stored reduction, or on a clip a stored temporal amount, counts as already
// treated: a missing reduction then reads 0 and missing detail 50. Without either, the proposal
// applies, 50/60/0 for a photo and 20/60/65 for a clip.
TEST(NoiseStudioModel, InitialAmounts) {
    struct Case {
        const char* name;
        Grade grade;
        bool clip;
        NoiseAmounts expected;
    };
    // Expected amounts are in the order reduction, kept detail, temporal. The last row shows that
    // a NaN still counts as stored: reduction and detail become 0 and 50 as for any temporal-only
    // clip, and just the unusable temporal value falls back to the proposed 65.
    const std::vector<Case> cases = {
        {"photo without reduction", {}, false, {50, 60, 0}},
        {"clip without reduction", {}, true, {20, 60, 65}},
        {"stored reduction", graded(30, 80, std::nullopt), false, {30, 80, 0}},
        {"stored reduction, detail unset", graded(30, std::nullopt, 10), true, {30, 50, 10}},
        {"temporal only", graded(std::nullopt, std::nullopt, 40), true, {0, 50, 40}},
        {"temporal only, detail kept", graded(0, 70, 40), true, {0, 70, 40}},
        // A photo's stored temporal amount counts as none: the proposal, not "Apply to 0".
        {"photo with temporal only", graded(std::nullopt, std::nullopt, 40), false, {50, 60, 0}},
        {"photo with both", graded(30, 75, 40), false, {30, 75, 0}},
        {"out of range is clamped", graded(150, -20, 300), true, {100, 0, 100}},
        {"NaN reduction takes the proposal", graded(kNaN, 70, std::nullopt), false, {50, 70, 0}},
        {"infinite values take the proposal", graded(kInf, kInf, kInf), true, {20, 60, 65}},
        {"NaN temporal only", graded(std::nullopt, std::nullopt, kNaN), true, {0, 50, 65}},
    };
    for (const Case& c : cases) EXPECT_EQ(NoiseStudioModel::initialAmounts(c.grade, c.clip), c.expected) << c.name;

    Frame photo = shot("a.jpg");
    photo.grade = graded(std::nullopt, std::nullopt, 40);
    NoiseStudioModel model(photo);
    // Scope is untouched and both lists are empty, so the one target is the model's own shot.
    EXPECT_EQ(model.targets({}, {}).size(), 1u);
    EXPECT_EQ(model.appliedTemporal(), std::nullopt);  // the stored value stays
}

// On a clip each noise-reducing preset lowers the spatial amount and adds a temporal one: gentle
// goes from 30 to 10 with temporal 50, strong from 85 to 50 with temporal 90. The detail amount is
// the same for both kinds.
TEST(NoiseStudioModel, PresetsAndSliders) {
    EXPECT_EQ(NoiseStudioModel::presetAmounts(NoisePreset::off, false), (NoiseAmounts{0, 50, 0}));
    EXPECT_EQ(NoiseStudioModel::presetAmounts(NoisePreset::gentle, false), (NoiseAmounts{30, 75, 0}));
    EXPECT_EQ(NoiseStudioModel::presetAmounts(NoisePreset::gentle, true), (NoiseAmounts{10, 75, 50}));
    EXPECT_EQ(NoiseStudioModel::presetAmounts(NoisePreset::strong, false), (NoiseAmounts{85, 45, 0}));
    EXPECT_EQ(NoiseStudioModel::presetAmounts(NoisePreset::strong, true), (NoiseAmounts{50, 45, 90}));

    NoiseStudioModel model(shot("a.jpg"));
    // Slider values are kept as whole numbers, rounded to the nearest. 37.5 giving 38 rules out
    // cutting off the fraction, and 12.4 giving 12 below rules out rounding up.
    for (double value : {37.6, 37.5}) {
        model.setReduction(value);
        EXPECT_EQ(model.amounts().reduction, 38) << value;
    }
    model.setKeepDetail(12.4);
    EXPECT_EQ(model.amounts().keepDetail, 12);
    model.applyPreset(NoisePreset::gentle);
    EXPECT_EQ(model.amounts(), (NoiseAmounts{30, 75, 0}));
}

// The facts start with whether shots are being chosen, how many are marked and how many the shoot
// holds. A selection is offered while choosing, and just when its count lies strictly between one
// and the whole: with 1 of 5 it would equal "This shot", with 5 of 5 "Whole shoot".
TEST(NoiseStudioModel, ScopeChoices) {
    struct Case {
        const char* name;
        NoiseStudioFacts facts;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"one shot", {false, 1, 1}, {"This shot"}},
        {"not choosing", {false, 5, 5}, {"This shot", "Whole shoot · 5"}},
        {"choosing one", {true, 1, 5}, {"This shot", "Whole shoot · 5"}},
        {"choosing two", {true, 2, 5}, {"This shot", "Selection · 2", "Whole shoot · 5"}},
        {"choosing all", {true, 5, 5}, {"This shot", "Whole shoot · 5"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> titles;
        for (const auto& choice : NoiseStudioModel::scopeChoices(c.facts)) titles.push_back(choice.title);
        EXPECT_EQ(titles, c.titles) << c.name;
    }
}

TEST(NoiseStudioModel, TargetsTitlesAndConfirmation) {
    const std::vector<Frame> all = {shot("a.jpg"), shot("c1.mov"), shot("b.jpg"), shot("c2.MP4")};
    NoiseStudioModel model(all[1]);
    // The scope numbers are 0 for this shot, 1 for the selection and 2 for the whole shoot.
    model.setScope(2);
    // With no spatial reduction left, temporal 60 is the one amount with work to do, and that does
    // not touch photos. The kept detail of 60 from the clip's proposal does not bring them in.
    model.setReduction(0);
    model.setTemporal(60);
    auto targets = model.targets({}, all);
    ASSERT_EQ(targets.size(), 2u);  // only the clips
    EXPECT_EQ(targets[0].url, all[1].url);
    EXPECT_EQ(targets[1].url, all[3].url);
    EXPECT_EQ(NoiseStudioModel::applyTitle(targets.size()), "Apply to 2");
    // Any spatial reduction reaches photos too, so all four shots become targets.
    model.setReduction(10);
    EXPECT_EQ(model.targets({}, all).size(), 4u);
    model.setScope(1);
    // The first list is the selection, and it is what counts in scope 1; the second is the whole
    // shoot.
    EXPECT_EQ(model.targets({all[0], all[1]}, all).size(), 2u);
    model.setScope(0);
    EXPECT_EQ(NoiseStudioModel::applyTitle(model.targets({}, all).size()), "Apply");

    EXPECT_FALSE(NoiseStudioModel::needsConfirmation(1));
    EXPECT_TRUE(NoiseStudioModel::needsConfirmation(2));
    EXPECT_EQ(NoiseStudioModel::confirmationTitle(3), "Update 3 active versions?");
    // The text follows the kind of shot the model was built from: a clip's mentions temporal, a
    // photo's does not.
    EXPECT_EQ(model.confirmationMessage(), "Temporal changes clips only. One undo restores the entire batch.");
    EXPECT_EQ(NoiseStudioModel(all[0]).confirmationMessage(),
              "Only spatial noise reduction and detail change. One undo restores every shot.");
}

// Each row departs from the ready state in one respect, so a failing row names the rule that
// broke. Applying needs a current snapshot, a pair made for exactly the present patch and no
// message.
TEST(NoiseStudioModel, ApplyIsOffUnderEachRule) {
    NoiseStudioModel model(shot("a.jpg"));
    const DetailPatch current = model.patch(2);
    DetailPatch other = current;
    // One step of reduction is enough to make the pair belong to another patch.
    other.reduction += 1;
    const NoiseStudioFacts ready{false, 2, 2, true, false};
    NoiseStudioFacts stale = ready;
    stale.snapshotCurrent = false;
    NoiseStudioFacts preparing = ready;
    preparing.preparing = true;
    struct Case {
        const char* name;
        NoiseStudioFacts facts;
        std::optional<DetailPatch> pair;
        bool message;
        int scope;
        bool enabled;
    };
    // Shots still being prepared hold back the whole shoot but not this shot, hence the scope in
    // each row.
    const std::vector<Case> cases = {
        {"ready", ready, current, false, 0, true},
        {"stale snapshot", stale, current, false, 0, false},
        {"no pair yet", ready, std::nullopt, false, 0, false},
        {"pair of another patch", ready, other, false, 0, false},
        {"message", ready, current, true, 0, false},
        {"preparing, this shot", preparing, current, false, 0, true},
        {"preparing, whole shoot", preparing, current, false, 2, false},
    };
    for (const Case& c : cases) {
        model.setScope(c.scope);
        EXPECT_EQ(model.applyEnabled(c.facts, c.pair, current, c.message), c.enabled) << c.name;
    }
}

TEST(NoiseStudioModel, PatchCentreAndTexts) {
    NoiseStudioModel model(shot("c.mov"));
    // Centre coordinates are held to 0 to 1, and a NaN reads as 0 rather than passing through.
    model.setCenter(-0.2, kNaN);
    EXPECT_EQ(model.centerX(), 0);
    EXPECT_EQ(model.centerY(), 0);
    model.setCenter(1.7, 0.25);
    const DetailPatch patch = model.patch(2);
    // The patch takes the clamped centre, 1.7 becoming 1, and the clip's proposed 20/60/65.
    EXPECT_EQ(patch, (DetailPatch{1, 0.25, 944, 692, 20, 60, 65}));
    EXPECT_EQ(model.spatialLabel(), "Spatial");
    EXPECT_EQ(model.explanation(0), "No adjacent frame here. Only spatial cleanup is visible.");
    EXPECT_EQ(model.explanation(2), "Temporal blends similar pixels across frames. Spatial smooths each frame.");
    // An unknown count of adjacent frames gives the ordinary text; just a known 0 tells of a
    // missing neighbour.
    EXPECT_EQ(model.explanation(std::nullopt),
              "Temporal blends similar pixels across frames. Spatial smooths each frame.");
    EXPECT_EQ(NoiseStudioModel(shot("a.jpg")).spatialLabel(), "Noise reduction");
    EXPECT_EQ(NoiseStudioModel::caption(true, true), "Showing the entire image at 100%.");
    EXPECT_EQ(NoiseStudioModel::caption(false, true), "Drag to inspect another area.");
    EXPECT_EQ(NoiseStudioModel::caption(true, false), "Drag to inspect another area.");
}

}  // namespace
}  // namespace kelmo
