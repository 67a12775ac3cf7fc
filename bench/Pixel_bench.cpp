// The pixel engine on a 3840 × 2160 float frame: a plain copy through the render
// context, and the same frame through five per-pixel colour steps (the develop
// chain's exposure matrix, highlights and shadows, contrast as gamma and gain,
// saturation). Both run multithreaded on the shared pool; wall and process CPU time
// are reported. Then the neighbourhood filters, and a chain read by two consumers.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/pixel/ColorOps.h"
#include "platform/pixel/Image.h"
#include "platform/pixel/RenderContext.h"
#include "support/Pictures.h"

namespace {

using namespace kelmo::pixel;

constexpr int kWidth = 3840, kHeight = 2160;

const Bitmap& frame() {
    // A smooth gradient with some values above 1.
    static const Bitmap bitmap = kelmo::test::bitmapOf(kWidth, kHeight, PixelFormat::RGBAf, [](int x, int y) {
        return kelmo::test::Rgba{1.4f * float(x) / kWidth, float(y) / kHeight,
                                 0.5f + 0.3f * std::sin(0.01f * float(x + y)), 1};
    });
    return bitmap;
}

Image fiveSteps(const Image& source) {
    const double contrast = 40, p = std::exp2(contrast / 170), m = std::pow(0.18, 1 - p);
    return source.applying({
        ops::colorMatrix({1.3, 0, 0, 0}, {0, 1.1, 0, 0}, {0, 0, 0.8, 0}),  // exposure and white balance
        ops::highlightShadowAdjust(0.7, 0.25),                              // highlights and shadows
        ops::gammaAdjust(p),                                                // contrast: power
        ops::colorMatrix({m, 0, 0, 0}, {0, m, 0, 0}, {0, 0, m, 0}),         // contrast: gain
        ops::colorControls(1.2),                                            // saturation
    });
}

void render(benchmark::State& state, const Image& image, PixelFormat format, const ColorSpace& space) {
    Bitmap out(kWidth, kHeight, format);
    RenderContext& context = RenderContext::shared();
    const Rect bounds{0, 0, kWidth, kHeight};
    context.render(image, bounds, out.data(), out.rowBytes(), format, space);  // warm the pool and the pages
    for (auto _ : state) {
        context.render(image, bounds, out.data(), out.rowBytes(), format, space);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_Copy4KFloat(benchmark::State& state) {
    render(state, Image::fromBitmap(frame(), std::nullopt), PixelFormat::RGBAf, ColorSpace::extendedLinearSRGB());
}

void BM_FiveSteps4KFloat(benchmark::State& state) {
    render(state, fiveSteps(Image::fromBitmap(frame(), std::nullopt)), PixelFormat::RGBAf,
           ColorSpace::extendedLinearSRGB());
}

// For reference: the same chain to the display format (8-bit sRGB) and to the
// half-float cache format.
void BM_FiveSteps4KToDisplay8(benchmark::State& state) {
    render(state, fiveSteps(Image::fromBitmap(frame(), std::nullopt)), PixelFormat::RGBA8, ColorSpace::sRGB());
}

void BM_FiveSteps4KToHalf(benchmark::State& state) {
    render(state, fiveSteps(Image::fromBitmap(frame(), std::nullopt)), PixelFormat::RGBAh,
           ColorSpace::extendedLinearSRGB());
}

// Building the chain per frame, as playback does: no pixel work.
void BM_BuildFiveStepChain(benchmark::State& state) {
    const Image source = Image::fromBitmap(frame(), std::nullopt);
    for (auto _ : state) benchmark::DoNotOptimize(fiveSteps(source));
}

void BM_Blur4KSigma4(benchmark::State& state) {
    render(state, Image::fromBitmap(frame(), std::nullopt).blurred(4).cropped({0, 0, kWidth, kHeight}),
           PixelFormat::RGBAf, ColorSpace::extendedLinearSRGB());
}

// The widest blur of spatial noise reduction (σ ≈ 11, 33 pixels of padding) and its
// edge-keeping smoothing pass, over the clamped frame as noise reduction runs them.
void BM_Blur4KSigma11(benchmark::State& state) {
    const Image source = Image::fromBitmap(frame(), std::nullopt);
    render(state, source.clampedToExtent().blurred(10.9).cropped(source.extent()), PixelFormat::RGBAf,
           ColorSpace::extendedLinearSRGB());
}

void BM_NoiseReduction4K(benchmark::State& state) {
    const Image source = Image::fromBitmap(frame(), std::nullopt);
    render(state, source.clampedToExtent().noiseReduced(0.05, 0).cropped(source.extent()), PixelFormat::RGBAf,
           ColorSpace::extendedLinearSRGB());
}

// A masked change and a look mixed in below full strength over the five steps: both
// read the chain, which the renderer computes once per pixel.
void BM_SharedChain4K(benchmark::State& state) {
    const Image graded = fiveSteps(Image::fromBitmap(frame(), std::nullopt));
    const Image mask = Image::radialGradient({1600, 1000}, 300, 900, {1, 1, 1, 1}, {0, 0, 0, 1});
    const Image masked = graded.applying(ops::exposureAdjust(0.4)).blendedWithMask(graded, mask);
    render(state, masked.dissolved(masked.applying(ops::colorControls(0.7)), 0.8), PixelFormat::RGBAh,
           ColorSpace::extendedLinearSRGB());
}

// A local mask as the develop chain applies it: an exposure change over the frame,
// blended back onto it through a feathered radial gradient. BM_Copy4KFloat, in the
// same run, is the floor: the same frame through the render with no work.
void BM_MaskBlend4KFloat(benchmark::State& state) {
    const Image source = Image::fromBitmap(frame(), std::nullopt);
    const Image mask = Image::radialGradient({1920, 1080}, 420, 1300, {1, 1, 1, 1}, {0, 0, 0, 1});
    const Image masked = source.applying(ops::exposureAdjust(0.4)).blendedWithMask(source, mask.cropped(source.extent()));
    render(state, masked.cropped(source.extent()), PixelFormat::RGBAf, ColorSpace::extendedLinearSRGB());
}

void BM_FitLongEdge4KTo1280(benchmark::State& state) {
    const double s = 1280.0 / kWidth;
    Bitmap out(1280, 720, PixelFormat::RGBAh);
    const Image scaled = Image::fromBitmap(frame(), std::nullopt).scaled(s, s);
    for (auto _ : state)
        RenderContext::shared().render(scaled, {0, 0, 1280, 720}, out.data(), out.rowBytes(), PixelFormat::RGBAh,
                                       ColorSpace::extendedLinearSRGB());
}

}  // namespace

BENCHMARK(BM_Copy4KFloat)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveSteps4KFloat)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveSteps4KToDisplay8)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FiveSteps4KToHalf)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFiveStepChain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blur4KSigma4)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blur4KSigma11)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseReduction4K)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharedChain4K)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskBlend4KFloat)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitLongEdge4KTo1280)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
