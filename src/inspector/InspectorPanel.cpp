/*
 * Turns one record of studio state into the full description of the inspector, with no side
 * effects. The function inspectorPanel fills a fresh panel section by section, and the two small
 * helpers supply the target line and the list of look tiles. Nothing is kept between calls, so the
 * same input gives the same panel, and a missing current shot falls back to a new grade.
 */
#include "inspector/InspectorPanel.h"

#include "engine/develop/Looks.h"
#include "inspector/Adjustments.h"

namespace kelmo {

namespace {
// An absent amount and a stored 0 both count as off, so neither lights the Denoise tool.
bool above(const std::optional<double>& value) { return value && *value > 0; }
}  // namespace

std::string targetCountText(std::size_t targets) {
    if (targets == 1) return "→  1 target";
    return "→  " + std::to_string(targets) + " targets";
}

// Asking for imported looks while there are none falls back to the built-in ones, so the flag may
// stay set with an empty list.
std::vector<std::string> shownLookNames(bool showCustom, const std::vector<std::string>& customLooks) {
    if (showCustom && !customLooks.empty()) return customLooks;
    return {Engine::kBuiltInLookNames.begin(), Engine::kBuiltInLookNames.end()};
}

InspectorPanel inspectorPanel(const InspectorInputs& in) {
    InspectorPanel p;
    p.enabled = in.hasSource && !in.loading;
    const Grade grade = in.current ? in.current->grade : Grade{};

    // Grading entries: one shot makes Visual Grade the prominent one; from two shots
    // Grade Shoot appears and takes the prominence.
    p.visualGrade = {in.playing ? "Pause first" : "Visual Grade", "Describe a look for this shot  Ctrl+Shift+G"};
    // The brace assignment above replaces the whole button, so the flags have to be set after it.
    p.visualGrade.enabled = in.canGrade;
    p.visualGrade.prominent = in.itemCount == 1;
    p.gradeShoot = {"Grade Shoot", in.preparing ? "Wait for RAW previews to finish"
                                                : "Describe one look for the whole shoot or a selection  Ctrl+Alt+G"};
    p.gradeShoot.visible = in.itemCount >= 2;
    p.gradeShoot.enabled = in.itemCount >= 2 && in.canGrade && !in.preparing;
    // Needs no condition, because below two shots the button is hidden. With 0 shots no visible
    // button is prominent, with 1 it is Visual Grade, with 2 it is this one.
    p.gradeShoot.prominent = true;

    p.toolsEnabled = in.canGrade;
    p.tools = {{
        {"Denoise", "circle.dotted", "Reduce noise and inspect detail  D",
         in.current && (above(grade.reduction) || above(grade.temporalAmount))},
        {"Crop", "crop.rotate", "Crop and straighten  C", in.current && grade.crop.has_value()},
        {"Masks", "circle.lefthalf.filled", "Adjust part of the frame  M",
         in.current && grade.masks && !grade.masks->empty()},
    }};

    p.showsCamera = in.current && in.current->clip;

    p.shownLooks = shownLookNames(in.showCustom, in.customLooks);
    p.showsPicker = !in.customLooks.empty();
    p.importedTitle = "Imported (" + std::to_string(in.customLooks.size()) + ")";
    // Same test as in shownLookNames, so the picker's choice agrees with the tiles shown.
    p.pickerImported = in.showCustom && !in.customLooks.empty();
    p.currentGrade = grade;
    p.currentLook = grade.look;
    // A clip shows its camera input in the camera section instead.
    if (in.current && !in.current->clip && grade.camera) p.inputLUT = *grade.camera;
    // Left empty for "Clean", which leaves out the strength row.
    if (grade.look != "Clean") p.strengthLabel = strengthLabel(grade.look);

    p.autoEnabled = !in.playing;

    p.showsStatus = in.choosing || in.preparing;
    p.statusPreparing = in.preparing;
    if (in.current) p.referenceName = in.current->fileName;
    p.targetText = targetCountText(in.targetCount);
    p.matchTitle = in.playing ? "Pause to match" : in.matchTitle;
    // A running long task does not count: the studio refuses the request itself.
    p.matchEnabled = in.selectionCount >= 2 && !in.playing && !in.matchWaits;
    return p;
}

}  // namespace kelmo
