// Crop and straighten of a 6,000 x 4,000 (24 MP) half-float picture rendered into
// half floats: a straightened crop (resampled through the turn) and a plain crop
// by whole pixels (moved without resampling). Throughput in output pixels per second.
#include "framing/FramingApply.h"
#include "platform/pixel/Half.h"
#include "platform/pixel/RenderContext.h"
#include "support/Pictures.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace kelmo::pixel;

constexpr int kWidth = 6000, kHeight = 4000;

const Bitmap& photo() {
    static const Bitmap frame = kelmo::test::bitmapOf(kWidth, kHeight, PixelFormat::RGBAh, [](int x, int y) {
        return kelmo::test::Rgba{0.2f + 0.2f * std::sin(x * 0.013f), 0.2f + 0.2f * std::cos(y * 0.011f),
                                 0.15f + 0.1f * float((x / 31 + y / 29) % 2), 1.0f};
    });
    return frame;
}

void run(benchmark::State& state, const kelmo::Framing& framing) {
    const Image input = Image::fromBitmap(photo(), std::nullopt);
    const Image probe = kelmo::applyFraming(input, framing);
    Bitmap out(int(probe.extent().width), int(probe.extent().height), PixelFormat::RGBAh);
    for (auto _ : state) {
        const Image framed = kelmo::applyFraming(input, framing);
        RenderContext::shared().render(framed, framed.extent(), out.data(), out.rowBytes(), PixelFormat::RGBAh,
                                       ColorSpace::extendedLinearSRGB());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(out.width()) * out.height());
}

void BM_Straighten24MP(benchmark::State& state) { run(state, {1.5, 1.1, 3.5, 0.45, 0.55}); }
void BM_Crop24MP(benchmark::State& state) { run(state, {1, 1.25, 0, 0.5, 0.5}); }

BENCHMARK(BM_Straighten24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Crop24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
