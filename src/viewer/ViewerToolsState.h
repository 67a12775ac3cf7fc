#pragma once
// What the viewer's tool row shows, as plain functions of the studio's state: the
// version switch and its help texts, the still's size and file type, whether the
// histogram and the tools capsule are there, the clipping figures in their two forms
// and the accessibility texts. The widget only draws this and calls back.
#include <optional>
#include <string>

#include "records/Framing.h"

namespace kelmo {

struct ViewerToolsInputs {
    bool loading = false, playing = false;
    bool showClipping = false, picking = false;
    bool hasCurrent = false;
    std::string path;                 // the current shot's file path
    bool versionB = false;            // the current shot shows version B
    bool hasAlternate = false;        // the current shot has a second version
    std::optional<Framing> crop;      // the current shot's crop
    std::optional<double> sourceWidth, sourceHeight;  // the decoded source's display size
    bool hasAnalysis = false;
    double nearBlack = 0, nearWhite = 0;  // percentages of the analysis
};

struct ViewerToolsState {
    bool enabled = false;  // the version switch and the tools capsule
    bool showsB = false;
    std::string helpA, helpB;
    bool stillInfo = false;
    std::string size, extension;  // "6000 × 4000" and "JPG"
    bool histogram = false, capsule = false;
    bool clippingOn = false, pickerOn = false;
    bool figures = false;  // the clipping toggle shows its figures
    std::string black, white;             // "Black 0.3%", "White 1.2%"
    std::string blackArrow, whiteArrow;   // "↗ 0.3%", "↘ 1.2%"
    std::string clippingValue;            // "Off", "On" or "Near black …, near white …"
};

// "<0.1%" for a share above 0 and below 0.1, else the share with one decimal.
std::string shareText(double share);
// "6000 × 4000": each side cut toward zero.
std::string sizeText(double width, double height);
ViewerToolsState viewerToolsState(const ViewerToolsInputs& in);
// Whether the worded figures fit the width the clipping label was given; the arrow
// form is shown otherwise.
bool wordedFiguresFit(double givenWidth, double wordedWidth);

inline constexpr const char* kClippingHelp =
    "J toggles preview stripes. Blue ↗ marks near black (0–5), red ↘ near white (250–255).";
inline constexpr const char* kPickerHelp = "Sample white balance from neutral gray  W";
inline constexpr const char* kHistogramHelp = "Luminance · shadows on the left, highlights on the right";

}  // namespace kelmo
