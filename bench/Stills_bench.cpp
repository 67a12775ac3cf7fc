// Still decoding: a 24-megapixel JPEG decoded at full size and as a 260-pixel
// thumbnail (the scaled DCT path), and the conversion of decoded pixels into the
// working space.
#include "platform/stills/StandardProfiles.h"
#include "platform/stills/StillFile.h"
#include "platform/stills/WorkingSpace.h"

#include <benchmark/benchmark.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// A photograph-like picture: smooth light with fine noise, so the entropy coder has
// real work to do.
std::vector<std::uint8_t> encodeJpeg() {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-12, 12);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const double u = x / double(kWidth), v = y / double(kHeight);
            const double base[3] = {150 + 80 * std::sin(6 * u + 2 * v), 120 + 90 * std::cos(4 * v - 3 * u),
                                    100 + 60 * std::sin(9 * u * v)};
            for (int c = 0; c < 3; ++c)
                row[x * 3 + c] = static_cast<std::uint8_t>(std::clamp(base[c] + noise(random), 0.0, 255.0));
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

const std::string& jpegPath() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "kelmo-stills-bench-24mp.jpg";
        const auto bytes = encodeJpeg();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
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
