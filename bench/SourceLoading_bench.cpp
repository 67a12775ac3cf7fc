// Source loading of a 24-megapixel JPEG: as a 260-pixel sample and an 1,800-pixel
// preview (scaled decode, linear-light fit, half-float raster), and at full size (a
// lazy load, then its first draw into half floats). Each untagged (sRGB) and with a
// Display P3 profile, which goes through colour management. And a 6,000 x 4,000
// Bayer RAW (a synthetic DNG) loaded as an 1,800-pixel preview.
//
// Beside the previews, libvips on the same files (written to the temporary folder on
// first use), both ways:
// - vipsThumbnail: vips_thumbnail in this process, asked for what our preview does:
//   the shrink in linear light and the result in sRGB (the export profile), so a
//   tagged file goes through colour management; written out to memory. Its linear
//   shrink decodes the JPEG at full size, where ours decodes it scaled.
// - vipsthumbnailProgram: `vipsthumbnail <file> -s <edge> -o <folder>/out.v` as its own
//   process, start-up included, with its defaults (the shrink in the file's own
//   coding, and with no export profile no colour transform).
// Every row reports the CPU time of all its threads (or of the program) per picture
// (cpu_ms) beside the wall time.
//
// The RAW preview can be compared by hand with `dcraw_emu -h -Z - <file> > /dev/null`
// on kelmo-source-bench-6000x4000.dng.
#include "engine/sources/SourceLoading.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StandardProfiles.h"

#include "support/PictureFiles.h"
#include "support/SyntheticDng.h"

#include "BenchContext.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>
#include <glib.h>
#include <vips/vips.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Written once per run into the temporary folder.
std::string writePhoto(const char* name, bool p3) {
    const auto file = std::filesystem::temp_directory_path() / name;
    const std::vector<std::uint8_t> profile = p3 ? kelmo::standardProfile(kelmo::StandardProfile::displayP3)
                                                 : std::vector<std::uint8_t>{};
    kelmo::test::writeBytes(file.string(),
                            kelmo::test::jpegBytes({.width = kWidth,
                                                    .height = kHeight,
                                                    .samples = kelmo::test::photoLikeRgb(kWidth, kHeight, 7),
                                                    .icc = profile,
                                                    .quality = 90}));
    return file.string();
}

const std::string& photoPath(bool p3) {
    static const std::string paths[2] = {writePhoto("kelmo-source-bench-24mp.jpg", false),
                                         writePhoto("kelmo-source-bench-24mp-p3.jpg", true)};
    return paths[p3 ? 1 : 0];
}

kelmo::Frame photo(bool p3) {
    kelmo::Frame frame;
    frame.url = kelmo::Url::fromFilePath(photoPath(p3));
    return frame;
}

// The rows of every thumbnail and preview: both sizes, untagged and Display P3.
void pictureRows(benchmark::internal::Benchmark* rows) {
    rows->ArgsProduct({{260, 1800}, {0, 1}})->ArgNames({"edge", "p3"})->Unit(benchmark::kMillisecond)->MinTime(2);
}

// Times `picture` once per iteration, after one untimed call that warms the caches
// (the file's pages, colour transforms), and reports the process's CPU time per
// picture.
template <typename Picture>
void timePictures(benchmark::State& state, Picture picture) {
    picture();
    const double cpu0 = kelmo::bench::processCpuSeconds();
    for (auto _ : state) picture();
    state.counters["cpu_ms"] = benchmark::Counter(1e3 * (kelmo::bench::processCpuSeconds() - cpu0),
                                                  benchmark::Counter::kAvgIterations);
}

// A 260-pixel sample and an 1,800-pixel preview, as the studio asks for them.
void preview(benchmark::State& state) {
    const kelmo::Frame frame = photo(state.range(1) != 0);
    const double edge = static_cast<double>(state.range(0));
    timePictures(state, [&] { benchmark::DoNotOptimize(kelmo::Engine::loadSource(frame, edge, 0)); });
}
BENCHMARK(preview)->Apply(pictureRows)->UseRealTime();

// libvips started once for the program, with its operation cache off so that every
// thumbnail reads and decodes the file again, as ours does.
bool startVips() {
    static const bool started = [] {
        if (VIPS_INIT("SourceLoading_bench") != 0) return false;
        vips_cache_set_max(0);
        return true;
    }();
    return started;
}

void vipsThumbnail(benchmark::State& state) {
    if (!startVips()) {
        state.SkipWithError("libvips did not start");
        return;
    }
    const std::string& path = photoPath(state.range(1) != 0);
    const int edge = static_cast<int>(state.range(0));
    bool failed = false;
    timePictures(state, [&] {
        VipsImage* thumbnail = nullptr;
        if (vips_thumbnail(path.c_str(), &thumbnail, edge, "height", edge, "linear", TRUE, "export_profile", "srgb",
                           nullptr) != 0) {
            failed = true;
            return;
        }
        std::size_t size = 0;
        void* pixels = vips_image_write_to_memory(thumbnail, &size);
        failed = failed || !pixels;
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(thumbnail);
    });
    if (failed) state.SkipWithError(vips_error_buffer());
}
BENCHMARK(vipsThumbnail)->Apply(pictureRows)->UseRealTime();

void vipsthumbnailProgram(benchmark::State& state) {
    const auto output = std::filesystem::temp_directory_path() / "kelmo-source-bench-vips.v";
    const std::vector<std::string> command = {"vipsthumbnail", photoPath(state.range(1) != 0), "-s",
                                              std::to_string(state.range(0)), "-o", output.string()};
    const std::optional<double> cpu = kelmo::bench::timePeerRuns(
        state, command, "the vipsthumbnail program (libvips-tools) failed or is missing");
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (cpu) state.counters["cpu_ms"] = benchmark::Counter(1e3 * *cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(vipsthumbnailProgram)->Apply(pictureRows)->UseManualTime();

// The load alone reads the header; the first draw decodes the file.
void fullSizeLoad(benchmark::State& state) {
    const kelmo::Frame frame = photo(false);
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::Engine::loadSource(frame, 0, 0));
}
BENCHMARK(fullSizeLoad)->Unit(benchmark::kMicrosecond)->UseRealTime();

void fullSizeLoadAndDraw(benchmark::State& state) {
    const kelmo::Frame frame = photo(state.range(0) != 0);
    for (auto _ : state) {
        const kelmo::Source source = kelmo::Engine::loadSource(frame, 0, 0);
        benchmark::DoNotOptimize(kelmo::pixel::RenderContext::shared().render(
            source.image, source.image.extent(), kelmo::pixel::PixelFormat::RGBAh,
            kelmo::pixel::ColorSpace::extendedLinearSRGB()));
    }
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(fullSizeLoadAndDraw)->Arg(0)->Arg(1)->ArgName("p3")->Unit(benchmark::kMillisecond)->UseRealTime();

kelmo::Frame raw() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "kelmo-source-bench-6000x4000.dng";
        kelmo::test::writeSyntheticDng(file.string(), kelmo::test::texturedSensor24mp());
        return file.string();
    }();
    kelmo::Frame frame;
    frame.url = kelmo::Url::fromFilePath(path);
    return frame;
}

// Developed at half size with linear demosaicing, fitted and rasterised to half floats.
void rawPreview1800(benchmark::State& state) {
    const kelmo::Frame frame = raw();
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::Engine::loadSource(frame, 1800, 0));
}
BENCHMARK(rawPreview1800)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
