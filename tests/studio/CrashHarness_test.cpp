#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/BoxWriter.h"

namespace kelmo {
namespace {

// A short run of the crash test: a few kills of a project of a few hundred shots,
// and one normal quit. The long run (a thousand kills of 5,000 shots) is made by hand.
TEST(CrashHarness, AShortRunOfKillsLosesNothingAndLeavesNoStaleTemporary) {
    test::ScratchFolder scratch;
    const std::string command = std::string(KELMO_CRASH_TEST) + " --kills 6 --shots 300 --dir " + scratch.path() +
                                "/run 2>" + scratch.path() + "/harness.log";
    std::unique_ptr<FILE, int (*)(FILE*)> output(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(output);
    std::string last, line;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, output.get())) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            last = line;
            line.clear();
        }
    }
    const int status = ::pclose(output.release());
    const auto summary = nlohmann::json::parse(last, nullptr, false);
    // The harness's own account (kills, losses, what failed) goes to its log; shown
    // when the run ends without its summary line.
    const auto log = [&] {
        std::ifstream in(scratch.path() + "/harness.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(summary.is_object()) << "status " << status << ", last line: " << last << "\n" << log();
    EXPECT_EQ(summary["kills"], 6);
    EXPECT_EQ(summary["terms"], 1);
    EXPECT_EQ(summary["losses"], 0);
    EXPECT_EQ(summary["stale_temporaries"], 0);
    EXPECT_GT(summary["edits"].get<int>(), 0);
    EXPECT_EQ(status, 0);
    // The folder keeps the project and the working set as the last kill left them.
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch.path() + "/run/project/Crash.kelmo"));
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch.path() + "/run/defaults/kelmo.local.set.v1"));
}

}  // namespace
}  // namespace kelmo
