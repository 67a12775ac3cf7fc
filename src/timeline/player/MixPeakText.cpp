#include "timeline/player/MixPeakText.h"

#include "timeline/player/MixPeak.h"

#include <cmath>
#include <cstdio>

namespace kelmo::MixPeakText {

namespace {

// The peak in whole tenths of a dB, as the value text shows it. Comparing at this
// precision keeps the verdict in step with the number shown: a master lowered to put
// the peak at the target lands a float rounding above it, and must read as at it.
double shownTenths(double peak) { return std::nearbyint(200 * std::log10(peak)); }

// Above the target as shown: "-0.9 dBFS" and up.
bool aboveTarget(double peak) { return peak > 0 && shownTenths(peak) > shownTenths(MixPeak::kTarget); }

}  // namespace

std::string valueText(double peak) {
    if (!(peak > 0)) return "Silent";
    // snprintf's %f is the C locale's: a point, whatever the user's locale says.
    char text[48];
    std::snprintf(text, sizeof text, "%+.1f dBFS", shownTenths(peak) / 10);
    return text;
}

Label label(std::optional<double> peak, bool checking) {
    if (!peak) return checking ? Label{"Cancel check", "xmark", Tone::plain, false}
                               : Label{"Check peaks", "waveform", Tone::plain, false};
    const bool loud = *peak >= 1;
    return {valueText(*peak), loud ? "exclamationmark.triangle.fill" : "waveform",
            loud ? Tone::warning : Tone::lightBlue, true};
}

std::string verdict(double peak) {
    if (peak >= 1) return "This mix could clip. Lower the master to leave room for loud sounds.";
    if (aboveTarget(peak)) return "Close to full scale. You can leave a little extra headroom.";
    if (peak == 0) return "The full mix is silent. Check the master, track levels and mute buttons.";
    return "No samples reached full scale.";
}

bool offersLowering(double peak) { return aboveTarget(peak); }

TimelineMix loweredMix(TimelineMix mix, double peak) {
    mix.master = mix.master * (MixPeak::kTarget / peak);
    return mix;
}

}  // namespace kelmo::MixPeakText
