/*
 * Answers each question about a camera profile from one constant text table, indexed by the
 * enumerator's value. Raw, display and maker names are read straight from the row, and the reverse
 * lookup scans the raw names. Short names are worked out for the whole table on first use and then
 * kept. The enum, the row order and kCameraProfileCount must therefore change together.
 */
#include "records/CameraProfile.h"

#include <string>

namespace kelmo {
namespace {

// The views point at string literals, so names handed out by the functions below stay valid for
// the whole run.
struct ProfileTexts {
    std::string_view raw;
    std::string_view display;
    std::string_view maker;
    std::string_view fixedShort;  // empty: derived from the display name
};

// Row i belongs to the enumerator with value i. Too many rows fail to compile, but too few leave
// empty rows at the end, and swapped rows silently exchange the names of two profiles.
constexpr std::array<ProfileTexts, kCameraProfileCount> kTexts{{
    {"vLog", "Panasonic V-Log / V-Gamut", "Panasonic", ""},
    {"sLog3Cine", "Sony S-Log3 / S-Gamut3.Cine", "Sony", "S-Log3 Cine"},
    {"sLog3", "Sony S-Log3 / S-Gamut3", "Sony", ""},
    {"sLog2", "Sony S-Log2 / S-Gamut", "Sony", ""},
    {"appleLog", "Apple Log / BT.2020", "Apple", ""},
    {"appleLog2", "Apple Log 2 / Apple Wide Gamut", "Apple", ""},
    {"fLog", "Fujifilm F-Log / F-Gamut", "Fujifilm", ""},
    {"fLog2", "Fujifilm F-Log2 / F-Gamut", "Fujifilm", ""},
    {"fLog2C", "Fujifilm F-Log2 C / F-Gamut C", "Fujifilm", ""},
    {"nLog", "Nikon N-Log / BT.2020", "Nikon", ""},
    {"logC3", "ARRI LogC3 / AWG3 (EI 800)", "ARRI", ""},
    {"logC4", "ARRI LogC4 / AWG4", "ARRI", ""},
    {"redLog3G10", "RED Log3G10 / REDWideGamutRGB", "RED", ""},
    {"blackmagicGen5", "Blackmagic Film Gen 5 / Wide Gamut", "Blackmagic", ""},
    {"davinciIntermediate", "Blackmagic DaVinci Intermediate / DWG", "Blackmagic", ""},
    {"canonLog2", "Canon Log 2 / Cinema Gamut", "Canon", "C-Log2 Cinema"},
    {"canonLog2BT2020", "Canon Log 2 / BT.2020", "Canon", "C-Log2 BT.2020"},
    {"canonLog2BT709", "Canon Log 2 / BT.709", "Canon", "C-Log2 BT.709"},
    {"canonLog3", "Canon Log 3 / Cinema Gamut", "Canon", "C-Log3 Cinema"},
    {"canonLog3BT2020", "Canon Log 3 / BT.2020", "Canon", "C-Log3 BT.2020"},
    {"canonLog3BT709", "Canon Log 3 / BT.709", "Canon", "C-Log3 BT.709"},
    {"dLog", "DJI D-Log / D-Gamut", "DJI", ""},
}};

// The label before the first " / ", without a leading maker name; Apple keeps
// its maker because "Log" alone would say nothing.
std::string_view derivedShortName(const ProfileTexts& texts, CameraProfile profile) {
    // Example: "Sony S-Log3 / S-Gamut3" is cut to "Sony S-Log3", and dropping "Sony" with its
    // space leaves "S-Log3".
    std::string_view name = texts.display;
    if (auto slash = name.find(" / "); slash != std::string_view::npos) name = name.substr(0, slash);
    if (profile == CameraProfile::appleLog || profile == CameraProfile::appleLog2) return name;
    // The size test comes first because the last condition reads the character just after the
    // maker. Requiring a space there keeps a longer word that merely begins with the maker's name
    // whole.
    if (name.size() > texts.maker.size() && name.substr(0, texts.maker.size()) == texts.maker &&
        name[texts.maker.size()] == ' ')
        name.remove_prefix(texts.maker.size() + 1);
    return name;
}

const std::array<std::string_view, kCameraProfileCount>& shortNames() {
    static const auto names = [] {
        std::array<std::string_view, kCameraProfileCount> result{};
        for (std::size_t i = 0; i < kCameraProfileCount; ++i) {
            const auto& texts = kTexts[i];
            // A fixed text wins where the derived one would be ambiguous: the three Canon Log 2
            // rows would all shorten to "Log 2", and sLog3Cine would get the same "S-Log3" as
            // sLog3.
            result[i] = texts.fixedShort.empty() ? derivedShortName(texts, static_cast<CameraProfile>(i))
                                                 : texts.fixedShort;
        }
        return result;
    }();
    return names;
}

}  // namespace

const std::array<CameraProfile, kCameraProfileCount>& allCameraProfiles() {
    static const auto all = [] {
        std::array<CameraProfile, kCameraProfileCount> result{};
        for (std::size_t i = 0; i < kCameraProfileCount; ++i) result[i] = static_cast<CameraProfile>(i);
        return result;
    }();
    return all;
}

// at() throws std::out_of_range for a value cast from outside the enumerators, instead of reading
// past the table.
std::string_view rawName(CameraProfile profile) { return kTexts.at(indexOf(profile)).raw; }

std::optional<CameraProfile> cameraProfileFromRawName(std::string_view name) {
    // Raw names have to be unique, since the first match wins.
    for (std::size_t i = 0; i < kCameraProfileCount; ++i)
        if (kTexts[i].raw == name) return static_cast<CameraProfile>(i);
    return std::nullopt;
}

std::string_view displayName(CameraProfile profile) { return kTexts.at(indexOf(profile)).display; }
std::string_view maker(CameraProfile profile) { return kTexts.at(indexOf(profile)).maker; }
std::string_view shortName(CameraProfile profile) { return shortNames().at(indexOf(profile)); }

}  // namespace kelmo
