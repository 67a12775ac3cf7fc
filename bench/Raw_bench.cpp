// Developing a 6,000 x 4,000 Bayer RAW (a synthetic uncompressed DNG) at full size
// (AHD demosaicing) and as an 1,800-pixel preview (half size, no demosaicing), and
// its embedded JPEG preview as a filmstrip placeholder.
//
// Then the preview as the studio loads it (loadSource at an 1,800-pixel long edge:
// the half-size development, its decoding to linear light and the fit, rasterised to
// half floats) beside LibRaw's own tool on the same file, `dcraw_emu -h -Z - FILE`
// (half size, the picture written to /dev/null), alternating run by run: wall
// milliseconds of each, their CPU milliseconds (all threads; the tool's as a child
// process) and the ratio of the wall times (at most 1 is the aim).
#include "engine/sources/RawDevelop.h"
#include "engine/sources/SourceLoading.h"

#include "../tests/support/SyntheticDng.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

class BenchFile {
public:
    BenchFile() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelmo-raw-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        kelmo::test::writeSyntheticDng(folder_ + "/bench.dng", kelmo::test::texturedSensor24mp());
        url_ = kelmo::Url::fromFilePath(folder_ + "/bench.dng");
    }
    ~BenchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const kelmo::Url& url() const { return url_; }

private:
    std::string folder_;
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

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return 1e3 * double(t.tv_sec) + 1e-6 * double(t.tv_nsec);
}

// dcraw_emu -h -Z - FILE with its output to /dev/null; the child's CPU milliseconds, or
// a negative value when it could not run.
double runDcrawEmu(const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"dcraw_emu", "-h", "-Z", "-", file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "dcraw_emu", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    auto ms = [](const timeval& t) { return 1e3 * double(t.tv_sec) + 1e-3 * double(t.tv_usec); };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void previewBesideDcrawEmu(benchmark::State& state) {
    const kelmo::Url& url = benchFile().url();
    kelmo::Frame frame;
    frame.url = url;
    double oursWall = 0, oursCpu = 0, theirsWall = 0, theirsCpu = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMs();
        benchmark::DoNotOptimize(kelmo::Engine::loadSource(frame, 1800, 0));
        oursCpu += processCpuMs() - cpuStart;
        oursWall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        const double childCpu = runDcrawEmu(url.path());
        if (childCpu < 0) {
            state.SkipWithError("dcraw_emu did not run (Debian: libraw-bin)");
            return;
        }
        theirsCpu += childCpu;
        theirsWall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursWall / n;
    state.counters["ours_cpu_ms"] = oursCpu / n;
    state.counters["dcraw_emu_ms"] = theirsWall / n;
    state.counters["dcraw_emu_cpu_ms"] = theirsCpu / n;
    state.counters["ratio"] = oursWall / theirsWall;
}

BENCHMARK(developFull)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(developPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(embeddedPreview)->Unit(benchmark::kMillisecond);
BENCHMARK(previewBesideDcrawEmu)->Unit(benchmark::kMillisecond)->MinTime(4)->UseRealTime();

}  // namespace
