#pragma once
// What the inspector shows, as one plain function of a small record of the studio's
// state: which sections are present, which controls are enabled, prominent or
// active, and every label and help text. The widgets copy the answer onto
// themselves; the rules live here so that they are tested without a window.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/Grade.h"

namespace kelmo {

// The state the inspector is drawn from, gathered from the studio on every change.
struct InspectorInputs {
    bool hasSource = false, loading = false, playing = false, choosing = false;
    bool preparing = false;     // some shot still waits for its first decode and balance
    bool canGrade = false;      // a grading sheet may open on the current shot
    std::size_t itemCount = 0;  // shots in the set
    std::size_t selectionCount = 0;  // the marked shots while choosing, else the set
    // The current shot: its file name, whether it is a clip and its grade; none
    // without shots.
    struct Current {
        std::string fileName;
        bool clip = false;
        Grade grade;
    };
    std::optional<Current> current;
    std::size_t targetCount = 0;  // the marked shots (the set when not choosing) other than the current one
    bool matchWaits = false;      // one of those shots (or the current one) still prepares, without a failure
    std::vector<std::string> customLooks;  // the imported looks, ascending
    bool showCustom = false;
    std::string matchTitle;  // "Match set", "Match selection (3)"
};

struct InspectorButton {
    std::string title, help;
    bool visible = true, enabled = false, prominent = false;
};

struct InspectorTool {
    std::string title, symbol, help;
    bool active = false;
};

struct InspectorPanel {
    bool enabled = false;  // off without a decoded picture and while one loads
    // The grading entry row.
    InspectorButton visualGrade, gradeShoot;
    // The tool row: Denoise, Crop, Masks.
    bool toolsEnabled = false;
    std::array<InspectorTool, 3> tools;
    // The camera conversion section of a clip.
    bool showsCamera = false;
    // Looks.
    std::vector<std::string> shownLooks;  // the tiles, in order
    bool showsPicker = false;
    std::string importedTitle;  // "Imported (3)"
    bool pickerImported = false;
    Grade currentGrade;  // the current shot's, or a new grade without one
    std::string currentLook = "Clean";
    std::optional<std::string> inputLUT;  // the photo's camera LUT row
    std::optional<std::string> strengthLabel;  // the strength row, when the look is not "Clean"
    // Adjust.
    bool autoEnabled = false;
    // Matching.
    bool showsStatus = false, statusPreparing = false;
    std::string referenceName, targetText;
    std::string matchTitle;
    bool matchEnabled = false;
};

InspectorPanel inspectorPanel(const InspectorInputs& inputs);

// "→  1 target", "→  2 targets".
std::string targetCountText(std::size_t targets);
// The tiles' list: the imported looks when asked for and there are some, else the
// built-in looks.
std::vector<std::string> shownLookNames(bool showCustom, const std::vector<std::string>& customLooks);

// Help texts of the panel's buttons; the shortcuts are the main menu's.
inline constexpr const char* kBrowseHelp = "Preview LUTs on this shot  Ctrl+L";
inline constexpr const char* kAutoHelp = "Balance exposure and color  Ctrl+B";
inline constexpr const char* kResetHelp = "Reset all adjustments  Ctrl+Shift+R";
inline constexpr const char* kMatchHelp = "Balance the other shots against this one and apply its look  Ctrl+Shift+M";
inline constexpr const char* kPreparingText = "Preparing RAW photos…";

}  // namespace kelmo
