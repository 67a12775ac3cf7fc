// Source loading of a 24-megapixel JPEG: as a 260-pixel sample and an 1,800-pixel
// preview (scaled decode, linear-light fit, half-float raster), and at full size (a
// lazy load, then its first draw into half floats). Each untagged (sRGB) and with a
// Display P3 profile, which goes through colour management. And a 6,000 x 4,000
// Bayer RAW (a synthetic DNG) loaded as an 1,800-pixel preview.
//
// Side by side, on the same files (written to the temporary folder on first use):
//   vipsthumbnail kelmo-source-bench-24mp.jpg -s 260 -o out.v   (and -s 1800)
//   dcraw_emu -h -Z - kelmo-source-bench-6000x4000.dng > /dev/null
#include "engine/SourceLoading.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StandardProfiles.h"

#include "../tests/support/SyntheticDng.h"

#include <benchmark/benchmark.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// Smooth light with fine noise, so the entropy decoder has real work to do.
std::vector<std::uint8_t> encodeJpeg(bool p3) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 3);
    std::mt19937 random(7);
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
    if (p3) {
        const std::vector<std::uint8_t> profile = kelmo::standardProfile(kelmo::StandardProfile::displayP3);
        jpeg_write_icc_profile(&info, profile.data(), static_cast<unsigned>(profile.size()));
    }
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

// Written once per run into the temporary folder.
kelmo::Frame photo(bool p3) {
    static const std::string paths[2] = {
        [] {
            const auto file = std::filesystem::temp_directory_path() / "kelmo-source-bench-24mp.jpg";
            const auto bytes = encodeJpeg(false);
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return file.string();
        }(),
        [] {
            const auto file = std::filesystem::temp_directory_path() / "kelmo-source-bench-24mp-p3.jpg";
            const auto bytes = encodeJpeg(true);
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return file.string();
        }(),
    };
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

// A textured scene, so that demosaicing has edges to work on.
kelmo::test::LinearRgb texture(int x, int y) {
    const double r = 0.25 + 0.2 * std::sin(x * 0.013) * std::cos(y * 0.021);
    const double g = 0.20 + 0.15 * std::sin((x + y) * 0.007);
    const double b = 0.15 + 0.1 * ((x / 37 + y / 41) % 2);
    return {r, g, b};
}

kelmo::Frame raw() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "kelmo-source-bench-6000x4000.dng";
        kelmo::test::SyntheticDngOptions options;
        options.width = 6000;
        options.height = 4000;
        options.scene = texture;
        options.preview = kelmo::test::DngPreview::jpeg;
        options.previewWidth = 1600;
        options.previewHeight = 1066;
        kelmo::test::writeSyntheticDng(file.string(), options);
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
