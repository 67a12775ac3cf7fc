/*
 * Starts a peer program with posix_spawnp, waits for it and turns its exit status and resource
 * usage into a PeerRun. The peak measurement, the benchmark loop and the file maker all go through
 * runPeer, so they share its silenced streams and its idea of success. A peer that cannot be
 * started gives an empty result, while one that ran and failed usually gives a PeerRun with
 * succeeded false, so callers check both.
 */
#include "PeerProcess.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace kelmo::bench {

std::optional<PeerRun> runPeer(const std::vector<std::string>& argv) {
    if (argv.empty()) return std::nullopt;
    std::vector<char*> args;
    // These pointers lead into argv's own strings, which must stay unchanged until the spawn
    // returns. The cast only satisfies the C signature.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;

    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, with any descendants it waited for, so earlier
    // peers do not add to the figure.
    if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
    PeerRun run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // A program killed by a signal has no exit status and counts as failed.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::optional<PeerRun> runPeerWithPeak(const std::vector<std::string>& argv) {
    char report[] = "/tmp/kelmo-peak-XXXXXX";
    const int fd = ::mkstemp(report);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    // The peak goes to a file because runPeer discards standard error, where time would otherwise
    // print it. %M is in kilobytes, hence the factor 1024 below.
    std::vector<std::string> wrapped = {"/usr/bin/time", "-f", "%M", "-o", report};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    std::optional<PeerRun> run = runPeer(wrapped);
    std::ifstream in(report);
    double kilobytes = 0;
    const bool read = bool(in >> kilobytes);
    std::remove(report);
    if (!run || !read) return std::nullopt;
    run->peakBytes = 1024.0 * kilobytes;
    return run;
}

std::optional<double> timePeerRuns(benchmark::State& state, const std::vector<std::string>& argv,
                                   const char* problem) {
    double cpu = 0;
    for (auto _ : state) {
        const std::optional<PeerRun> run = runPeer(argv);
        if (!run || !run->succeeded) {
            state.SkipWithError(problem);
            return std::nullopt;
        }
        state.SetIterationTime(run->wallSeconds);
        cpu += run->cpuSeconds;
    }
    return cpu;
}

std::string peerMadeFile(const std::string& folder, const std::string& stem, const std::string& extension,
                         const std::function<std::vector<std::string>(const std::string& output)>& command) {
    std::string words;
    // The command is built here only to be hashed, and again below to be run, so it must return
    // the same words each time apart from the output path.
    for (const std::string& a : command("")) words += a + ' ';
    char name[64];
    std::snprintf(name, sizeof name, "-%016zx", std::hash<std::string>{}(words));
    const auto place = std::filesystem::temp_directory_path() / folder;
    const std::string file = (place / (stem + name + extension)).string();
    std::error_code ignored;
    std::filesystem::create_directories(place, ignored);
    if (std::filesystem::exists(file)) return file;
    // The name ends in .partial, so a program that picks its format from the extension must be
    // told the format by the command.
    const std::string partial = file + ".partial";
    const std::optional<PeerRun> made = runPeer(command(partial));
    if (!made || !made->succeeded) {
        std::filesystem::remove(partial, ignored);
        return std::string();
    }
    std::filesystem::rename(partial, file);
    return file;
}

void reportTally(benchmark::State& state, const std::string& name, const Tally& tally) {
    // Turns summed seconds into milliseconds per iteration: 6 s over 3 iterations gives 2000.
    const double ms = 1e3 / double(state.iterations());
    state.counters[name + "_ms"] = tally.wallSeconds * ms;
    state.counters[name + "_cpu_ms"] = tally.cpuSeconds * ms;
}

}  // namespace kelmo::bench
