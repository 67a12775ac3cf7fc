/*
 * Derives the camera panel's texts, menus and requests from the current shot, with an empty shot
 * standing for a new grade. The grade holds its camera entry as a single name, which
 * CameraEntry::of sorts into a conversion or an input LUT; the summary, the chooser's texts, the
 * menus and the choices all start from that reading. A menu button carries a CameraChoice, and
 * cameraChoiceOutcome combines it with the entry in force to form the new name. Names built here
 * must be readable by CameraTransform::fromTitle, or they would be taken for LUT names.
 */
#include "inspector/CameraChooser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelmo {

namespace {
std::string text(std::string_view view) { return std::string(view); }

std::optional<CameraProfile> detectedOf(const std::optional<Frame>& current) {
    return current ? current->detectedCamera : std::nullopt;
}
}  // namespace

CameraEntry CameraEntry::of(const Grade& grade) {
    CameraEntry entry;
    if (!grade.camera) return entry;
    // The conversion is tried first and every other name counts as an input LUT, so the two fields
    // are never both set.
    if (auto conversion = CameraTransform::fromTitle(*grade.camera)) entry.conversion = *conversion;
    else entry.inputLUT = *grade.camera;
    return entry;
}

Grade cameraPanelGrade(const std::optional<Frame>& current) { return current ? current->grade : Grade{}; }

std::string exposureBadge(double stops) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+.1f EV", stops);
    return buffer;
}

CameraSummary cameraSummary(const std::optional<Frame>& current) {
    const Grade grade = cameraPanelGrade(current);
    const CameraEntry entry = CameraEntry::of(grade);
    CameraSummary summary;
    summary.accent = entry.any();
    if (entry.conversion) summary.title = entry.conversion->shortName();
    else if (entry.inputLUT) summary.title = *entry.inputLUT;
    else summary.title = "Camera conversion";
    // A log exposure other than zero takes the only badge, so "Detected" gives way to it even when
    // the profile matches.
    if (grade.logExposure && *grade.logExposure != 0) {
        summary.badge = exposureBadge(*grade.logExposure);
        summary.exposureBadge = true;
    } else if (entry.conversion && !entry.conversion->output && detectedOf(current) == entry.conversion->input) {
        // Reached only for a conversion to Rec.709 whose input is the detected profile; a chosen
        // log output, or a shot without a detected profile, leaves the badge empty.
        summary.badge = "Detected";
    }
    summary.help = entry.conversion ? entry.conversion->displayName() : std::string(kChooseHelp);
    return summary;
}

CameraChooserTexts cameraChooserTexts(const std::optional<Frame>& current) {
    const CameraEntry entry = CameraEntry::of(cameraPanelGrade(current));
    CameraChooserTexts texts;
    texts.showsRemove = entry.any();
    if (auto detected = detectedOf(current)) texts.detected = "Detected · " + text(displayName(*detected));
    if (entry.conversion) {
        texts.recordedLabel = text(displayName(entry.conversion->input));
        texts.outputLabel =
            entry.conversion->output ? text(displayName(*entry.conversion->output)) : std::string("Rec.709 · SDR");
    } else if (entry.inputLUT) {
        // outputLabel stays empty here, which leaves out the "To" row: an input LUT has no output
        // profile to choose.
        texts.recordedLabel = *entry.inputLUT;
    } else {
        texts.recordedLabel = "Choose a profile";
    }
    if (current) {
        if (entry.conversion) texts.note = entry.conversion->output ? kLogOutputNote : kSdrNote;
        else if (entry.inputLUT) texts.note = kInputLUTNote;
    }
    return texts;
}

std::string detectButtonTitle(bool detecting) { return detecting ? "Checking metadata…" : "Detect from clip"; }

std::vector<std::string> cameraMakers() {
    std::vector<std::string> makers;
    for (CameraProfile profile : allCameraProfiles()) makers.push_back(text(maker(profile)));
    std::sort(makers.begin(), makers.end());  // std::string compares bytes
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    makers.erase(std::unique(makers.begin(), makers.end()), makers.end());
    return makers;
}

CameraMenu cameraMenu(CameraMenuRole role, const std::optional<Frame>& current) {
    const CameraEntry entry = CameraEntry::of(cameraPanelGrade(current));
    const bool recorded = role == CameraMenuRole::recorded;
    CameraMenu menu;
    if (recorded) {
        menu.leading.push_back({"None · use original", {CameraChoice::Kind::none}});
        if (auto detected = detectedOf(current))
            menu.leading.push_back(
                {"Detected · " + text(displayName(*detected)), {CameraChoice::Kind::detected, *detected}});
    } else {
        menu.leading.push_back({"Rec.709 · SDR", {CameraChoice::Kind::rec709}});
    }
    std::optional<CameraProfile> checkedProfile;
    // For the output role this stays empty when the conversion goes to Rec.709, and then no
    // profile button is checked, since an empty optional equals no profile.
    if (entry.conversion) checkedProfile = recorded ? std::optional(entry.conversion->input) : entry.conversion->output;
    for (const std::string& maker : cameraMakers()) {
        CameraSubmenu submenu{maker, {}};
        for (CameraProfile profile : allCameraProfiles()) {
            // The qualifier is needed because the loop variable hides the function of the same
            // name.
            if (kelmo::maker(profile) != maker) continue;
            CameraMenuButton button{text(displayName(profile)),
                                    {recorded ? CameraChoice::Kind::recorded : CameraChoice::Kind::output, profile}};
            button.checked = checkedProfile == profile;
            // Only the output menu turns a button off: the one for the profile the conversion
            // starts from. Without a conversion all its buttons stay on.
            button.enabled = recorded || !entry.conversion || entry.conversion->input != profile;
            submenu.buttons.push_back(std::move(button));
        }
        menu.submenus.push_back(std::move(submenu));
    }
    return menu;
}

// The one call built here that carries a profile to store; the menu choices below pass none and
// change only the camera entry.
CameraInputCall detectedCall(CameraProfile profile) { return {profile, conversionTitle(profile)}; }

CameraChoiceOutcome cameraChoiceOutcome(const CameraChoice& choice, const std::optional<Frame>& current) {
    const CameraEntry entry = CameraEntry::of(cameraPanelGrade(current));
    using Kind = CameraChoice::Kind;
    switch (choice.kind) {
        // remove and none ask for the same thing, an empty profile and an empty camera entry; they
        // differ only in whether the note is cleared.
        case Kind::remove: return {CameraInputCall{}, true};
        case Kind::none: return {CameraInputCall{}, false};
        case Kind::detected:
            // A choice that lacks the profile it needs asks nothing and leaves the note alone.
            if (!choice.profile) return {};
            return {CameraInputCall{std::nullopt, conversionTitle(*choice.profile)}, false};
        case Kind::rec709:
            // Going back to Rec.709 keeps the input and drops the output, so it needs a conversion
            // to start from; an input LUT has no input profile to keep.
            if (!entry.conversion) return {};
            return {CameraInputCall{std::nullopt, conversionTitle(entry.conversion->input)}, false};
        case Kind::recorded: {
            if (!choice.profile) return {};
            const CameraProfile input = *choice.profile;
            // A new recorded profile keeps the chosen output. With a conversion from A to B,
            // choosing C gives C to B, while choosing B gives B to Rec.709.
            std::optional<CameraProfile> output = entry.conversion ? entry.conversion->output : std::nullopt;
            if (output == input) output.reset();  // a profile never converts to itself
            return {CameraInputCall{std::nullopt, CameraTransform{input, output}.title()}, true};
        }
        case Kind::output:
            if (!choice.profile) return {};
            // Without a conversion, or for the input itself (whose button is off), nothing more.
            if (!entry.conversion || entry.conversion->input == *choice.profile) return {std::nullopt, true};
            return {CameraInputCall{std::nullopt, CameraTransform{entry.conversion->input, *choice.profile}.title()},
                    true};
        // The name is passed on as it stands, so it reads back as an input LUT only if it is not
        // also a conversion's title.
        case Kind::importedLUT: return {CameraInputCall{std::nullopt, choice.name}, false};
    }
    return {};
}

}  // namespace kelmo
