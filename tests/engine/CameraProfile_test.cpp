/*
 * Checks the camera profile list and the names attached to it. The list's order is pinned together
 * with its names, and each raw name must lead back to the profile it came from.
 */
#include "engine/CameraProfile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelmo {
namespace {

TEST(CameraProfileNames, RawNamesReadBackInOrderAndAreCaseSensitive) {
    const auto& all = allCameraProfiles();
    // The size, the two ends and position 10 are fixed here, so adding or moving a profile can
    // require a change to these lines.
    ASSERT_EQ(all.size(), 22u);
    EXPECT_EQ(all.front(), CameraProfile::vLog);
    EXPECT_EQ(all[10], CameraProfile::logC3);
    EXPECT_EQ(all.back(), CameraProfile::dLog);
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // indexOf must agree with the position in the list, for example 10 for logC3.
        EXPECT_EQ(indexOf(all[i]), i);
        auto name = rawName(all[i]);
        // insert reports false for a name already in the set, so two profiles sharing a raw name
        // fail here.
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(cameraProfileFromRawName(name), all[i]) << name;
    }
    // Wrong case, an empty name and an unknown name all give no value rather than a default
    // profile.
    EXPECT_EQ(cameraProfileFromRawName("VLOG"), std::nullopt);
    EXPECT_EQ(cameraProfileFromRawName("slog3"), std::nullopt);
    EXPECT_EQ(cameraProfileFromRawName(""), std::nullopt);
    EXPECT_EQ(cameraProfileFromRawName("rec709"), std::nullopt);
}

TEST(CameraProfileNames, DisplayMakerAndShortNames) {
    EXPECT_EQ(displayName(CameraProfile::logC3), "ARRI LogC3 / AWG3 (EI 800)");
    EXPECT_EQ(maker(CameraProfile::davinciIntermediate), "Blackmagic");
    struct Case {
        CameraProfile profile;
        const char* shortName;
    };
    const Case cases[] = {
        {CameraProfile::vLog, "V-Log"},
        {CameraProfile::sLog3Cine, "S-Log3 Cine"},
        {CameraProfile::sLog2, "S-Log2"},
        {CameraProfile::appleLog, "Apple Log"},
        {CameraProfile::appleLog2, "Apple Log 2"},
        {CameraProfile::fLog2C, "F-Log2 C"},
        {CameraProfile::nLog, "N-Log"},
        {CameraProfile::logC3, "LogC3"},
        {CameraProfile::redLog3G10, "Log3G10"},
        {CameraProfile::blackmagicGen5, "Film Gen 5"},
        {CameraProfile::davinciIntermediate, "DaVinci Intermediate"},
        {CameraProfile::canonLog2, "C-Log2 Cinema"},
        {CameraProfile::canonLog2BT709, "C-Log2 BT.709"},
        {CameraProfile::canonLog3BT2020, "C-Log3 BT.2020"},
        {CameraProfile::dLog, "D-Log"},
    };
    // The raw name is printed on failure to tell which row went wrong.
    for (const auto& c : cases) EXPECT_EQ(shortName(c.profile), c.shortName) << rawName(c.profile);
}

}  // namespace
}  // namespace kelmo
