/*
 * Checks the help text built from a snapshot of the editor: a status line, a suggested topic and
 * the steps of a guide. The functions of HelpGuides pick sentences by the snapshot's flags and
 * numbers, so a test changes a field and asks again. Tests that look at one step use its index,
 * which makes the order of steps in a guide part of what is checked. Another test runs through the
 * full topic list and keeps words of a different platform out of the texts.
 */
#include "assist/HelpGuides.h"

#include <gtest/gtest.h>

#include "assist/HelpRouter.h"

namespace kelmo {
namespace {

using enum HelpTopic;

// Starts from a snapshot that counts as a selected shot, since a default HelpSnapshot reads as no
// shot selected. The tests then set just the fields they are about.
HelpSnapshot shot(const char* kind = "RAW photo") {
    HelpSnapshot s;
    s.shotCount = 24;
    s.kind = kind;
    return s;
}

TEST(HelpGuides, StatusLine) {
    HelpSnapshot s = shot();
    s.exposure = 0.35;
    EXPECT_EQ(HelpGuides::statusLine(s), "RAW photo   ·   Version A   ·   +0.35 EV   ·   24 shots");
    s.exposure = -1;
    s.showingB = true;
    s.shotCount = 1;
    EXPECT_EQ(HelpGuides::statusLine(s), "RAW photo   ·   Version B   ·   -1.00 EV   ·   1 shot");
    // Zero keeps a plus sign and two decimals. A selection count takes the place of the shot
    // count, so the single shot set above is no longer mentioned.
    s.exposure = 0;
    s.selectedCount = 1;
    EXPECT_EQ(HelpGuides::statusLine(s), "RAW photo   ·   Version B   ·   +0.00 EV   ·   1 selected");
    EXPECT_EQ(HelpGuides::statusLine(HelpSnapshot{}), "No shot selected");
}

TEST(HelpGuides, DefaultTopicRules) {
    struct Case {
        const char* what;
        HelpSnapshot snapshot;
        HelpTopic topic;
    };
    // Takes a generic lambda, so a row can state its change to a fresh shot() in place.
    auto with = [](auto change) {
        HelpSnapshot s = shot();
        change(s);
        return s;
    };
    // Two rows set a second condition to fix the priority: a missing LUT wins over playing, and
    // playing wins over near-white pixels. The near-white limit is exclusive, so 1.0 stays with
    // naturalColor and 1.01 moves to tooBright.
    const Case cases[] = {
        {"no shot", HelpSnapshot{}, startEditing},
        {"missing LUT", with([](auto& s) { s.missingLUT = true; s.playing = true; }), exportFailed},
        {"failed", with([](auto& s) { s.failed = true; }), exportFailed},
        {"playing", with([](auto& s) { s.playing = true; s.nearWhite = 50; }), playClip},
        {"near white 1.0", with([](auto& s) { s.nearWhite = 1.0; }), naturalColor},
        {"near white 1.01", with([](auto& s) { s.nearWhite = 1.01; }), tooBright},
        {"choosing", with([](auto& s) { s.selectedCount = 2; }), matchScene},
        {"plain", shot(), naturalColor},
    };
    for (const Case& c : cases) EXPECT_EQ(HelpGuides::defaultTopic(c.snapshot), c.topic) << c.what;
}

TEST(HelpGuides, PauseHintStartsThePauseSensitiveSteps) {
    HelpSnapshot s = shot("Video");
    s.playing = true;
    // Each pair names the step that opens with the pause hint. It is step 0 except in
    // naturalColor, where it is step 1.
    const std::pair<HelpTopic, std::size_t> steps[] = {
        {denoise, 0}, {cropAndStraighten, 0}, {localMasks, 0}, {naturalColor, 1}, {whiteBalance, 0},
        {tooYellow, 0}, {tooBlue, 0}, {tooBright, 0}, {tooDark, 0}, {matchScene, 0},
        {matchBrightnessOnly, 0}, {shareLookOnly, 0},
    };
    for (auto [topic, index] : steps) {
        EXPECT_TRUE(HelpGuides::guide(topic, s)[index].starts_with("Press Space to pause first. ")) << title(topic);
        // The same step must lose the hint once playback stops; playing is set back afterwards so
        // that the next topic starts from the same state.
        s.playing = false;
        EXPECT_FALSE(HelpGuides::guide(topic, s)[index].starts_with("Press Space")) << title(topic);
        s.playing = true;
    }
}

TEST(HelpGuides, VersionHint) {
    HelpSnapshot s = shot();
    EXPECT_EQ(HelpGuides::guide(twoVersions, s)[0], "Press Ctrl+2 to copy A into B before experimenting.");
    s.hasAlternate = true;
    EXPECT_EQ(HelpGuides::guide(twoVersions, s)[0], "Press Ctrl+2 to review the existing B edit.");
    // hasAlternate is still true here, so this also shows that viewing B takes precedence over the
    // mere existence of B.
    s.showingB = true;
    EXPECT_EQ(HelpGuides::guide(twoVersions, s)[0], "You’re working on B. Press Ctrl+1 to view A.");
    EXPECT_EQ(HelpGuides::guide(tooDark, s)[2], "You’re working on B. Press Ctrl+1 to view A. Raising exposure can reveal noise.");
}

TEST(HelpGuides, ShareSentences) {
    HelpSnapshot s = shot();
    s.shotCount = 2;
    EXPECT_EQ(HelpGuides::shareSentence(s), "1 other shot will receive version A.");
    // The current shot is left out of the count: 4 shots give 3 others, and 2 give the singular
    // form.
    s.shotCount = 4;
    s.showingB = true;
    EXPECT_EQ(HelpGuides::shareSentence(s), "3 other shots will receive version B.");
    s.shotCount = 10;
    // A selection of one shot has no others to share with, even among 10 shots, so the text asks
    // for more.
    s.selectedCount = 1;
    EXPECT_EQ(HelpGuides::shareSentence(s), "Click the other shots in the filmstrip to include them.");
    EXPECT_EQ(HelpGuides::statusLine(s).substr(HelpGuides::statusLine(s).size() - 10), "1 selected");
    EXPECT_EQ(HelpGuides::guide(matchScene, s)[1].rfind("Click the other shots in the filmstrip to include them. ", 0), 0u);
    s = shot();
    s.shotCount = 1;
    EXPECT_EQ(HelpGuides::shareSentence(s), "Add at least two shots with similar lighting.");
    EXPECT_EQ(HelpGuides::guide(shareLookOnly, s)[1],
              "Add at least two shots with similar lighting. Open the arrow beside Match and choose Apply look only to "
              "keep individual exposure and white balance.");
}

TEST(HelpGuides, PercentsAndCurrentValues) {
    // Zero and a tiny share are told apart: 0 prints 0.0%, but 0.05 lies under the smallest
    // printed step and prints <0.1%. At exactly 0.1 the number itself appears.
    const std::pair<double, const char*> percents[] = {{0.05, "<0.1%"}, {0, "0.0%"}, {12.345, "12.3%"}, {0.1, "0.1%"}, {100, "100.0%"}};
    for (auto [value, text] : percents) EXPECT_EQ(HelpGuides::percentText(value), text) << value;
    HelpSnapshot s = shot();
    s.nearWhite = 0.05;
    EXPECT_TRUE(HelpGuides::guide(tooBright, s)[0].starts_with("<0.1% of this preview is near white. Press J"));
    s.nearBlack = 0;
    EXPECT_TRUE(HelpGuides::guide(tooDark, s)[0].starts_with("0.0% of this preview is near black. Press J"));
    s.warmth = 12.6;
    s.tint = -3.2;
    // Warmth 12.6 and tint -3.2 are rounded to whole numbers for the text.
    EXPECT_EQ(HelpGuides::guide(tooYellow, s)[1],
              "Move Warmth left in small steps to cool yellow or orange tones. Current Warmth 13, Tint -3.");
    // With no values in the snapshot, the sentence about current settings is left out.
    EXPECT_EQ(HelpGuides::guide(whiteBalance, HelpSnapshot{})[1], "Use Warmth for blue or yellow, and Tint for green or magenta.");
}

TEST(HelpGuides, LookStrength) {
    // The tip suggests half the strength in whole percents: 80 gives 40 and 3 gives 1. Half of 1
    // would come out as 0, so 1 is kept, and a look at 0 is sent up to 25.
    const std::pair<int, const char*> tips[] = {
        {80, "Your look is at 80%. Try 40% and compare it with Clean."},
        {1, "Your look is at 1%. Try 1% and compare it with Clean."},
        {0, "Your look is at 0%. Try 25% and compare it with Clean."},
        {3, "Your look is at 3%. Try 1% and compare it with Clean."},
    };
    for (auto [n, text] : tips) EXPECT_EQ(HelpGuides::lookStrengthTip(n), text);
    HelpSnapshot s = shot();
    // shot() sets no look strength, so the fixed Winter tip is given instead.
    EXPECT_EQ(HelpGuides::guide(subtleFilmLook, s)[1], "Try Winter at 35% strength. Raise it slowly until you like the result.");
    s.lookStrength = 80;
    EXPECT_EQ(HelpGuides::guide(subtleFilmLook, s)[1], "Your look is at 80%. Try 40% and compare it with Clean.");
}

TEST(HelpGuides, EveryTopicHasAGuideWithoutMacWords) {
    // Switches on many conditions at once, so that sentences which depend on them are searched for
    // the forbidden words too.
    HelpSnapshot rich = shot();
    rich.playing = true;
    rich.missingLUT = true;
    rich.hasCameraConversion = true;
    rich.selectedCount = 3;
    rich.nearWhite = 4;
    rich.nearBlack = 2;
    rich.lookStrength = 50;
    for (const HelpSnapshot& s : {HelpSnapshot{}, shot(), rich}) {
        for (HelpTopic topic : allHelpTopics()) {
            const auto steps = HelpGuides::guide(topic, s);
            EXPECT_GE(steps.size(), 2u) << title(topic);
            EXPECT_LE(steps.size(), 8u) << title(topic);
            for (const std::string& step : steps)
                for (const char* word : {"⌘", "⇧", "⌥", "Mac", "Apple", "Option", "Finder"})
                    EXPECT_EQ(step.find(word), std::string::npos) << title(topic) << ": " << step;
        }
        EXPECT_EQ(HelpGuides::statusLine(s).find("Mac"), std::string::npos);
    }
    // available is left out because its reason is empty, and the loop dereferences the result.
    for (auto a : {ModelAvailability::deviceNotEligible, ModelAvailability::notEnabled, ModelAvailability::notReady,
                   ModelAvailability::unavailable})
        for (const char* word : {"⌘", "Mac", "Apple"}) EXPECT_EQ(HelpRouter::unavailableReason(a)->find(word), std::string::npos);
}

TEST(HelpGuides, LinuxWordsInTheFixedGuides) {
    const HelpSnapshot s = shot();
    EXPECT_EQ(HelpGuides::guide(exportFiles, s)[0],
              "Use Ctrl+E for the current shot. For a group, use Select and mark the shots, then press Ctrl+Shift+E. "
              "Check the file count and each active version.");
    EXPECT_EQ(HelpGuides::guide(exportFiles, s)[2],
              "Choose Share MP4 for a smaller H.264 video with stereo AAC when sound is present. Use Share after export "
              "to open the export folder in Files.");
    EXPECT_NE(HelpGuides::guide(editVideo, s)[2].find("Hold Alt to bypass snapping."), std::string::npos);
    EXPECT_NE(HelpGuides::guide(gradeShoot, s)[0].find("Ctrl+Alt+G"), std::string::npos);
    EXPECT_NE(HelpGuides::guide(howHelpWorks, s)[1].find("pixels on this computer."), std::string::npos);
    EXPECT_NE(HelpGuides::guide(howHelpWorks, s)[0].find("the on-device language model can interpret"), std::string::npos);
    EXPECT_EQ(HelpGuides::guide(other, s).size(), 2u);
    EXPECT_EQ(HelpGuides::guide(editVideo, s).size(), 8u);
}

}  // namespace
}  // namespace kelmo
