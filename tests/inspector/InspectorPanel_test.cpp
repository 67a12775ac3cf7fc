/*
 * Checks how inspectorPanel turns one InspectorInputs value into the titles, help texts and on/off
 * flags of the panel. Most tests start from ready(), an enabled photo set, and change just the
 * inputs under test, so a differing output can be traced to them. The result is a plain value:
 * after editing the inputs a test calls the function again to see the effect.
 */
#include <gtest/gtest.h>

#include "inspector/InspectorPanel.h"

namespace kelmo {
namespace {

// A photo set of `count` shots, decoded and ready to grade.
InspectorInputs ready(std::size_t count = 1) {
    InspectorInputs in;
    in.hasSource = true;
    in.canGrade = true;
    in.itemCount = count;
    in.selectionCount = count;
    // One shot of the set is the reference, so the targets are one fewer: 12 shots give 11. The
    // count must be at least 1, because 0 minus 1 wraps to a huge unsigned number.
    in.targetCount = count - 1;
    in.current = InspectorInputs::Current{"IMG_0.jpg", false, Grade{}};
    in.matchTitle = "Match set";
    return in;
}

TEST(InspectorPanel, GradingEntriesBySetSize) {
    struct Case {
        // With one shot the visual grade is the prominent entry; from two shots on, the shoot
        // entry appears and takes that place.
        std::size_t count;
        bool visualProminent, shootVisible, shootEnabled;
    } cases[] = {{1, true, false, false}, {2, false, true, true}, {12, false, true, true}};
    for (const auto& c : cases) {
        const InspectorPanel p = inspectorPanel(ready(c.count));
        EXPECT_EQ(p.visualGrade.title, "Visual Grade");
        EXPECT_TRUE(p.visualGrade.enabled);
        EXPECT_EQ(p.visualGrade.prominent, c.visualProminent) << c.count;
        EXPECT_EQ(p.gradeShoot.visible, c.shootVisible) << c.count;
        EXPECT_EQ(p.gradeShoot.enabled, c.shootEnabled) << c.count;
        // Holds at one shot too, where the button is hidden.
        EXPECT_TRUE(p.gradeShoot.prominent);
        EXPECT_EQ(p.gradeShoot.help, "Describe one look for the whole shoot or a selection  Ctrl+Alt+G");
        EXPECT_EQ(p.visualGrade.help, "Describe a look for this shot  Ctrl+Shift+G");
    }
}

TEST(InspectorPanel, PlayingAsksToPauseAndTurnsToolsAndMatchingOff) {
    InspectorInputs in = ready(3);
    in.playing = true;
    in.canGrade = false;  // the studio cannot grade while a clip plays
    const InspectorPanel p = inspectorPanel(in);
    EXPECT_EQ(p.visualGrade.title, "Pause first");
    EXPECT_FALSE(p.visualGrade.enabled);
    EXPECT_FALSE(p.toolsEnabled);
    EXPECT_FALSE(p.matchEnabled);
    // Replaces the "Match set" title that ready() passed in.
    EXPECT_EQ(p.matchTitle, "Pause to match");
    EXPECT_FALSE(p.autoEnabled);
    EXPECT_TRUE(p.enabled);  // the sliders stay usable
}

TEST(InspectorPanel, PreparingHoldsGradeShootAndShowsTheStatusRow) {
    InspectorInputs in = ready(3);
    in.preparing = true;
    const InspectorPanel p = inspectorPanel(in);
    EXPECT_FALSE(p.gradeShoot.enabled);
    EXPECT_EQ(p.gradeShoot.help, "Wait for RAW previews to finish");
    EXPECT_TRUE(p.showsStatus);
    EXPECT_TRUE(p.statusPreparing);
    // Preparing holds back the whole-shoot entry, while the current shot can still be graded.
    EXPECT_TRUE(p.visualGrade.enabled);
}

// Denoise counts as active when the reduction or the temporal amount is above zero, so an unset,
// zero or negative amount leaves it off. Crop goes by presence: a default Framing already
// activates it. Masks need at least one element, so an empty list is the same as no list.
TEST(InspectorPanel, ToolActivityFollowsTheGrade) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(Grade&);
        bool denoise, crop, masks;
    } cases[] = {
        {"new grade", [](Grade&) {}, false, false, false},
        {"reduction 0, temporal 30", [](Grade& g) { g.reduction = 0; g.temporalAmount = 30; }, true, false, false},
        {"reduction 0, temporal unset", [](Grade& g) { g.reduction = 0; }, false, false, false},
        {"reduction 12", [](Grade& g) { g.reduction = 12; }, true, false, false},
        {"negative temporal", [](Grade& g) { g.temporalAmount = -5; }, false, false, false},
        {"empty masks", [](Grade& g) { g.masks = std::vector<LocalMask>{}; }, false, false, false},
        {"one mask", [](Grade& g) { g.masks = std::vector<LocalMask>{LocalMask{}}; }, false, false, true},
        {"default crop", [](Grade& g) { g.crop = Framing{}; }, false, true, false},
    };
    for (const auto& c : cases) {
        InspectorInputs in = ready();
        c.edit(in.current->grade);
        const InspectorPanel p = inspectorPanel(in);
        // The tools are read by position: 0 is denoise, 1 crop, 2 masks.
        EXPECT_EQ(p.tools[0].active, c.denoise) << c.what;
        EXPECT_EQ(p.tools[1].active, c.crop) << c.what;
        EXPECT_EQ(p.tools[2].active, c.masks) << c.what;
    }
    const InspectorPanel p = inspectorPanel(ready());
    EXPECT_EQ(p.tools[0].title, "Denoise");
    EXPECT_EQ(p.tools[0].help, "Reduce noise and inspect detail  D");
    EXPECT_EQ(p.tools[1].help, "Crop and straighten  C");
    EXPECT_EQ(p.tools[2].help, "Adjust part of the frame  M");
}

TEST(InspectorPanel, CameraSectionForClipsInputLUTRowForPhotos) {
    InspectorInputs photo = ready();
    photo.current->grade.camera = "Dusk";
    InspectorPanel p = inspectorPanel(photo);
    EXPECT_EQ(p.inputLUT, "Dusk");
    EXPECT_FALSE(p.showsCamera);

    // The copy differs from the photo just in the clip flag, so that flag alone moves the same
    // camera entry from the LUT row to the camera section.
    InspectorInputs clip = photo;
    clip.current->clip = true;
    p = inspectorPanel(clip);
    EXPECT_FALSE(p.inputLUT);
    EXPECT_TRUE(p.showsCamera);
}

TEST(InspectorPanel, WithoutASourceOrWhileLoadingThePanelIsOff) {
    InspectorInputs in = ready();
    in.hasSource = false;
    EXPECT_FALSE(inspectorPanel(in).enabled);
    in.hasSource = true;
    // A source is not enough by itself: loading switches the panel off until it ends.
    in.loading = true;
    EXPECT_FALSE(inspectorPanel(in).enabled);
    in.loading = false;
    EXPECT_TRUE(inspectorPanel(in).enabled);
}

TEST(InspectorPanel, NoCurrentShotShowsCleanAndNothingActive) {
    // Default inputs have no current shot, so the panel must fill its texts without a grade to
    // read.
    InspectorInputs in;
    const InspectorPanel p = inspectorPanel(in);
    EXPECT_FALSE(p.enabled);
    EXPECT_FALSE(p.visualGrade.enabled);
    EXPECT_FALSE(p.toolsEnabled);
    EXPECT_EQ(p.currentLook, "Clean");
    EXPECT_FALSE(p.strengthLabel);
    EXPECT_FALSE(p.inputLUT);
    EXPECT_FALSE(p.showsCamera);
    for (const auto& tool : p.tools) EXPECT_FALSE(tool.active);
    EXPECT_FALSE(p.matchEnabled);
}

TEST(InspectorPanel, LooksListPickerAndStrength) {
    const std::vector<std::string> builtIn = {"Clean", "Winter", "Honey", "Chrome", "Mist", "Mono"};
    InspectorInputs in = ready();
    in.showCustom = true;  // asked for, but there is nothing imported
    InspectorPanel p = inspectorPanel(in);
    // A request for imported looks falls back to the built-in list while none are imported;
    // otherwise there would be nothing to pick.
    EXPECT_EQ(p.shownLooks, builtIn);
    EXPECT_FALSE(p.showsPicker);
    EXPECT_FALSE(p.pickerImported);
    EXPECT_FALSE(p.strengthLabel);

    in.customLooks = {"Amber", "Dusk", "Teal"};
    p = inspectorPanel(in);
    EXPECT_EQ(p.shownLooks, in.customLooks);
    EXPECT_TRUE(p.showsPicker);
    EXPECT_TRUE(p.pickerImported);
    EXPECT_EQ(p.importedTitle, "Imported (3)");
    in.showCustom = false;
    EXPECT_EQ(inspectorPanel(in).shownLooks, builtIn);

    // A built-in look gets the general label "Strength", an imported one its own name. The
    // untouched grade from ready() gave no label above.
    in.current->grade.look = "Mist";
    EXPECT_EQ(inspectorPanel(in).strengthLabel, "Strength");
    in.current->grade.look = "Dusk";
    EXPECT_EQ(inspectorPanel(in).strengthLabel, "Dusk");
    EXPECT_EQ(inspectorPanel(in).currentLook, "Dusk");
}

// Matching needs at least one target, no marked shot still preparing and no playback. The status
// row follows choosing here: it shows for a lone reference, where matching is off, and stays
// hidden in the playing case. The text is singular for 1 target and plural for 0.
TEST(InspectorPanel, MatchRowAndStatus) {
    struct Case {
        const char* what;
        bool choosing;
        std::size_t selection, targets;
        bool waits, playing;
        const char* targetText;
        bool enabled, status;
    } cases[] = {
        {"one shot", false, 1, 0, false, false, "→  0 targets", false, false},
        {"three marked", true, 3, 2, false, false, "→  2 targets", true, true},
        {"two marked", true, 2, 1, false, false, "→  1 target", true, true},
        {"reference alone", true, 1, 0, false, false, "→  0 targets", false, true},
        {"a marked shot prepares", true, 3, 2, true, false, "→  2 targets", false, true},
        {"playing", false, 4, 3, false, true, "→  3 targets", false, false},
    };
    for (const auto& c : cases) {
        // canGrade stays true from ready(), so the playing case shows that playback alone turns
        // matching off.
        InspectorInputs in = ready(4);
        in.choosing = c.choosing;
        in.selectionCount = c.selection;
        in.targetCount = c.targets;
        in.matchWaits = c.waits;
        in.playing = c.playing;
        const InspectorPanel p = inspectorPanel(in);
        EXPECT_EQ(p.targetText, c.targetText) << c.what;
        EXPECT_EQ(p.matchEnabled, c.enabled) << c.what;
        EXPECT_EQ(p.showsStatus, c.status) << c.what;
        EXPECT_EQ(p.referenceName, "IMG_0.jpg") << c.what;
    }
}

}  // namespace
}  // namespace kelmo
