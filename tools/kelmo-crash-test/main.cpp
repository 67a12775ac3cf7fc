// The crash test: edits a project of many shots without end in a driver process,
// kills it at random moments, restarts it, and checks after every kill that nothing
// written was lost or torn.
//
//   kelmo-crash-test --kills N --shots M --dir DIR [--seed S]
//
// DIR receives the shots (empty files), the project "project/Crash.kelmo" and the user
// defaults "defaults/"; its earlier contents of those names are replaced. The last
// line of the output is one JSON object with the counts of kills, normal quits
// ("terms"), losses, stale temporaries and the like; the exit status is 0 when
// nothing was lost. With --driver the program is the driver itself.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "CrashDriver.h"
#include "CrashHarness.h"

namespace {

constexpr std::string_view kUsage = "Usage: kelmo-crash-test --kills N --shots M --dir DIR [--seed S]";

template <class T>
bool number(std::string_view text, T& out) {
    return std::from_chars(text.data(), text.data() + text.size(), out).ec == std::errc{} && !text.empty();
}

}  // namespace

int main(int argc, char** argv) {
    kelmo::crash::HarnessOptions options;
    options.seed = std::random_device{}();
    bool driver = false, haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool valued = i + 1 < argc;
        if (argument == "--driver") {
            driver = true;
        } else if (argument == "--kills" && valued) {
            if (!number(argv[++i], options.kills)) haveDir = false, i = argc;
        } else if (argument == "--shots" && valued) {
            if (!number(argv[++i], options.shots) || options.shots == 0) options.shots = 0, i = argc;
        } else if (argument == "--seed" && valued) {
            number(argv[++i], options.seed);
        } else if (argument == "--dir" && valued) {
            options.layout.dir = std::filesystem::absolute(argv[++i]);
            haveDir = true;
        } else {
            haveDir = false;
            break;
        }
    }
    if (!haveDir || options.shots == 0) {
        std::fprintf(stderr, "%s\n", kUsage.data());
        return 2;
    }
    if (driver) return kelmo::crash::runDriver(options.layout, options.shots, options.seed);
    std::error_code error;
    options.self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) options.self = argv[0];
    try {
        std::filesystem::create_directories(options.layout.dir);
        return kelmo::crash::runHarness(options);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 2;
    }
}
