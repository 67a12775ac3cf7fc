// Still decoding: a 24-megapixel JPEG decoded at full size and as a 260-pixel
// thumbnail (the scaled DCT path), and the conversion of decoded pixels into the
// working space.
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillFile.h"
#include "platform/stills/WorkingSpace.h"

#include "support/PictureFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A photograph-like picture, written once per run into the temporary folder.
const std::string& jpegPath() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "kelmo-stills-bench-24mp.jpg";
        const std::vector<std::uint8_t> rgb = kelmo::test::photoLikeRgb(kWidth, kHeight, 11);
        kelmo::test::writeBytes(file.string(), kelmo::test::jpegBytes(kWidth, kHeight, rgb, 90));
        return file.string();
    }();
    return path;
}

void fullSizeJpeg(benchmark::State& state) {
    const kelmo::Url url = kelmo::Url::fromFilePath(jpegPath());
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::decodeStill(url));
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(fullSizeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void thumbnailJpeg(benchmark::State& state) {
    const kelmo::Url url = kelmo::Url::fromFilePath(jpegPath());
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::thumbnail(url, 260));
}
BENCHMARK(thumbnailJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void previewJpeg(benchmark::State& state) {
    const kelmo::Url url = kelmo::Url::fromFilePath(jpegPath());
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::decodeStill(url, 1800));
}
BENCHMARK(previewJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Full-size pixels into the working space: untagged (sRGB) and Display P3 tagged.
void workingSpace(benchmark::State& state) {
    static const kelmo::StillPixels decoded = kelmo::decodeStill(kelmo::Url::fromFilePath(jpegPath()));
    kelmo::StillPixels pixels = decoded;
    if (state.range(0)) pixels.icc = kelmo::standardProfile(kelmo::StandardProfile::displayP3);
    for (auto _ : state) benchmark::DoNotOptimize(kelmo::toWorkingSpace(pixels));
    state.counters["Mpx/s"] = benchmark::Counter(24.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(workingSpace)->Arg(0)->Arg(1)->ArgName("p3")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
