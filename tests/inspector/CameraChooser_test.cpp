/*
 * Checks the logic behind the camera chooser without drawing anything. The tests build a Frame,
 * pass it to one of the chooser's functions and compare the returned labels, flags or call
 * arguments. A frame's camera entry is plain text, either the title of a CameraTransform or
 * something else such as a LUT's file name, and much of the expected behaviour turns on which of
 * the two it is. Table cases print their name when a check fails.
 */
#include <gtest/gtest.h>

#include "inspector/CameraChooser.h"

namespace kelmo {
namespace {

// The camera argument is the raw entry text, so a test can pass a transform's title or a LUT name
// such as "Film.cube". The detected profile is stored apart from it: a frame can have a detection
// and no entry, or an entry that disagrees with the detection.
Frame clip(std::optional<std::string> camera, std::optional<CameraProfile> detected = std::nullopt,
           std::optional<double> logExposure = std::nullopt) {
    Frame frame{Url::fromFilePath("/s/A001.mov")};
    frame.grade.camera = std::move(camera);
    frame.grade.logExposure = logExposure;
    frame.detectedCamera = detected;
    return frame;
}
// An empty output means a conversion to Rec.709. The text comes from CameraTransform itself, so
// entries built here follow any change of its wording.
std::string title(CameraProfile input, std::optional<CameraProfile> output = std::nullopt) {
    return CameraTransform{input, output}.title();
}

TEST(CameraChooser, MakersComeFromTheProfilesInByteOrder) {
    // Byte order puts capitals before small letters: "ARRI" precedes "Apple" because 'R' is 0x52
    // and 'p' is 0x70. An order that ignored case would swap them.
    EXPECT_EQ(cameraMakers(), (std::vector<std::string>{"ARRI", "Apple", "Blackmagic", "Canon", "DJI", "Fujifilm",
                                                        "Nikon", "Panasonic", "RED", "Sony"}));
    const CameraMenu menu = cameraMenu(CameraMenuRole::recorded, std::nullopt);
    ASSERT_EQ(menu.submenus.size(), 10u);
    std::size_t entries = 0;
    for (const auto& submenu : menu.submenus) entries += submenu.buttons.size();
    // Catches a profile that reached no submenu, which the count of ten makers alone would not
    // show.
    EXPECT_EQ(entries, kCameraProfileCount);
    // Inside a maker the profiles keep their declaration order.
    const auto& sony = menu.submenus.back();
    // Sony sorts last, so back() finds it. The test stops here if that changes, since the labels
    // below would then belong to another maker.
    ASSERT_EQ(sony.maker, "Sony");
    std::vector<std::string> labels;
    for (const auto& button : sony.buttons) labels.push_back(button.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Sony S-Log3 / S-Gamut3.Cine", "Sony S-Log3 / S-Gamut3",
                                                "Sony S-Log2 / S-Gamut"}));
    // Index 3 follows from the maker order: ARRI 0, Apple 1, Blackmagic 2, Canon 3. A new maker
    // that sorts before Canon moves it.
    EXPECT_EQ(menu.submenus[3].buttons.size(), 6u);  // Canon
}

TEST(CameraChooser, LeadingButtonsAndCheckmarks) {
    struct Case {
        const char* name;
        Frame shot;
        CameraMenuRole role;
        std::vector<std::string> leading;
        // Filled from the submenu buttons alone, so a checkmark on a leading button is not
        // compared.
        std::vector<std::string> checked;
        std::vector<std::string> disabled;
    };
    // The recorded role marks the entry's input, the output role its output. In the output role
    // the input profile is disabled, in line with the outcome test, where an output equal to the
    // input gives no call: V-Log to S-Log3 checks Sony and disables Panasonic. With Rec.709 as
    // output no submenu button is checked, and a LUT name matches no profile.
    const std::vector<Case> cases = {
        {"nothing set", clip(std::nullopt), CameraMenuRole::recorded, {"None · use original"}, {}, {}},
        {"detected", clip(std::nullopt, CameraProfile::vLog), CameraMenuRole::recorded,
         {"None · use original", "Detected · Panasonic V-Log / V-Gamut"}, {}, {}},
        {"to Rec.709, recorded", clip(title(CameraProfile::sLog3)), CameraMenuRole::recorded,
         {"None · use original"}, {"Sony S-Log3 / S-Gamut3"}, {}},
        {"to Rec.709, output", clip(title(CameraProfile::sLog3)), CameraMenuRole::output, {"Rec.709 · SDR"}, {},
         {"Sony S-Log3 / S-Gamut3"}},
        {"log to log, output", clip(title(CameraProfile::vLog, CameraProfile::sLog3)), CameraMenuRole::output,
         {"Rec.709 · SDR"}, {"Sony S-Log3 / S-Gamut3"}, {"Panasonic V-Log / V-Gamut"}},
        {"input LUT", clip("Film.cube"), CameraMenuRole::recorded, {"None · use original"}, {}, {}},
    };
    for (const Case& c : cases) {
        const CameraMenu menu = cameraMenu(c.role, c.shot);
        std::vector<std::string> leading, checked, disabled;
        for (const auto& button : menu.leading) leading.push_back(button.label);
        for (const auto& submenu : menu.submenus)
            for (const auto& button : submenu.buttons) {
                if (button.checked) checked.push_back(button.label);
                if (!button.enabled) disabled.push_back(button.label);
            }
        EXPECT_EQ(leading, c.leading) << c.name;
        EXPECT_EQ(checked, c.checked) << c.name;
        EXPECT_EQ(disabled, c.disabled) << c.name;
    }
}

TEST(CameraChooser, EveryChoiceGivesTheStudiosArguments) {
    const Frame none = clip(std::nullopt, CameraProfile::vLog);
    const Frame sdr = clip(title(CameraProfile::vLog));
    const Frame log = clip(title(CameraProfile::vLog, CameraProfile::sLog3));
    const Frame lut = clip("Film.cube");
    using Kind = CameraChoice::Kind;
    struct Case {
        const char* name;
        Frame shot;
        CameraChoice choice;
        // Two kinds of empty differ here: std::nullopt expects no call at all, while
        // CameraInputCall{} expects a call whose fields are empty, as for remove and none.
        std::optional<CameraInputCall> call;
        bool clearsNote;
    };
    // Traced for the V-Log to S-Log3 shot: recording F-Log replaces the input and keeps S-Log3 as
    // output; recording S-Log3 would make both ends equal, so the output falls back to Rec.709;
    // choosing Rec.709 drops the output and keeps V-Log. A LUT entry holds no input profile, so
    // Rec.709 or an output choice gives no call, whereas a recorded profile starts a new
    // conversion to Rec.709.
    const std::vector<Case> cases = {
        {"remove", log, {Kind::remove}, CameraInputCall{}, true},
        {"none", sdr, {Kind::none}, CameraInputCall{}, false},
        {"detected button, whatever the output", log, {Kind::detected, CameraProfile::vLog},
         CameraInputCall{std::nullopt, title(CameraProfile::vLog)}, false},
        {"Rec.709 keeps the input", log, {Kind::rec709}, CameraInputCall{std::nullopt, title(CameraProfile::vLog)},
         false},
        {"Rec.709 without a conversion", lut, {Kind::rec709}, std::nullopt, false},
        {"recorded keeps a log output", log, {Kind::recorded, CameraProfile::fLog},
         CameraInputCall{std::nullopt, title(CameraProfile::fLog, CameraProfile::sLog3)}, true},
        {"recorded equal to the output goes to Rec.709", log, {Kind::recorded, CameraProfile::sLog3},
         CameraInputCall{std::nullopt, title(CameraProfile::sLog3)}, true},
        {"recorded over Rec.709", sdr, {Kind::recorded, CameraProfile::dLog},
         CameraInputCall{std::nullopt, title(CameraProfile::dLog)}, true},
        {"recorded replaces an input LUT", lut, {Kind::recorded, CameraProfile::logC4},
         CameraInputCall{std::nullopt, title(CameraProfile::logC4)}, true},
        {"recorded without an entry", none, {Kind::recorded, CameraProfile::vLog},
         CameraInputCall{std::nullopt, title(CameraProfile::vLog)}, true},
        {"output", sdr, {Kind::output, CameraProfile::sLog3},
         CameraInputCall{std::nullopt, title(CameraProfile::vLog, CameraProfile::sLog3)}, true},
        {"output without a conversion", lut, {Kind::output, CameraProfile::sLog3}, std::nullopt, true},
        {"output equal to the input", sdr, {Kind::output, CameraProfile::vLog}, std::nullopt, true},
        {"imported LUT", sdr, {Kind::importedLUT, std::nullopt, "Film.cube"},
         CameraInputCall{std::nullopt, "Film.cube"}, false},
    };
    for (const Case& c : cases) {
        const CameraChoiceOutcome outcome = cameraChoiceOutcome(c.choice, c.shot);
        EXPECT_EQ(outcome.call, c.call) << c.name;
        EXPECT_EQ(outcome.clearsNote, c.clearsNote) << c.name;
    }
    // A detection result carries the profile as well as the title; the detected button in the
    // table sends just the title.
    EXPECT_EQ(detectedCall(CameraProfile::vLog), (CameraInputCall{CameraProfile::vLog, title(CameraProfile::vLog)}));
}

TEST(CameraChooser, SummaryTitlesAndBadges) {
    struct Case {
        const char* name;
        std::optional<Frame> shot;
        bool accent;
        std::string title, badge, help;
    };
    const std::string vlogSdr = CameraTransform{CameraProfile::vLog, std::nullopt}.shortName();
    // The badge holds one fact: a nonzero exposure takes the place of "Detected", with a sign and
    // one decimal, so 0.5 gives "+0.5 EV". An exposure of 0.0 counts as none. "Detected" needs a
    // Rec.709 conversion whose input equals the detected profile; the LUT case gets no badge
    // although a profile was detected.
    const std::vector<Case> cases = {
        {"no shot", std::nullopt, false, "Camera conversion", "", kChooseHelp},
        {"no entry", clip(std::nullopt, CameraProfile::vLog), false, "Camera conversion", "", kChooseHelp},
        {"detected", clip(title(CameraProfile::vLog), CameraProfile::vLog), true, vlogSdr, "Detected",
         "Panasonic V-Log / V-Gamut → Rec.709"},
        {"not the detected one", clip(title(CameraProfile::vLog), CameraProfile::sLog3), true, vlogSdr, "",
         "Panasonic V-Log / V-Gamut → Rec.709"},
        {"log to log is never Detected", clip(title(CameraProfile::vLog, CameraProfile::sLog3), CameraProfile::vLog),
         true, CameraTransform{CameraProfile::vLog, CameraProfile::sLog3}.shortName(), "",
         "Panasonic V-Log / V-Gamut → Sony S-Log3 / S-Gamut3"},
        {"exposure 0", clip(title(CameraProfile::vLog), CameraProfile::vLog, 0.0), true, vlogSdr, "Detected",
         "Panasonic V-Log / V-Gamut → Rec.709"},
        {"exposure up", clip(title(CameraProfile::vLog), CameraProfile::vLog, 0.5), true, vlogSdr, "+0.5 EV",
         "Panasonic V-Log / V-Gamut → Rec.709"},
        {"exposure down", clip(title(CameraProfile::vLog), std::nullopt, -1.0), true, vlogSdr, "-1.0 EV",
         "Panasonic V-Log / V-Gamut → Rec.709"},
        {"input LUT", clip("Film.cube", CameraProfile::vLog), true, "Film.cube", "", kChooseHelp},
    };
    for (const Case& c : cases) {
        const CameraSummary summary = cameraSummary(c.shot);
        EXPECT_EQ(summary.accent, c.accent) << c.name;
        EXPECT_EQ(summary.title, c.title) << c.name;
        EXPECT_EQ(summary.badge, c.badge) << c.name;
        EXPECT_EQ(summary.help, c.help) << c.name;
    }
}

TEST(CameraChooser, ChooserTextsFollowTheEntry) {
    // With no entry the optional texts stay empty and the recorded row shows a prompt in place of
    // a profile.
    const CameraChooserTexts empty = cameraChooserTexts(clip(std::nullopt));
    EXPECT_FALSE(empty.showsRemove);
    EXPECT_EQ(empty.recordedLabel, "Choose a profile");
    EXPECT_FALSE(empty.outputLabel);
    EXPECT_FALSE(empty.note);
    EXPECT_FALSE(empty.detected);

    const CameraChooserTexts sdr = cameraChooserTexts(clip(title(CameraProfile::vLog), CameraProfile::vLog));
    EXPECT_TRUE(sdr.showsRemove);
    EXPECT_EQ(sdr.detected, "Detected · Panasonic V-Log / V-Gamut");
    EXPECT_EQ(sdr.recordedLabel, "Panasonic V-Log / V-Gamut");
    EXPECT_EQ(sdr.outputLabel, "Rec.709 · SDR");
    EXPECT_EQ(sdr.note, kSdrNote);

    const CameraChooserTexts log = cameraChooserTexts(clip(title(CameraProfile::vLog, CameraProfile::sLog3)));
    EXPECT_EQ(log.outputLabel, "Sony S-Log3 / S-Gamut3");
    EXPECT_EQ(log.note, kLogOutputNote);

    // An input LUT: its name, no To row, its own note; a detected profile still shows.
    const CameraChooserTexts lut = cameraChooserTexts(clip("Film.cube", CameraProfile::sLog2));
    EXPECT_EQ(lut.recordedLabel, "Film.cube");
    EXPECT_FALSE(lut.outputLabel);
    EXPECT_EQ(lut.note, kInputLUTNote);
    EXPECT_EQ(lut.detected, "Detected · Sony S-Log2 / S-Gamut");

    // The argument tells whether a check is running.
    EXPECT_EQ(detectButtonTitle(false), "Detect from clip");
    EXPECT_EQ(detectButtonTitle(true), "Checking metadata…");
}

}  // namespace
}  // namespace kelmo
