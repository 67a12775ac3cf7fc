// Developing a 6,000 x 4,000 Bayer RAW (a synthetic uncompressed DNG) at full size
// (AHD demosaicing) and as an 1,800-pixel preview (half size, no demosaicing), and
// its embedded JPEG preview as a filmstrip placeholder.
//
// Then the preview as the studio loads it (loadSource at an 1,800-pixel long edge:
// the half-size development, read in linear light and fitted into half floats in one
// pass) beside LibRaw's own tool on the same file, `dcraw_emu -h -Z - FILE`
// (half size, the picture written to /dev/null), alternating run by run: wall
// milliseconds of each, their CPU milliseconds (all threads; the tool's as a child
// process) and the ratio of the wall times (at most 1 is the aim).
#include "BenchContext.h"
#include "BenchFolder.h"
#include "PeerProcess.h"

#include "engine/sources/RawDevelop.h"
#include "engine/sources/SourceLoading.h"

#include "../tests/support/SyntheticDng.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

class BenchFile {
public:
    BenchFile() {
        kelmo::test::writeSyntheticDng(folder_.file("bench.dng"), kelmo::test::texturedSensor24mp());
        url_ = kelmo::Url::fromFilePath(folder_.file("bench.dng"));
    }
    const kelmo::Url& url() const { return url_; }

private:
    kelmo::bench::BenchFolder folder_{"kelmo-raw-bench"};
    kelmo::Url url_;
};

const BenchFile& benchFile() {
    static BenchFile file;
    return file;
}

void developFull(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::developRaw(url, 0).bitmap.samples.data());
    state.counters["MP"] = 24;
}

void developPreview(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    int factor = 0;
    for (auto _ : state) {
        const kelmo::RawDevelopment d = kelmo::developRaw(url, 1800);
        factor = d.reductionFactor;
        benchmark::DoNotOptimize(d.bitmap.samples.data());
    }
    state.counters["factor"] = factor;  // 2: half size
}

void embeddedPreview(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::rawThumbnail(url, 152));
}

void previewBesideDcrawEmu(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    kelmo::Frame frame;
    frame.url = url;
    kelmo::bench::Tally ours, theirs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = kelmo::bench::processCpuSeconds();
        benchmark::DoNotOptimize(kelmo::Engine::loadSource(frame, 1800, 0));
        ours.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                 kelmo::bench::processCpuSeconds() - cpuStart);
        const std::optional<kelmo::bench::PeerRun> peer = kelmo::bench::runPeer({"dcraw_emu", "-h", "-Z", "-", url.path()});
        if (!peer || !peer->succeeded) {
            state.SkipWithError("dcraw_emu did not run (Debian: libraw-bin)");
            return;
        }
        theirs.add(*peer);
    }
    kelmo::bench::reportTally(state, "ours", ours);
    kelmo::bench::reportTally(state, "dcraw_emu", theirs);
    state.counters["ratio"] = ours.wallSeconds / theirs.wallSeconds;
}

BENCHMARK(developFull)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(developPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(embeddedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(previewBesideDcrawEmu)->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();

}  // namespace
