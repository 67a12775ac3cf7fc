// The trim sheet's frame reader on the 4K camera clip (Camera4kClip.h: 10 s of
// 3840 × 2160 HEVC Main 10 at 30 frames a second, a keyframe a second), beside the
// ffmpeg program doing the same reads in the same run.
//
// - BM_ThumbnailPass: the filmstrip pass: a fresh reader opens the clip and reads,
//   develops (a light grade) and renders the twelve thumbnails at the middles of
//   twelve equal parts, each any frame within 0.3 s, fitted in 150 × 150. Wall time
//   per pass.
// - BM_FFmpegThumbnails: `ffmpeg -ss T -i clip -frames:v 1 -vf scale=150:-2 -f null -`
//   for the same twelve times, one process each; the sum per pass.
// - BM_ThumbnailsSideBySide: the two in turn, pass by pass; ratio = ours ÷ ffmpeg's.
// - BM_PreviewStep: the exact preview stepping one frame forward: the next frame read
//   (decoding forward without a seek), fitted in 1,280 × 1,280, developed and
//   rendered to 8-bit sRGB. Wall time per step.
// - BM_FFmpegNullFrame: `ffmpeg -i clip -f null -` decoding the whole clip with its
//   own threads; wall time per frame, start-up included.
// - BM_PreviewStepSideBySide: both in turn; ratio = one step ÷ one frame of ffmpeg's.
#include "platform/dispatch/Cancellation.h"
#include "viewer/TrimReader.h"
#include "viewer/TrimTasks.h"

#include "BenchContext.h"
#include "Camera4kClip.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace kelmo;
using bench::clipPath;
using bench::haveClip;

constexpr double kDuration = double(bench::kClipFrames) / bench::kRate;
constexpr int kSteps = 60;  // preview steps per pass, from 2 s on

GradeSnapshot snapshot() {
    GradeSnapshot s;
    s.frame.url = Url::fromFilePath(clipPath());
    s.frame.grade.exposure = 0.2;
    s.frame.grade.contrastAmount = 12;
    s.frame.grade.color = 8;
    return s;
}

Source clipSource() {
    Source source;
    source.duration = kDuration;
    source.frameRate = bench::kRate;
    return source;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One filmstrip pass through a fresh reader; the tiles read.
int thumbnailPass() {
    TrimReader reader;
    const GradeSnapshot shot = snapshot();
    const Source source = clipSource();
    const CancellationToken token;
    int tiles = 0;
    for (int i = 0; i < kTrimThumbnailCount; ++i) {
        const pixel::Bitmap tile =
            reader.frame(shot, true, source, std::nullopt, TrimTasks::thumbnailTime(i, kDuration), token);
        benchmark::DoNotOptimize(tile.data());
        tiles += tile.width() > 0;
    }
    return tiles;
}

std::vector<std::string> ffmpegThumbnail(int index) {
    char at[32];
    std::snprintf(at, sizeof at, "%.4f", TrimTasks::thumbnailTime(index, kDuration));
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-ss", at, "-i", clipPath(),
            "-frames:v", "1", "-vf", "scale=150:-2", "-f", "null", "-"};
}

// The twelve ffmpeg runs; false when one failed.
bool ffmpegThumbnails(bench::Tally& tally) {
    for (int i = 0; i < kTrimThumbnailCount; ++i) {
        const auto run = bench::runPeer(ffmpegThumbnail(i));
        if (!run || !run->succeeded) return false;
        tally.add(*run);
    }
    return true;
}

void BM_ThumbnailPass(benchmark::State& state) {
    if (!haveClip(state)) return;
    int tiles = 0;
    for (auto _ : state) tiles += thumbnailPass();
    state.counters["tiles"] = double(tiles) / double(state.iterations());
}
BENCHMARK(BM_ThumbnailPass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_FFmpegThumbnails(benchmark::State& state) {
    if (!haveClip(state)) return;
    for (auto _ : state) {
        bench::Tally tally;
        if (!ffmpegThumbnails(tally)) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        state.SetIterationTime(tally.wallSeconds);
    }
}
BENCHMARK(BM_FFmpegThumbnails)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_ThumbnailsSideBySide(benchmark::State& state) {
    if (!haveClip(state)) return;
    bench::Tally ours, theirs;
    for (auto _ : state) {
        const double cpu0 = bench::processCpuSeconds();
        const auto begin = std::chrono::steady_clock::now();
        thumbnailPass();
        ours.add(seconds(begin), bench::processCpuSeconds() - cpu0);
        if (!ffmpegThumbnails(theirs)) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
    }
    bench::reportTally(state, "ours", ours);
    bench::reportTally(state, "ffmpeg", theirs);
    state.counters["ratio"] = ours.wallSeconds / theirs.wallSeconds;
}
BENCHMARK(BM_ThumbnailsSideBySide)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Steps a preview reader one frame at a time from 2 s on; the wall time of the steps
// alone (the first read, which opens the clip and seeks, is not counted).
double previewSteps() {
    TrimReader reader;
    const GradeSnapshot shot = snapshot();
    const Source source = clipSource();
    const CancellationToken token;
    const double frame = 1.0 / bench::kRate;
    benchmark::DoNotOptimize(reader.frame(shot, false, source, std::nullopt, 2.0 + frame / 2, token).data());
    const auto begin = std::chrono::steady_clock::now();
    for (int k = 1; k <= kSteps; ++k)
        benchmark::DoNotOptimize(
            reader.frame(shot, false, source, std::nullopt, 2.0 + (k + 0.5) * frame, token).data());
    return seconds(begin);
}

std::vector<std::string> ffmpegNull() {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", clipPath(), "-f", "null", "-"};
}

void BM_PreviewStep(benchmark::State& state) {
    if (!haveClip(state)) return;
    double wall = 0;
    for (auto _ : state) {
        const double pass = previewSteps();
        wall += pass;
        state.SetIterationTime(pass / kSteps);
    }
    state.counters["ms_per_step"] = 1e3 * wall / (kSteps * double(state.iterations()));
}
BENCHMARK(BM_PreviewStep)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_FFmpegNullFrame(benchmark::State& state) {
    if (!haveClip(state)) return;
    for (auto _ : state) {
        const auto run = bench::runPeer(ffmpegNull());
        if (!run || !run->succeeded) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        state.SetIterationTime(run->wallSeconds / bench::kClipFrames);
    }
}
BENCHMARK(BM_FFmpegNullFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_PreviewStepSideBySide(benchmark::State& state) {
    if (!haveClip(state)) return;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += previewSteps() / kSteps;
        const auto run = bench::runPeer(ffmpegNull());
        if (!run || !run->succeeded) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        theirs += run->wallSeconds / bench::kClipFrames;
    }
    const double n = double(state.iterations());
    state.counters["step_ms"] = 1e3 * ours / n;
    state.counters["ffmpeg_frame_ms"] = 1e3 * theirs / n;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_PreviewStepSideBySide)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace


