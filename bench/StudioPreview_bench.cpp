// How long the first preview of a newly selected 24-megapixel JPEG takes inside a
// busy studio (a set of 300 JPEGs and two clips whose filmstrip work is running),
// beside loading, developing and rendering the same file alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "engine/develop/Develop.h"
#include "engine/sources/SourceLoading.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/pixel/RenderContext.h"
#include "studio/Studio.h"
#include "support/PictureFiles.h"
#include "support/SyntheticClip.h"

namespace kelmo {
namespace {

using Clock = std::chrono::steady_clock;

struct Shoot {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "kelmo-studio-preview-bench";
    std::vector<Frame> items;
    std::size_t big = 0;

    Shoot() {
        std::filesystem::create_directories(folder);
        auto small = test::jpegBytes(1200, 800, test::photoLikeRgb(1200, 800, 3, 10), 88);
        for (int i = 0; i < 300; ++i) {
            auto path = folder / ("IMG_" + std::to_string(i) + ".jpg");
            if (!std::filesystem::exists(path)) test::writeBytes(path.string(), small);
            items.push_back(Frame{Url::fromFilePath(path.string())});
        }
        for (int i = 0; i < 2; ++i) {
            auto path = folder / ("CLIP_" + std::to_string(i) + ".mov");
            if (!std::filesystem::exists(path)) {
                test::ClipOptions options;
                options.codec = test::ClipCodec::h264;
                options.pattern = test::ClipPattern::texture;
                options.width = 1920;
                options.height = 1080;
                options.frames = 48;
                test::writeSyntheticClip(path.string(), options);
            }
            items.push_back(Frame{Url::fromFilePath(path.string())});
        }
        auto bigPath = folder / "BIG_24MP.jpg";
        if (!std::filesystem::exists(bigPath))
            test::writeBytes(bigPath.string(), test::jpegBytes(6000, 4000, test::photoLikeRgb(6000, 4000, 7, 10), 90));
        big = 150;
        items.insert(items.begin() + static_cast<long>(big), Frame{Url::fromFilePath(bigPath.string())});
        for (auto& item : items) {
            item.grade.exposure = 0.3;
            item.grade.shadows = 10;
            item.grade.highlights = -32;
            item.grade.color = -5;
        }
    }
};

Shoot& shoot() {
    static Shoot s;
    return s;
}

// Loading at the preview size, developing and rendering for display, alone.
void LoadAndDevelopAlone(benchmark::State& state) {
    const Frame& frame = shoot().items[shoot().big];
    for (auto _ : state) {
        Source source = Engine::loadSource(frame, 1800, 0);
        auto developed = Engine::develop(source.image, frame.grade, {}, source.frames, std::nullopt, source.time);
        auto bitmap = pixel::RenderContext::shared().render(developed, developed.extent(), pixel::PixelFormat::RGBA8,
                                                            pixel::ColorSpace::sRGB());
        benchmark::DoNotOptimize(bitmap.data());
    }
}
BENCHMARK(LoadAndDevelopAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Selecting the big JPEG while the filmstrip work of the set runs: from the
// selection to the published preview.
void FirstPreviewInABusyStudio(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto main = std::make_unique<ManualMainExecutor>();
        auto studio = std::make_unique<Studio>(StudioEnvironment{main.get(), false, nullptr, 0});
        Session session;
        session.items = shoot().items;
        session.selected = session.items[0].url;
        studio->replaceSession(session);
        studio->reconcilePreviews();
        main->runUntil([&] { return studio->preview().has_value(); }, seconds(60));
        state.ResumeTiming();
        studio->selectItem(shoot().items[shoot().big].url);
        main->runUntil([&] { return studio->preview().has_value(); }, seconds(60));
        state.PauseTiming();
        studio.reset();  // winds the background work down outside the measured time
        main.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstPreviewInABusyStudio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace kelmo
