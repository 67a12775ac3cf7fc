// Crop and straighten of a 6,000 x 4,000 (24 MP) half-float picture rendered into
// half floats: a straightened crop (resampled through the turn) and a plain crop
// by whole pixels (moved without resampling). Throughput in output pixels per second.
//
// The crop and masks preview's clip reads, on a 4K camera clip (Camera4kClip.h with a
// keyframe every 60 frames: 3840 × 2160 HEVC Main 10, 30 frames a second), beside the
// ffmpeg program reading the same frame in the same run:
// - BM_PreviewOpenAndRead: open the clip and read the exact frame at 3 s (mid-GOP,
//   decoded from the keyframe at 2 s), converted to 1,600 × 900. Wall time each.
// - BM_FFmpegFrame: `ffmpeg -ss 3 -i clip -frames:v 1 -vf scale=1600:-2 -f null -`.
// - BM_PreviewReadSideBySide: the two in turn; ratio = ours ÷ ffmpeg's.
// - BM_PreviewSecondRead: with the clip open, the exact frames at 3 s and 5 s in turn
//   (a seek and a decode from the keyframe each).
// - BM_PreviewDevelop: the renderer again at the read frame's time: the kept frame
//   developed (a grade with a crop, a straighten and a mask) and rasterised to 8-bit
//   sRGB, without a read.
#include "engine/develop/FramingApply.h"
#include "framing/FramingRenderer.h"
#include "platform/dispatch/Cancellation.h"

#include "BenchContext.h"
#include "Camera4kClip.h"
#include "PeerProcess.h"
#include "platform/pixel/Half.h"
#include "platform/pixel/RenderContext.h"
#include "support/Pictures.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

namespace {

using kelmo::CancellationToken;
using kelmo::FramingRenderer;

constexpr int kKeyint = 60;
constexpr double kFrameTime = 3.0;

const std::string& clip() { return kelmo::bench::clipPath(kKeyint); }

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Opens the clip and reads one frame, as the renderer's first read does.
void openAndRead(double seconds) {
    const CancellationToken token;
    auto source = FramingRenderer::openClip(kelmo::Url::fromFilePath(clip()), token);
    const kelmo::ClipPicture picture = source->frameAt(seconds, token);
    benchmark::DoNotOptimize(picture.image.extent());
}

std::vector<std::string> ffmpegFrame() {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-ss", "3", "-i", clip(),
            "-frames:v", "1", "-vf", "scale=1600:-2", "-f", "null", "-"};
}

void BM_PreviewOpenAndRead(benchmark::State& state) {
    if (!kelmo::bench::haveClip(state, kKeyint)) return;
    for (auto _ : state) openAndRead(kFrameTime);
}
BENCHMARK(BM_PreviewOpenAndRead)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_FFmpegFrame(benchmark::State& state) {
    if (!kelmo::bench::haveClip(state, kKeyint)) return;
    kelmo::bench::timePeerRuns(state, ffmpegFrame(), "the ffmpeg program failed");
}
BENCHMARK(BM_FFmpegFrame)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();

void BM_PreviewReadSideBySide(benchmark::State& state) {
    if (!kelmo::bench::haveClip(state, kKeyint)) return;
    kelmo::bench::Tally ours, theirs;
    for (auto _ : state) {
        const double cpu = kelmo::bench::processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        openAndRead(kFrameTime);
        ours.add(since(start), kelmo::bench::processCpuSeconds() - cpu);
        const auto run = kelmo::bench::runPeer(ffmpegFrame());
        if (!run || !run->succeeded) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        theirs.add(*run);
    }
    kelmo::bench::reportTally(state, "ours", ours);
    kelmo::bench::reportTally(state, "ffmpeg", theirs);
    state.counters["ratio"] = ours.wallSeconds / theirs.wallSeconds;
}
BENCHMARK(BM_PreviewReadSideBySide)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

void BM_PreviewSecondRead(benchmark::State& state) {
    if (!kelmo::bench::haveClip(state, kKeyint)) return;
    const CancellationToken token;
    auto source = FramingRenderer::openClip(kelmo::Url::fromFilePath(clip()), token);
    source->frameAt(kFrameTime, token);
    bool later = true;
    for (auto _ : state) {
        const kelmo::ClipPicture picture = source->frameAt(later ? 5.0 : kFrameTime, token);
        benchmark::DoNotOptimize(picture.image.extent());
        later = !later;
    }
}
BENCHMARK(BM_PreviewSecondRead)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();

// A clock that jumps a second at every look, so the renderer's pause ends at once.
class JumpingClock final : public kelmo::Clock {
public:
    TimePoint now() const override { return TimePoint(std::chrono::seconds(++ticks_)); }

private:
    mutable std::atomic<long> ticks_{0};
};

void BM_PreviewDevelop(benchmark::State& state) {
    if (!kelmo::bench::haveClip(state, kKeyint)) return;
    JumpingClock clock;
    FramingRenderer renderer(clock);
    kelmo::FramingShot shot;
    shot.frame.url = kelmo::Url::fromFilePath(clip());
    shot.library = std::make_shared<const kelmo::Engine::CubeLibrary>();
    kelmo::Source source;
    source.duration = 10;
    source.frameRate = 30;
    kelmo::Grade grade;
    grade.exposure = 0.3;
    grade.color = 10;
    grade.crop = kelmo::Framing{1.5, 1.2, 2.5, 0.5, 0.5};
    kelmo::LocalMask mask;
    mask.exposure = 0.5;
    grade.masks = std::vector<kelmo::LocalMask>{mask};
    const CancellationToken token;
    renderer.render(shot, grade, source, kFrameTime, token);  // reads and keeps the frame
    int width = 0;
    for (auto _ : state) {
        const kelmo::FramingPreview shown = renderer.render(shot, grade, source, kFrameTime, token);
        width = shown.picture.width();
        benchmark::DoNotOptimize(shown.picture.data());
    }
    state.counters["width"] = width;
    state.counters["reads"] = renderer.reads();
}
BENCHMARK(BM_PreviewDevelop)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
