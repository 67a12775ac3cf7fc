// The exposure analysis the studio runs after every preview: a 1,800 × 1,200 RGBA8
// sRGB preview brought to 600 pixels on its long edge, its luminance histogram, the
// near-black and near-white shares and the stripe overlay written in the same pass;
// once through the pixel engine's display resampling (measure) and once by area
// averaging of the rendered bytes (measurePreview, the studio's path).
// Beside it OpenCV on the same bytes: cv::resize with INTER_AREA to 600 × 400, the
// luma by cv::cvtColor and its histogram by cv::calcHist.
#include "BenchContext.h"
#include "engine/meter/ExposureAnalysis.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdint>

namespace {

using namespace kelmo;

constexpr int kWidth = 1800, kHeight = 1200;

// A photograph-like preview: smooth gradients and texture, a blown sky on top and
// crushed shadows in one corner, so that stripes are written.
const pixel::Bitmap& preview() {
    static const pixel::Bitmap bitmap = [] {
        pixel::Bitmap b(kWidth, kHeight, pixel::PixelFormat::RGBA8);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = b.row<std::uint8_t>(y);
            for (int x = 0; x < kWidth; ++x) {
                double v = 128 + 90 * std::sin(x * 0.011) * std::cos(y * 0.007) + 20 * ((x / 7 + y / 5) % 3 - 1);
                if (y < kHeight / 6) v = 252;
                if (x < kWidth / 8 && y > kHeight * 3 / 4) v = 3;
                const auto c = [](double value) { return std::uint8_t(std::clamp(value, 0.0, 255.0)); };
                row[4 * x] = c(v * 1.02), row[4 * x + 1] = c(v), row[4 * x + 2] = c(v * 0.95), row[4 * x + 3] = 255;
            }
        }
        return b;
    }();
    return bitmap;
}

void BM_ExposureAnalysisMeasure(benchmark::State& state) {
    const pixel::Image image = pixel::Image::fromBitmap(preview(), pixel::ColorSpace::sRGB());
    const double cpu = bench::processCpuSeconds();
    for (auto _ : state) {
        ExposureAnalysis analysis = ExposureAnalysis::measure(image);
        benchmark::DoNotOptimize(analysis.histogram.data());
        if (!analysis.stripes) state.SkipWithError("no stripes");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
    // Every thread's time, the pool's included, per run.
    state.counters["process_cpu_ms"] = (bench::processCpuSeconds() - cpu) * 1000 / double(state.iterations());
}

// What the studio runs on its rendered preview: the bytes area-averaged, then measured.
void BM_ExposureAnalysisMeasurePreview(benchmark::State& state) {
    const double cpu = bench::processCpuSeconds();
    for (auto _ : state) {
        ExposureAnalysis analysis = ExposureAnalysis::measurePreview(preview());
        benchmark::DoNotOptimize(analysis.histogram.data());
        if (!analysis.stripes) state.SkipWithError("no stripes");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
    // Every thread's time, the pool's included, per run.
    state.counters["process_cpu_ms"] = (bench::processCpuSeconds() - cpu) * 1000 / double(state.iterations());
}

void BM_OpenCVResizeAreaAndLumaHistogram(benchmark::State& state) {
    const pixel::Bitmap& b = preview();
    const cv::Mat source(kHeight, kWidth, CV_8UC4, const_cast<std::byte*>(b.data()), b.rowBytes());
    cv::Mat small, luma, histogram;
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    const double cpu = bench::processCpuSeconds();
    for (auto _ : state) {
        cv::resize(source, small, cv::Size(600, 400), 0, 0, cv::INTER_AREA);
        cv::cvtColor(small, luma, cv::COLOR_RGBA2GRAY);
        cv::calcHist(&luma, 1, channels, cv::Mat(), histogram, 1, bins, ranges);
        benchmark::DoNotOptimize(histogram.data);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
    // Every thread's time, the pool's included, per run.
    state.counters["process_cpu_ms"] = (bench::processCpuSeconds() - cpu) * 1000 / double(state.iterations());
}

BENCHMARK(BM_ExposureAnalysisMeasure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExposureAnalysisMeasurePreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVResizeAreaAndLumaHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
