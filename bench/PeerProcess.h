#pragma once
// Running a peer program (ffmpeg, vipsthumbnail…) as its own process, the way a
// person would from a shell, to put its figure beside ours in the same run.
#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelmo::bench {

struct PeerRun {
    double wallSeconds = 0;  // from the spawn to the exit
    double cpuSeconds = 0;   // user and system time of the process and all its threads
    double peakBytes = 0;    // the largest resident set it reached (runPeerWithPeak only)
    bool succeeded = false;  // exited with status 0
};

// Runs argv[0], found on PATH, with the other arguments, its standard input, output
// and error on /dev/null, and waits for it. Nothing when it cannot be started.
std::optional<PeerRun> runPeer(const std::vector<std::string>& argv);

// The same, with the peak resident set of the program itself. The kernel counts the
// resident set a process had before its exec into its peak, and a process spawned from
// this one starts as this one, so the program is run under /usr/bin/time, whose fresh
// process forks it and reads its peak. Nothing when the peak cannot be read.
std::optional<PeerRun> runPeerWithPeak(const std::vector<std::string>& argv);

// Runs `argv` once per iteration of a benchmark registered with UseManualTime, each
// run's wall time as its iteration's time, and returns the CPU time of all the runs
// in seconds; after a run that could not start or failed, skips the benchmark with
// `problem` and returns nothing.
std::optional<double> timePeerRuns(benchmark::State& state, const std::vector<std::string>& argv,
                                   const char* problem);

// A file a peer program makes, once: `command(output)` writes it to `output`. It is kept
// in `folder` below the temporary folder under `stem`, a hash of the command and
// `extension`, so that later runs find it and another command makes another file.
// Returns its path, or empty when the program could not make it.
std::string peerMadeFile(const std::string& folder, const std::string& stem, const std::string& extension,
                         const std::function<std::vector<std::string>(const std::string& output)>& command);

// The wall and CPU seconds of one contestant (ours or a peer), summed over the runs
// of a benchmark that alternates between contestants in every iteration.
struct Tally {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    void add(double wall, double cpu) {
        wallSeconds += wall;
        cpuSeconds += cpu;
    }
    void add(const PeerRun& run) { add(run.wallSeconds, run.cpuSeconds); }
};

// Puts the tally into the counters as "<name>_ms" and "<name>_cpu_ms", per iteration.
void reportTally(benchmark::State& state, const std::string& name, const Tally& tally);

}  // namespace kelmo::bench
