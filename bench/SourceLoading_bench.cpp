// Source loading of a 24-megapixel JPEG: as a 260-pixel sample and an 1,800-pixel
// preview (scaled decode, linear-light fit, half-float raster), and at full size (a
// lazy load, then its first draw into half floats). Each untagged (sRGB) and with a
// Display P3 profile, which goes through colour management. And a 6,000 x 4,000
// Bayer RAW (a synthetic DNG) loaded as an 1,800-pixel preview.
//
// Side by side, on the same files (written to the temporary folder on first use):
//   vipsthumbnail kelmo-source-bench-24mp.jpg -s 260 -o out.v   (and -s 1800)
//   dcraw_emu -h -Z - kelmo-source-bench-6000x4000.dng > /dev/null
#include "engine/sources/SourceLoading.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StandardProfiles.h"

#include "support/PictureFiles.h"
#include "support/SyntheticDng.h"

#include <benchmark/benchmark.h>

#include <filesystem>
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

kelmo::Frame photo(bool p3) {
    static const std::string paths[2] = {writePhoto("kelmo-source-bench-24mp.jpg", false),
                                         writePhoto("kelmo-source-bench-24mp-p3.jpg", true)};
    kelmo::Frame frame;
    frame.url = kelmo::Url::fromFilePath(paths[p3 ? 1 : 0]);
    return frame;
}

// A 260-pixel sample and an 1,800-pixel preview, as the studio asks for them.
void preview(benchmark::State& state) {
    const kelmo::Frame frame = photo(state.range(1) != 0);
    const double edge = static_cast<double>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::Engine::loadSource(frame, edge, 0));
}
BENCHMARK(preview)
    ->ArgsProduct({{260, 1800}, {0, 1}})
    ->ArgNames({"edge", "p3"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
