// The develop chain on a 24-megapixel picture (6000 × 4000, half-float RGBA as a
// decoded source is kept): a full grade (camera conversion, exposure and white
// balance, every slider, spatial noise reduction, one mask, crop and straighten, the
// Winter look at 80 %) built and rendered to half-float RGBA in the working space,
// and the same grade without noise reduction, whose neighbourhood filters dominate.
// Reports wall time per render and milliseconds per megapixel of the source.
//
// Then a camera clip graded with per-pixel steps only (conversion, sliders, the Winter
// look), where the conversion and the steps fold into one lattice: a slider drag on
// the current-shot preview (1800 × 1200, the grade changes every event, so every
// render bakes a new lattice) and the first frame of a new grade at 4K, each folded
// (argument 0) and step by step (argument 1). Wall time per event with the process's
// CPU time beside it.
#include <benchmark/benchmark.h>

#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/Cube.h"
#include "engine/develop/Develop.h"
#include "platform/core/Url.h"
#include "platform/pixel/Half.h"
#include "platform/pixel/RenderContext.h"
#include "support/Pictures.h"

#include "ClipGrade.h"

#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace {

using namespace kelmo;
using namespace kelmo::pixel;

constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kMegapixels = double(kWidth) * kHeight / 1e6;

const Image& source() {
    static const Image image = Image::fromBitmap(
        test::bitmapOf(kWidth, kHeight, PixelFormat::RGBAh,
                       [](int x, int y) {
                           // Log-like mid tones with a little texture, as camera footage holds.
                           const float t = 0.5f * std::sin(0.013f * float(x)) * std::cos(0.011f * float(y));
                           return test::Rgba{0.35f + 0.25f * float(x) / kWidth + 0.05f * t,
                                             0.40f + 0.20f * float(y) / kHeight + 0.05f * t, 0.38f + 0.08f * t, 1};
                       }),
        std::nullopt);
    return image;
}

const Engine::CubeLibrary& cubes() { return bench::cameraAndWinterCubes(); }

Grade fullGrade(bool noiseReduction) {
    Grade g;
    g.camera = "Panasonic V-Log → SDR";
    g.logExposure = 0.3;
    g.exposure = 0.25;
    g.warmth = 12;
    g.tint = -6;
    g.shadows = 20;
    g.highlights = -35;
    g.contrastAmount = 18;
    g.color = 10;
    if (noiseReduction) {
        g.reduction = 40;
        g.retainedDetail = 60;
    }
    LocalMask mask;
    mask.centerX = 0.4;
    mask.centerY = 0.45;
    mask.radius = 0.35;
    mask.exposure = 0.4;
    mask.warmth = 8;
    mask.saturation = 10;
    g.masks = std::vector<LocalMask>{mask};
    g.crop = Framing{1.5, 1.1, 2.5, 0.5, 0.5};
    g.look = "Winter";
    g.mix = 0.8;
    return g;
}

void developAndRender(benchmark::State& state, bool noiseReduction) {
    const Grade grade = fullGrade(noiseReduction);
    const Image& input = source();
    const RenderContext& context = RenderContext::shared();
    const Rect bounds = Engine::develop(input, grade, cubes(), {}, std::nullopt, 0).extent();
    Bitmap out(int(std::lround(bounds.width)), int(std::lround(bounds.height)), PixelFormat::RGBAh);
    auto once = [&] {
        const Image developed = Engine::develop(input, grade, cubes(), {}, std::nullopt, 0);
        context.render(developed, developed.extent(), out.data(), out.rowBytes(), PixelFormat::RGBAh,
                       ColorSpace::extendedLinearSRGB());
    };
    once();  // bakes the conversion lattice, warms the pool and the pages
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        once();
        benchmark::ClobberMemory();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms"] = benchmark::Counter(totalMs, benchmark::Counter::kAvgIterations);
    state.counters["ms_per_MP"] = benchmark::Counter(totalMs / kMegapixels, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}

void BM_DevelopFullGrade24MP(benchmark::State& state) { developAndRender(state, true); }
void BM_DevelopWithoutNoiseReduction24MP(benchmark::State& state) { developAndRender(state, false); }

const Image& clipFrame(int width, int height) {
    static std::map<std::pair<int, int>, Image> frames;
    static std::mutex lock;
    std::lock_guard guard(lock);
    auto& frame = frames[{width, height}];
    if (frame.isEmpty()) {
        const Bitmap b = test::bitmapOf(width, height, PixelFormat::RGBAh, [&](int x, int y) {
            const float u = float(x) / float(width), v = float(y) / float(height);
            const float t = 0.5f * std::sin(7.0f * u) * std::cos(5.0f * v);
            return test::Rgba{0.30f + 0.30f * u + 0.06f * t, 0.35f + 0.25f * v + 0.06f * t, 0.36f + 0.12f * t, 1};
        });
        frame = Image::fromBitmap(b, std::nullopt);
    }
    return frame;
}

Grade clipGrade() { return bench::vLogClipGrade(); }

// Every event moves the warmth slider a little, so nothing comes from the fold cache
// (the conversion's own lattice does: its exposure offset stays). The preview is an
// 8-bit sRGB bitmap as the studio shows it; the 4K frame half-float linear.
void newGradeEveryEvent(benchmark::State& state, int width, int height, PixelFormat format, const ColorSpace& space) {
    const Engine::Folding folding = state.range(0) == 0 ? Engine::Folding::automatic : Engine::Folding::never;
    const Image& input = clipFrame(width, height);
    const RenderContext& context = RenderContext::shared();
    Bitmap out(width, height, format);
    Grade grade = clipGrade();
    auto once = [&] {
        grade.warmth += 0.01;
        const Image developed = Engine::develop(input, grade, cubes(), {}, std::nullopt, 0, folding);
        context.render(developed, developed.extent(), out.data(), out.rowBytes(), format, space);
    };
    once();  // warms the pool, the pages and the conversion's lattice
    for (auto _ : state) {
        once();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(width) * height);
}

void BM_SliderDragPreview(benchmark::State& state) {
    newGradeEveryEvent(state, 1800, 1200, PixelFormat::RGBA8, ColorSpace::sRGB());
}
void BM_FirstFrameOfAGrade4K(benchmark::State& state) {
    newGradeEveryEvent(state, 3840, 2160, PixelFormat::RGBAh, ColorSpace::extendedLinearSRGB());
}

BENCHMARK(BM_DevelopFullGrade24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DevelopWithoutNoiseReduction24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_SliderDragPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2);
BENCHMARK(BM_FirstFrameOfAGrade4K)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2);

}  // namespace
