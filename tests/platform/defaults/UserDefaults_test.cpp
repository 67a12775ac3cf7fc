#include "platform/defaults/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelmo {
namespace {

std::filesystem::path freshFolder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("kelmo-defaults-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    return folder;
}

TEST(FileUserDefaults, KeepsEachKeyInItsOwnFileAcrossInstances) {
    auto folder = freshFolder();
    {
        FileUserDefaults defaults(folder);
        EXPECT_FALSE(defaults.data("kelmo.local.set.v1"));
        EXPECT_TRUE(defaults.setData("kelmo.local.set.v1", std::string("{\"items\":[]}\0tail", 17)));
        EXPECT_TRUE(defaults.setBool("kelmo.camera.auto", false));
        EXPECT_TRUE(defaults.setString("Kelmo.lastFormat", "tiff"));
        EXPECT_TRUE(defaults.setString("Kelmo.lastFormat", "jpeg"));  // replaced whole
    }
    FileUserDefaults again(folder);
    EXPECT_EQ(again.data("kelmo.local.set.v1"), std::string("{\"items\":[]}\0tail", 17));
    EXPECT_FALSE(again.boolValue("kelmo.camera.auto", true));
    EXPECT_TRUE(again.boolValue("Kelmo.useLocalHelpModel", true));
    EXPECT_EQ(again.string("Kelmo.lastFormat"), "jpeg");
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "kelmo.local.set.v1"));
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    again.remove("kelmo.local.set.v1");
    EXPECT_FALSE(again.data("kelmo.local.set.v1"));
    // No temporary files are left behind.
    for (auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().rfind(".tmp-", 0), 0u) << entry.path();
    std::filesystem::remove_all(folder);
}

TEST(FileUserDefaults, AWriteRemovesWhatKilledWritesLeftInTheFolder) {
    auto folder = freshFolder();
    std::filesystem::create_directories(folder);
    const std::vector<std::string> left = {
        ".kelmo.local.set.v1.tmp-0123456789ab",  // of this store's writes, any key
        ".kelmo.camera.auto.tmp-00000000beef",
        ".tmp-3735928559-kelmo.local.set.v1",    // of its earlier form
    };
    for (const auto& entry : left) std::ofstream(folder / entry) << std::string(4096, 'x');
    std::ofstream(folder / ".tmp-notes") << "not ours";
    FileUserDefaults defaults(folder);
    EXPECT_TRUE(defaults.setString("Kelmo.lastFormat", "jpeg"));
    for (const auto& entry : left) EXPECT_FALSE(std::filesystem::exists(folder / entry)) << entry;
    EXPECT_TRUE(std::filesystem::exists(folder / ".tmp-notes"));
    EXPECT_EQ(std::filesystem::status(folder / "Kelmo.lastFormat").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove_all(folder);
}

TEST(FileUserDefaults, KeysCannotNameFilesOutsideTheFolder) {
    auto folder = freshFolder();
    FileUserDefaults defaults(folder);
    EXPECT_TRUE(defaults.setString("../escape", "x"));
    EXPECT_TRUE(defaults.setString("a/b", "y"));
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape"));
    EXPECT_EQ(defaults.string("../escape"), "x");
    EXPECT_EQ(defaults.string("a/b"), "y");
    std::filesystem::remove_all(folder);
}

TEST(FileUserDefaults, IgnoresALinkPlantedUnderAKey) {
    auto folder = freshFolder();
    std::filesystem::create_directories(folder);
    auto secret = folder.string() + "-secret";
    std::ofstream(secret) << "not yours";
    std::filesystem::create_symlink(secret, folder / "kelmo.grants.resolve");
    FileUserDefaults defaults(folder);
    EXPECT_FALSE(defaults.data("kelmo.grants.resolve"));
    std::filesystem::remove_all(folder);
    std::filesystem::remove(secret);
}

}  // namespace
}  // namespace kelmo
