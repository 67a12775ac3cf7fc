// A drag of the Exposure slider as the inspector makes it: 120 changes at 60 Hz in a
// set of 20,000 shots whose current shot is a 24-megapixel JPEG, each change
// committed through the slider's rule (round, clamp, applyGrade under its label) and
// followed by the inspector's refresh. The studio's clock moves 1/60 s per change,
// so the changes share one undo step and the working-set write and the autosave run
// on their timers, as in the window.
//
// - SliderDrag: the main thread's time per change: the commit (applyGrade, its undo
//   step and the saves it schedules) and the panel's refresh, then everything else the
//   main thread ran until the next frame was due (previews landing, timers). Counters:
//   commitMs (mean), commitMedianMs, commitP95Ms, commitMaxMs, frameMainMs (all main-thread work per frame, mean),
//   previewsPerSecond (previews of the dragged shot that landed during the drag).
// - SliderDragPreview: the preview pipeline alone: one exposure change, then waiting
//   for its preview, again and again: how many previews the studio can land a second.
// - vipsPreviewPeer: libvips on the same preview-size picture (1800 pixels long edge):
//   an exposure gain, 8-bit cast and a write to memory, per change.
// libvips before Qt: its GLib headers use a word that Qt defines as a macro.
#include <vips/vips.h>

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <thread>

#include "BenchContext.h"
#include "ShotSets.h"
#include "engine/sources/SourceLoading.h"
#include "inspector/views/Inspector.h"
#include "inspector/views/InspectorGather.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "support/PictureFiles.h"

namespace kelmo {
namespace {

using Wall = std::chrono::steady_clock;
constexpr int kChanges = 120;
constexpr double kFrame = 1.0 / 60;

QApplication& application() {
    static int argc = 1;
    static char name[] = "SliderDrag_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

const std::filesystem::path& bigPhoto() {
    static const std::filesystem::path path = [] {
        auto folder = std::filesystem::temp_directory_path() / "kelmo-slider-drag-bench";
        std::filesystem::create_directories(folder);
        auto file = folder / "BIG_24MP.jpg";
        if (!std::filesystem::exists(file))
            test::writeBytes(file.string(), test::jpegBytes(6000, 4000, test::photoLikeRgb(6000, 4000, 7, 10), 90));
        return file;
    }();
    return path;
}

double ms(Wall::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The studio of the window: user defaults on, the set's other shots small grey
// pictures, the current one the big JPEG decoded by the engine.
struct DragStudio {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    std::unique_ptr<Studio> studio;
    std::unique_ptr<Inspector> inspector;
    Url big = Url::fromFilePath(bigPhoto().string());

    DragStudio() {
        application();
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        const Url bigURL = big;
        environment.loader = [bigURL](const Frame& frame, double edge, double position) {
            if (frame.url == bigURL) return Engine::loadSource(frame, edge, position);
            Source source;
            source.image = pixel::Image::constant({0.3, 0.3, 0.3, 1}).cropped({0, 0, 64, 48});
            return source;
        };
        studio = std::make_unique<Studio>(environment);
        Session session;
        for (std::size_t i = 0; i < 20'000; ++i) session.items.push_back(bench::shotAt(i));
        Frame current{big};
        session.items.set(10'000, current);
        session.selected = big;
        studio->replaceSession(std::move(session));
        studio->reconcilePreviews();
        main.runUntil([&] { return studio->preview().has_value() && studio->canGradeCurrentShot(); }, seconds(60));
        inspector = std::make_unique<Inspector>(*studio, InspectorActions{});
        inspector->resize(294, 900);
        settle();
    }
    void settle() {
        main.runPending();
        main.advance(seconds(2));
        main.runPending();
    }
};

void SliderDrag(benchmark::State& state) {
    DragStudio f;
    const AdjustmentSpec& exposure = adjustmentSpec(AdjustmentField::exposure);
    double commitTotal = 0, commitMax = 0, frameTotal = 0;
    std::vector<double> commits;
    std::size_t previews = 0, changes = 0, steps = 0;
    for (auto _ : state) {
        const std::size_t before = f.studio->undoStack().size();
        std::uint64_t landedCount = 0;
        QObject counter;
        QObject::connect(f.studio.get(), &Studio::changed, &counter, [&](Studio::Property property) {
            if (property == Studio::Property::preview) ++landedCount;
        });
        double iterationMain = 0;
        const auto start = Wall::now();
        for (int i = 0; i < kChanges; ++i) {
            const auto due = start + std::chrono::duration_cast<Wall::duration>(std::chrono::duration<double>(kFrame * (i + 1)));
            const auto t0 = Wall::now();
            commitAdjustment(*f.studio, exposure, (i + 1) * 0.02);
            f.inspector->refresh();
            const double commit = ms(Wall::now() - t0);
            commitTotal += commit;
            commitMax = std::max(commitMax, commit);
            commits.push_back(commit);
            double frameMain = commit;
            // The rest of the frame: what lands on the main thread is main-thread time.
            f.main.advance(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(kFrame)));
            do {
                const auto r0 = Wall::now();
                f.main.runPending();
                frameMain += ms(Wall::now() - r0);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            } while (Wall::now() < due);
            frameTotal += frameMain;
            iterationMain += frameMain;
            ++changes;
        }
        state.SetIterationTime(iterationMain / 1000 / kChanges);
        previews += landedCount;
        steps += f.studio->undoStack().size() - before;
        state.PauseTiming();
        // The next drag starts from zero, after the coalescing window.
        Grade reset = f.studio->currentFrame()->grade;
        reset.exposure = 0;
        f.studio->applyGrade(reset);
        f.settle();
        state.ResumeTiming();
    }
    const double drags = double(state.iterations());
    state.counters["commitMs"] = commitTotal / double(changes);
    state.counters["commitMaxMs"] = commitMax;
    std::sort(commits.begin(), commits.end());
    state.counters["commitMedianMs"] = commits[commits.size() / 2];
    state.counters["commitP95Ms"] = commits[commits.size() * 95 / 100];
    // How loaded the machine was: a main thread preempted by other work shows in the maximum.
    double load[1] = {0};
    if (getloadavg(load, 1) == 1) state.counters["loadAverage"] = load[0];
    state.counters["frameMainMs"] = frameTotal / double(changes);
    state.counters["previewsPerSecond"] = double(previews) / (drags * kChanges * kFrame);
    state.counters["undoStepsPerDrag"] = double(steps) / drags;
}
BENCHMARK(SliderDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void SliderDragPreview(benchmark::State& state) {
    DragStudio f;
    Grade grade = f.studio->currentFrame()->grade;
    std::size_t landed = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::size_t count = 0;
        QObject counter;
        QObject::connect(f.studio.get(), &Studio::changed, &counter, [&](Studio::Property property) {
            if (property == Studio::Property::preview) ++count;
        });
        const auto start = Wall::now();
        for (int i = 0; i < 20; ++i) {
            grade.exposure = grade.exposure == 0.5 ? 0.6 : 0.5;
            const std::size_t wanted = count + 1;
            f.studio->applyGrade(grade, std::string("Exposure"));
            f.main.runUntil([&] { return count >= wanted; }, kelmo::seconds(30));
        }
        const double elapsed = std::chrono::duration<double>(Wall::now() - start).count();
        state.SetIterationTime(elapsed / 20);
        landed += count;
        seconds += elapsed;
    }
    state.counters["previewsPerSecond"] = double(landed) / seconds;
}
BENCHMARK(SliderDragPreview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void vipsPreviewPeer(benchmark::State& state) {
    static const bool started = [] {
        if (VIPS_INIT("SliderDrag_bench")) return false;
        vips_cache_set_max(0);
        return true;
    }();
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    // The preview-size picture, decoded once, as the studio holds its source.
    VipsImage* preview = nullptr;
    if (vips_thumbnail(bigPhoto().c_str(), &preview, 1800, "height", 1800, nullptr)) {
        state.SkipWithError(vips_error_buffer());
        return;
    }
    VipsImage* resident = vips_image_copy_memory(preview);
    g_object_unref(preview);
    double gain = 1.41;
    std::size_t done = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Wall::now();
        for (int i = 0; i < 20; ++i) {
            gain = gain == 1.41 ? 1.52 : 1.41;
            VipsImage *lit = nullptr, *cast = nullptr;
            vips_linear1(resident, &lit, gain, 0.0, nullptr);
            vips_cast_uchar(lit, &cast, nullptr);
            std::size_t size = 0;
            void* pixels = vips_image_write_to_memory(cast, &size);
            benchmark::DoNotOptimize(pixels);
            g_free(pixels);
            g_object_unref(cast);
            g_object_unref(lit);
            ++done;
        }
        const double elapsed = std::chrono::duration<double>(Wall::now() - start).count();
        seconds += elapsed;
        state.SetIterationTime(elapsed / 20);
    }
    g_object_unref(resident);
    state.counters["previewsPerSecond"] = double(done) / seconds;
}
BENCHMARK(vipsPreviewPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kelmo
