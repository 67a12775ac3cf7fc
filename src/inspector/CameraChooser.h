#pragma once
// What the camera conversion panel shows and asks of the studio, as plain functions of
// the current shot: the summary button, the chooser's labels and notes, the two
// profile menus, and the arguments each choice passes to the studio's camera input
// (profile first, then the cube name). Nothing here holds state or touches the studio.
#include <optional>
#include <string>
#include <vector>

#include "engine/cameras/CameraTransform.h"
#include "records/CameraProfile.h"
#include "records/Frame.h"
#include "records/Grade.h"

namespace kelmo {

// A grade's camera entry: none, a built-in conversion, or an input LUT (any other name).
struct CameraEntry {
    std::optional<CameraTransform> conversion;  // set for a built-in conversion
    std::optional<std::string> inputLUT;        // set for an input LUT

    static CameraEntry of(const Grade& grade);
    bool any() const { return conversion || inputLUT; }
};

// The grade the panel reads: the current shot's, or a new grade without one.
Grade cameraPanelGrade(const std::optional<Frame>& current);

// ---- The summary button ----------------------------------------------------------------
struct CameraSummary {
    bool accent = false;  // the symbol in the accent colour: the grade has a camera entry
    std::string title;    // the conversion's short name, the LUT's name, or "Camera conversion"
    std::string badge;    // "+0.5 EV", "Detected" or empty
    bool exposureBadge = false;
    std::string help;     // the conversion's display name, or the invitation to choose
};
CameraSummary cameraSummary(const std::optional<Frame>& current);
// "%+.1f EV" of a log exposure.
std::string exposureBadge(double stops);

// ---- The chooser's texts -----------------------------------------------------------------
struct CameraChooserTexts {
    bool showsRemove = false;
    std::optional<std::string> detected;  // "Detected · <profile>" instead of the detection button
    std::string recordedLabel;            // the recorded profile menu's label
    std::optional<std::string> outputLabel;  // the "To" row, only for a built-in conversion
    std::optional<std::string> note;      // the conversion or input-LUT note under the grid
};
CameraChooserTexts cameraChooserTexts(const std::optional<Frame>& current);
// "Detect from clip", or "Checking metadata…" while a detection runs.
std::string detectButtonTitle(bool detecting);

inline constexpr const char* kSdrNote = "For viewing and SDR delivery.";
inline constexpr const char* kLogOutputNote =
    "Log output stays flat. MOV files use SDR tags. Set the destination profile manually in Resolve.";
inline constexpr const char* kInputLUTNote = "This input LUT replaces the built-in conversion.";
inline constexpr const char* kNoProfileNote =
    "No confirmed profile. Choose the gamma and gamut recorded by your camera.";
inline constexpr const char* kChooseHelp = "Choose a camera profile or an input LUT";

// ---- The profile menus ---------------------------------------------------------------------
enum class CameraMenuRole { recorded, output };

// What a button of the chooser does.
struct CameraChoice {
    enum class Kind { remove, none, detected, rec709, recorded, output, importedLUT };
    Kind kind = Kind::none;
    std::optional<CameraProfile> profile;  // recorded and output
    std::string name;                      // importedLUT
    bool operator==(const CameraChoice&) const = default;
};

struct CameraMenuButton {
    std::string label;
    CameraChoice choice;
    bool checked = false;
    bool enabled = true;
    bool operator==(const CameraMenuButton&) const = default;
};
struct CameraSubmenu {
    std::string maker;
    std::vector<CameraMenuButton> buttons;
};
struct CameraMenu {
    std::vector<CameraMenuButton> leading;  // above the divider
    std::vector<CameraSubmenu> submenus;
};

// The distinct makers of every profile, ordered by their text's bytes ("ARRI" before "Apple").
std::vector<std::string> cameraMakers();
CameraMenu cameraMenu(CameraMenuRole role, const std::optional<Frame>& current);

// ---- What a choice asks of the studio ----------------------------------------------------
struct CameraInputCall {
    std::optional<CameraProfile> profile;  // the recorded profile to store, or none
    std::optional<std::string> camera;     // the new camera entry, or none
    bool operator==(const CameraInputCall&) const = default;
};
struct CameraChoiceOutcome {
    std::optional<CameraInputCall> call;  // none: nothing is asked
    bool clearsNote = false;
};
CameraChoiceOutcome cameraChoiceOutcome(const CameraChoice& choice, const std::optional<Frame>& current);
// A detection that found `profile`: store it and convert it to Rec.709.
CameraInputCall detectedCall(CameraProfile profile);

}  // namespace kelmo
