// The viewer's full-resolution detail of a 24-megapixel JPEG (6000 x 4000, written to
// the temporary folder on first use), a 1920 x 1536 region at actual pixels rendered
// to 8-bit RGBA in sRGB:
// - firstTile: a new reader: the full decode, the develop and the region's render, as
//   when the user first zooms in; beside it djpegProgram, `djpeg <file>` decoding the
//   same file alone as its own process (libjpeg-turbo-progs). The tile should take at
//   most 1.3 times djpeg's time.
// - exposureEdit: the reader holding the decode, a new exposure per tile: only the
//   develop and the region's render run; beside it regionShareOfFullRender, the whole
//   picture developed and rendered to RGBA8 under the same grade, its time multiplied
//   by the region's share of the picture (1920 x 1536 of 6000 x 4000, 12.3 %). The
//   tile should take at most 1.3 times that share.
// - memory: after the first tile, held_MB is what the reader charges for the decoded
//   source (half-float RGBA, 192 MB for 24 MP) and rss_growth_MB how much the
//   process's resident memory grew while holding it; both should stay within 1.1 times
//   192 MB.
// - fullDecode: the stills layer alone decoding the file at full size, to tell the
//   decode's share of the first tile from the develop's.
// Every row reports the CPU time of all its threads per tile (cpu_ms) beside the wall time.
#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "platform/pixel/RenderContext.h"
#include "viewer/ViewerReader.h"

#include "support/PictureFiles.h"

#include "BenchContext.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace kelmo;

constexpr int kWidth = 6000, kHeight = 4000;
const ViewRect kRegion{1920, 1152, 1920, 1536};  // on the viewer's 384-pixel grid, near the middle

const std::string& photoPath() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "kelmo-viewer-bench-24mp.jpg";
        test::writeBytes(file.string(), test::jpegBytes({.width = kWidth,
                                                         .height = kHeight,
                                                         .samples = test::photoLikeRgb(kWidth, kHeight, 11),
                                                         .quality = 90}));
        return file.string();
    }();
    return path;
}

// The current shot as the studio would hand it over: its decoded preview stands for
// the source identity; the reader decodes the file itself.
ViewerSnapshot snapshot(double exposure) {
    ViewerSnapshot s;
    s.frame.url = Url::fromFilePath(photoPath());
    s.frame.grade.exposure = exposure;
    s.frame.grade.shadows = 12;
    s.frame.grade.highlights = -20;
    s.image = pixel::Image::constant({0.5, 0.5, 0.5, 1}).cropped({0, 0, 1800, 1200});
    return s;
}

ViewerRequest request(const ViewerSnapshot& s) {
    return {ViewerDetailID::make(s, false), {double(kWidth), double(kHeight)}, kRegion};
}

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

template <typename Work>
void timeTiles(benchmark::State& state, Work work) {
    const double cpu0 = bench::processCpuSeconds();
    for (auto _ : state) work();
    state.counters["cpu_ms"] =
        benchmark::Counter(1e3 * (bench::processCpuSeconds() - cpu0), benchmark::Counter::kAvgIterations);
}

void firstTile(benchmark::State& state) {
    const ViewerSnapshot s = snapshot(0.4);
    const ViewerRequest r = request(s);
    { ViewerReader warm; benchmark::DoNotOptimize(warm.detail(r, s)); }  // the file's pages in memory
    timeTiles(state, [&] {
        ViewerReader reader;
        benchmark::DoNotOptimize(reader.detail(r, s));
    });
}
BENCHMARK(firstTile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The stills layer alone: the file opened and decoded at full size (a corner pixel
// drawn, which needs the whole picture), without develop or region render.
void fullDecode(benchmark::State& state) {
    const ViewerSnapshot s = snapshot(0.4);
    timeTiles(state, [&] {
        const pixel::Image full = Engine::loadSource(s.frame, 0, 0).image;
        benchmark::DoNotOptimize(pixel::RenderContext::shared().render(
            full, {kWidth - 1, kHeight - 1, 1, 1}, pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB()));
    });
}
BENCHMARK(fullDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void djpegProgram(benchmark::State& state) {
    const std::optional<double> cpu =
        bench::timePeerRuns(state, {"djpeg", photoPath()}, "the djpeg program (libjpeg-turbo-progs) failed or is missing");
    if (cpu) state.counters["cpu_ms"] = benchmark::Counter(1e3 * *cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(djpegProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

void exposureEdit(benchmark::State& state) {
    ViewerReader reader;
    ViewerSnapshot s = snapshot(0.4);
    benchmark::DoNotOptimize(reader.detail(request(s), s));
    int step = 0;
    timeTiles(state, [&] {
        s.frame.grade.exposure = 0.4 + 0.01 * (++step % 50);  // a slider drag: a new grade each tile
        benchmark::DoNotOptimize(reader.detail(request(s), s));
    });
}
BENCHMARK(exposureEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void regionShareOfFullRender(benchmark::State& state) {
    ViewerReader reader;
    const ViewerSnapshot s = snapshot(0.4);
    benchmark::DoNotOptimize(reader.detail(request(s), s));  // decodes the file once, as the reader holds it
    const pixel::Image full = Engine::loadSource(s.frame, 0, 0).image;
    pixel::RenderContext::shared().render(full, full.extent(), pixel::PixelFormat::RGBA8, pixel::ColorSpace::sRGB());
    const double share = kRegion.width * kRegion.height / (double(kWidth) * kHeight);
    const double cpu0 = bench::processCpuSeconds();
    int step = 0;
    for (auto _ : state) {
        Grade grade = s.frame.grade;
        grade.exposure = 0.4 + 0.01 * (++step % 50);
        const auto start = std::chrono::steady_clock::now();
        const pixel::Image developed = Engine::develop(full, grade, s.library, {}, std::nullopt, 0);
        benchmark::DoNotOptimize(pixel::RenderContext::shared().render(developed, developed.extent(),
                                                                       pixel::PixelFormat::RGBA8,
                                                                       pixel::ColorSpace::sRGB()));
        state.SetIterationTime(share * std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["cpu_ms"] = benchmark::Counter(1e3 * share * (bench::processCpuSeconds() - cpu0),
                                                  benchmark::Counter::kAvgIterations);
    state.counters["share"] = share;
}
BENCHMARK(regionShareOfFullRender)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

void memory(benchmark::State& state) {
    const ViewerSnapshot s = snapshot(0.4);
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMB();
        state.ResumeTiming();
        ViewerReader reader;
        benchmark::DoNotOptimize(reader.detail(request(s), s));
        state.PauseTiming();
        state.counters["held_MB"] = double(reader.heldBytes()) / 1e6;
        state.counters["rss_growth_MB"] = residentMB() - before;
        state.counters["half_float_MB"] = double(kWidth) * kHeight * 8 / 1e6;
        state.ResumeTiming();
    }
}
BENCHMARK(memory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
