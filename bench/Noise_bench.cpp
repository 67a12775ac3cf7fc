// Spatial noise reduction of a 3,840 x 2,160 frame (half floats, as previews and
// video frames arrive) rendered into half floats, at the settings where each stage
// comes in: light (smoothing and chroma only), 50 (median added) and 100 (second
// smoothing pass, widest chroma blur). Throughput is reported in pixels per second.
#include "engine/develop/NoiseReduction.h"
#include "platform/pixel/Half.h"
#include "platform/pixel/RenderContext.h"
#include "support/Pictures.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

using namespace kelmo::pixel;

constexpr int kWidth = 3840, kHeight = 2160;

const Bitmap& noisyFrame() {
    static const Bitmap frame = [] {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0, 0.02f);
        return kelmo::test::bitmapOf(kWidth, kHeight, PixelFormat::RGBAh, [&](int x, int) {
            const float base = 0.1f + 0.4f * float(x) / kWidth;
            kelmo::test::Rgba p;
            for (int c = 0; c < 3; ++c) p[c] = base + noise(random);
            p[3] = 1.0f;
            return p;
        });
    }();
    return frame;
}

void BM_SpatialDenoise4K(benchmark::State& state) {
    const Image input = Image::fromBitmap(noisyFrame(), std::nullopt);
    const double reduction = double(state.range(0));
    Bitmap out(kWidth, kHeight, PixelFormat::RGBAh);
    for (auto _ : state) {
        const Image denoised = kelmo::spatialDenoise(input, reduction, 50);
        RenderContext::shared().render(denoised, input.extent(), out.data(), out.rowBytes(), PixelFormat::RGBAh,
                                       ColorSpace::extendedLinearSRGB());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_SpatialDenoise4K)->Arg(30)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
