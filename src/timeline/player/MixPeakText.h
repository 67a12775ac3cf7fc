#pragma once
// What the peak check says about a peak: the value on the button, its symbol and
// tone, the verdict sentence, whether it offers to lower the master, and the master
// that puts the peak at -1 dBFS.
#include "timeline/model/TimelineMix.h"

#include <optional>
#include <string>

namespace kelmo::MixPeakText {

enum class Tone { plain, lightBlue, warning };

struct Label {
    std::string text;
    std::string symbol;
    Tone tone = Tone::plain;
    bool monospacedDigits = false;
};

// "Silent" for a peak not above 0, else "%+.1f dBFS" of 20 log10 p in the C locale
// (an ASCII sign: "-6.0 dBFS", "+1.6 dBFS", "+0.0 dBFS").
std::string valueText(double peak);
// The button: "Cancel check" while a check runs without a result, "Check peaks"
// when idle, else the value with a warning in orange from full scale up.
Label label(std::optional<double> peak, bool checking);
// The first of: could clip (p ≥ 1), close to full scale (p reads above the target's
// "-1.0 dBFS" at the value text's tenths of a dB), silent (p = 0), no samples at full
// scale.
std::string verdict(double peak);
// Whether "Lower master to peak at −1 dBFS" is offered: p reads above "-1.0 dBFS".
bool offersLowering(double peak);
// The mix with its master times target ÷ peak; levels and sounds unchanged.
TimelineMix loweredMix(TimelineMix mix, double peak);

inline constexpr const char* kHelp = "Measure the full mix for clipping. Click the result for details.";
inline constexpr const char* kLowerMaster = "Lower master to peak at \u22121 dBFS";
inline constexpr const char* kCaption = "Highest sample in the stereo export mix. Solo only affects preview.";
inline constexpr const char* kHeadline = "Mix peak  \u00b7  ";

}  // namespace kelmo::MixPeakText
