#pragma once
// Passes of a playing road, timed: a clip player stepped through its frames as a
// caller that never falls behind would take them, and the passes run alone or in turn
// with a peer program.
#include "BenchContext.h"
#include "BenchFolder.h"
#include "PeerProcess.h"

#include "platform/dispatch/Clock.h"
#include "platform/media/ClipPlayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kelmo::bench {

// Opens a player with `options` on a clock of its own through `open`, plays it from 0
// and hands each of its first `frames` frames to `take`. The clock stands at each
// frame's time in turn (a quarter of a frame in, at `rate` frames a second), so no
// frame is late and none is skipped. Returns the frames taken, fewer when the player
// fails.
inline int stepPlayer(ClipPlayer::Options options,
                      const std::function<std::unique_ptr<ClipPlayer>(ClipPlayer::Options)>& open, int frames,
                      double rate, const std::function<void(const ClipFrame&)>& take) {
    ManualClock clock;
    options.clock = &clock;
    options.catchUp = false;  // every frame is waited for
    auto player = open(std::move(options));
    player->seek(0);
    player->play();
    const auto start = clock.now();
    int taken = 0;
    for (int k = 0; k < frames; ++k) {
        const double at = (k + 0.25) / rate;
        clock.set(start + seconds(at));
        std::optional<ClipFrame> frame;
        while (!(frame = player->newFrame(at))) {
            if (player->status() == ClipPlayer::Status::failed) return taken;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        take(*frame);
        ++taken;
    }
    return taken;
}

// A pass returns the frames it took.
using Pass = std::function<int()>;

// The passes of a benchmark's iterations summed: frames, wall seconds and, for passes
// alone, the process's CPU seconds.
struct PassTotals {
    int frames = 0;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// Runs `pass` once per iteration.
inline PassTotals timePasses(benchmark::State& state, const Pass& pass) {
    PassTotals totals;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        totals.frames += pass();
        totals.wallSeconds += since(begin);
    }
    totals.cpuSeconds = processCpuSeconds() - cpu0;
    return totals;
}

// Our passes (wall time only) and the peer's runs, taken in turn.
struct Alternation {
    PassTotals ours;
    Tally peer;
};

// Runs `pass`, then `peer` as its own process, in every iteration, so both see the same
// load on a shared machine; nothing once a peer run fails, the benchmark skipped with
// `problem`.
inline std::optional<Alternation> alternateWithPeer(benchmark::State& state, const Pass& pass,
                                                    const std::vector<std::string>& peer, const char* problem) {
    Alternation both;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        both.ours.frames += pass();
        both.ours.wallSeconds += since(begin);
        const std::optional<PeerRun> run = runPeer(peer);
        if (!run || !run->succeeded) {
            state.SkipWithError(problem);
            return std::nullopt;
        }
        both.peer.add(*run);
    }
    return both;
}

}  // namespace kelmo::bench
