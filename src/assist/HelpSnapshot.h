#pragma once
// The state of the open session that the help guides speak of, read from the studio
// each time the help sheet redraws. A plain value; nothing of it is stored.
#include <cstdint>
#include <optional>
#include <string>

namespace kelmo {

struct HelpSnapshot {
    std::int64_t shotCount = 0;                  // items of the open set
    std::optional<std::int64_t> selectedCount;   // while choosing shots: the marked ones
    std::optional<std::string> kind;             // "Video", "RAW photo" or "Photo"; none without a current shot
    bool hasCameraConversion = false;            // the current grade has a camera conversion
    bool missingLUT = false;                     // the current shot's look is a missing cube
    bool showingB = false;                       // Version B is shown
    bool hasAlternate = false;                   // the other version exists
    double exposure = 0;                         // EV
    double warmth = 0;
    double tint = 0;
    std::optional<std::int64_t> lookStrength;    // percent; none for the "Clean" look
    std::optional<double> nearWhite;             // percent of the preview; none while playing or loading
    std::optional<double> nearBlack;
    bool playing = false;                        // a clip plays
    bool failed = false;                         // the current shot failed to load

    bool operator==(const HelpSnapshot&) const = default;
};

}  // namespace kelmo
