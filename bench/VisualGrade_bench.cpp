// Visual Grade: the analysis of a photo as the sheet passes it (decoded at 1,800
// pixels), beside its peer, the same OpenCV detectors run alone on the 512-pixel
// raster the analysis hands them; the detectors are the limit, so the analysis should
// cost little more. Also the rule parser on a 320-character prompt.
#include <benchmark/benchmark.h>

#include <string>

#include "assist/LookPrompt.h"
#include "assist/VisualGrade.h"
#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "platform/core/Problem.h"
#include "platform/core/Url.h"
#include "platform/pixel/Fit.h"
#include "platform/pixel/RenderContext.h"
#include "platform/vision/VisionDetectors.h"
#include "records/Frame.h"

namespace {

using namespace kelmo;

const pixel::Image& photo() {
    static const pixel::Image image = [] {
        Frame frame;
        frame.url = Url::fromFilePath(std::string(KELMO_TEST_DATA) + "/photos/recurser_Landscape_1.jpg");
        return Engine::loadSource(frame, 1800, 0).image;
    }();
    return image;
}

void BM_Analyze(benchmark::State& state) {
    const pixel::Image& image = photo();
    Engine::CubeLibrary library;
    for (auto _ : state) benchmark::DoNotOptimize(VisualGrade::analyze(image, Grade(), library, 0));
    state.SetLabel(std::to_string(int(image.extent().width)) + " x " + std::to_string(int(image.extent().height)));
}
BENCHMARK(BM_Analyze)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the three detectors alone on the analysis's own 512-pixel raster.
void BM_DetectorsAlone(benchmark::State& state) {
    const pixel::Image fitted = pixel::fitLongEdge(photo(), 512);
    const pixel::Bitmap raster = pixel::RenderContext::shared().render(fitted, fitted.extent(), pixel::PixelFormat::RGBA8,
                                                                        pixel::ColorSpace::sRGB());
    const vision::RasterView view{reinterpret_cast<const std::uint8_t*>(raster.data()), raster.width(),
                                  raster.height(), raster.rowBytes()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(vision::detectFaces(view));
        benchmark::DoNotOptimize(vision::detectSalientObjects(view));
        benchmark::DoNotOptimize(vision::classifyScene(view));
    }
    state.SetLabel(std::to_string(raster.width()) + " x " + std::to_string(raster.height()));
}
BENCHMARK(BM_DetectorsAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Parse320(benchmark::State& state) {
    std::string prompt = "Give it a slightly warmer cinematic look, lift shadows and soften highlights, more contrast, ";
    prompt += "not too saturated; een beetje koeler in de schaduwen omlaag, keep everything natural and consistent ";
    while (prompt.size() < 320) prompt += "a bit brighter ";
    prompt.resize(320);
    LookPromptOptions options;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(parseLookPromptNow(prompt, options, CancellationToken::none()));
        } catch (const Problem&) {
        }
    }
}
BENCHMARK(BM_Parse320)->Unit(benchmark::kMicrosecond);

}  // namespace
