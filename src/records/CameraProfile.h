#pragma once
// The camera log encodings that the program converts, in their fixed order.
// A profile is stored everywhere (JSON included) as its raw name.
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace kelmo {

enum class CameraProfile : unsigned char {
    vLog,
    sLog3Cine,
    sLog3,
    sLog2,
    appleLog,
    appleLog2,
    fLog,
    fLog2,
    fLog2C,
    nLog,
    logC3,
    logC4,
    redLog3G10,
    blackmagicGen5,
    davinciIntermediate,
    canonLog2,
    canonLog2BT2020,
    canonLog2BT709,
    canonLog3,
    canonLog3BT2020,
    canonLog3BT709,
    dLog,
};

inline constexpr std::size_t kCameraProfileCount = 22;

// Every profile, in the fixed order above.
const std::array<CameraProfile, kCameraProfileCount>& allCameraProfiles();

// The stored name ("vLog", "sLog3Cine", ...).
std::string_view rawName(CameraProfile profile);
// The profile with exactly this raw name (letter case counts), or none.
std::optional<CameraProfile> cameraProfileFromRawName(std::string_view name);

// "Panasonic V-Log / V-Gamut", ...
std::string_view displayName(CameraProfile profile);
// "Panasonic", "Sony", ...
std::string_view maker(CameraProfile profile);
// The compact label: "V-Log", "S-Log3 Cine", "LogC3", "C-Log2 BT.709", ...
std::string_view shortName(CameraProfile profile);

// Position of the profile in allCameraProfiles().
constexpr std::size_t indexOf(CameraProfile profile) { return static_cast<std::size_t>(profile); }

}  // namespace kelmo
