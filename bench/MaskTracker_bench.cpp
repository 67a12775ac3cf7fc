// The mask tracker over a minute of Full HD: a 60 s 1920 × 1080 30 fps H.264 clip,
// made at the start of the run by the ffmpeg program (libx264, veryfast, CRF 20)
// from lavfi's test picture with grain on every frame. The clip is kept in the
// temporary folder under a name made from its command.
//
// - BM_TrackRun: MaskTracker::track from the middle of the clip (30 s) on the point
//   where the rainbow line crosses the edge of the middle bars: the forward read to the end, the backward chunks to the start,
//   every frame decoded once and followed. Reports frames a second of wall time and
//   CPU milliseconds per frame, and the track's sample count and lost flags (a run
//   that loses its detail reads less, so they say whether the figure is whole).
// - BM_FFmpegNull: `ffmpeg -i clip -map 0:v:0 -f null -` as its own process, the
//   decoding alone.
// - BM_SideBySide: the two in turn, with ratio_ffmpeg = our time ÷ ffmpeg's.
// - BM_Search: one tracking step alone on 576 × 324 proxies (the proxy size of this
//   clip) of a shifting texture; BM_MatchTemplate, for comparison, OpenCV's
//   normalised cross-correlation (TM_CCOEFF_NORMED) of the same patch over the same
//   search window at whole-pixel steps, without scales, sub-pixel refinement or the
//   template update.
// - BM_LumaProxy: one Full HD luma plane reduced to its proxy; BM_ResizeArea, for
//   comparison, OpenCV's area resize of the same plane to the same size.
#include "framing/MaskTracker.h"
#include "framing/MaskTrackerRun.h"
#include "framing/MaskTrackerProxy.h"
#include "framing/MaskTrackerSearch.h"

#include "BenchContext.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kelmo;

constexpr int kSeconds = 60;
constexpr int kRate = 30;
constexpr int kFrames = kSeconds * kRate;

// lavfi's second test picture (colour bars crossed by a rainbow line, moving marks and
// a running clock) with fresh grain on every frame.
constexpr const char* kPicture = "testsrc2=s=1920x1080:r=30,noise=alls=6:allf=t+u,format=yuv420p";

std::vector<std::string> encodeCommand(const std::string& output) {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", kPicture,
            "-t", std::to_string(kSeconds), "-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-g", "60",
            "-tag:v", "avc1", "-f", "mov", output};
}

const std::string& clipPath() {
    static const std::string path =
        bench::peerMadeFile("kelmo-tracker-bench", "tracker-1080p-h264", ".mov", encodeCommand);
    return path;
}

bool haveClip(benchmark::State& state) {
    if (!clipPath().empty()) return true;
    state.SkipWithError("the ffmpeg program (with libx264) could not make the clip");
    return false;
}

std::vector<std::string> ffmpegNullCommand() {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", clipPath(), "-map", "0:v:0", "-f", "null", "-"};
}

struct RunResult {
    double wall = 0, cpu = 0;
    std::size_t taken = 0, samples = 0;
    bool lostBefore = false, lostAfter = false;
};

RunResult trackOnce() {
    Frame frame;
    frame.url = Url::fromFilePath(clipPath());
    LocalMask mask;
    mask.centerX = 0.5;
    mask.centerY = 0.742;
    mask.radius = 0.05;
    MaskTracker::RunRecord record;
    const double cpu0 = bench::processCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    const LocalMask tracked = MaskTracker::track(mask, frame, kSeconds / 2.0, nullptr, CancellationToken::none(), record);
    RunResult r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    r.cpu = bench::processCpuSeconds() - cpu0;
    r.taken = record.takenTimes.size();
    r.samples = tracked.track->samples.size();
    r.lostBefore = tracked.track->lostBefore;
    r.lostAfter = tracked.track->lostAfter;
    return r;
}

void reportRun(benchmark::State& state, const RunResult& r, const std::string& prefix = "") {
    state.counters[prefix + "fps"] = r.taken / r.wall;
    state.counters[prefix + "cpu_ms_per_frame"] = r.cpu * 1e3 / r.taken;
    state.counters["frames_taken"] = double(r.taken);
    state.counters["samples"] = double(r.samples);
    state.counters["lost_before"] = r.lostBefore;
    state.counters["lost_after"] = r.lostAfter;
}

void BM_TrackRun(benchmark::State& state) {
    if (!haveClip(state)) return;
    RunResult last;
    for (auto _ : state) {
        last = trackOnce();
        state.SetIterationTime(last.wall);
    }
    reportRun(state, last);
}
BENCHMARK(BM_TrackRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_FFmpegNull(benchmark::State& state) {
    if (!haveClip(state)) return;
    const std::optional<double> cpu = bench::timePeerRuns(state, ffmpegNullCommand(), "the ffmpeg program failed");
    if (!cpu) return;
    state.counters["cpu_ms_per_frame"] = *cpu * 1e3 / (double(kFrames) * state.iterations());
}
BENCHMARK(BM_FFmpegNull)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_SideBySide(benchmark::State& state) {
    if (!haveClip(state)) return;
    bench::Tally ours, program;
    RunResult last;
    for (auto _ : state) {
        last = trackOnce();
        ours.add(last.wall, last.cpu);
        const std::optional<bench::PeerRun> run = bench::runPeer(ffmpegNullCommand());
        if (!run || !run->succeeded) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        program.add(*run);
    }
    const double n = double(state.iterations());
    state.counters["ours_s"] = ours.wallSeconds / n;
    state.counters["ffmpeg_s"] = program.wallSeconds / n;
    state.counters["ours_cpu_s"] = ours.cpuSeconds / n;
    state.counters["ffmpeg_cpu_s"] = program.cpuSeconds / n;
    state.counters["ratio_ffmpeg"] = ours.wallSeconds / program.wallSeconds;
    reportRun(state, last, "ours_");
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 576 × 324 proxy of a smooth texture shifted by (dx, dy).
MaskTracker::Proxy textureProxy(double time, double dx, double dy) {
    MaskTracker::Proxy p;
    p.time = time;
    p.width = 576;
    p.height = 324;
    p.luma.resize(576 * 324);
    for (int y = 0; y < 324; ++y)
        for (int x = 0; x < 576; ++x) {
            const double u = x - dx, v = y - dy;
            const double t = std::sin(0.37 * u + 1.3 * std::sin(0.05 * v)) * std::cos(0.29 * v - 0.9 * std::sin(0.07 * u)) +
                             0.6 * std::sin(0.11 * u + 0.17 * v + 2.0) * std::cos(0.13 * u - 0.21 * v);
            p.luma[y * 576 + x] = static_cast<std::uint8_t>(std::lround(128 + 70 * t));
        }
    return p;
}

LocalMask centreMask() {
    LocalMask m;
    m.centerX = (288 + 0.5) / 576;
    m.centerY = (162 + 0.5) / 324;
    m.radius = 0.05;
    return m;
}

void BM_Search(benchmark::State& state) {
    const MaskTracker::Proxy anchor = textureProxy(0, 0, 0);
    const MaskTracker::Proxy moved = textureProxy(1 / 30.0, 1.3, -0.7);
    const MaskTracker::Orientation upright = MaskTracker::orientation(TrackTransform::identity(), MediaSize{576, 324});
    const MaskTracker::Follower start =
        MaskTracker::Follower::start(MaskTracker::ProxyView::of(anchor), centreMask(), upright, 1 / 30.0);
    for (auto _ : state) {
        MaskTracker::Follower f = start;
        benchmark::DoNotOptimize(MaskTracker::search(f, MaskTracker::ProxyView::of(moved)));
    }
    state.counters["patch_side_px"] = 2 * start.radius;
}
BENCHMARK(BM_Search)->Unit(benchmark::kMicrosecond);

void BM_MatchTemplate(benchmark::State& state) {
    const MaskTracker::Proxy anchor = textureProxy(0, 0, 0);
    const MaskTracker::Proxy moved = textureProxy(1 / 30.0, 1.3, -0.7);
    const cv::Mat a(324, 576, CV_8U, const_cast<std::uint8_t*>(anchor.luma.data()));
    const cv::Mat b(324, 576, CV_8U, const_cast<std::uint8_t*>(moved.luma.data()));
    // The same patch (half size 12.6 → 25 px) and the widened grid's reach (5 steps of
    // 1.77 px) around it.
    const int half = 13, reach = 9;
    const cv::Mat patch = a(cv::Rect(288 - half, 162 - half, 2 * half + 1, 2 * half + 1));
    const cv::Mat window = b(cv::Rect(288 - half - reach, 162 - half - reach, 2 * (half + reach) + 1, 2 * (half + reach) + 1));
    cv::Mat scores;
    for (auto _ : state) {
        cv::matchTemplate(window, patch, scores, cv::TM_CCOEFF_NORMED);
        double best = 0;
        cv::Point at;
        cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_MatchTemplate)->Unit(benchmark::kMicrosecond);

// A Full HD 8-bit luma plane of grain.
std::vector<std::uint8_t> grainPlane() {
    std::vector<std::uint8_t> plane(1920 * 1080);
    std::uint32_t seed = 12345;
    for (std::uint8_t& v : plane) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<std::uint8_t>(seed >> 24);
    }
    return plane;
}

void BM_LumaProxy(benchmark::State& state) {
    const std::vector<std::uint8_t> plane = grainPlane();
    FrameLuma luma;
    luma.data = plane.data();
    luma.bytesPerRow = 1920;
    luma.width = 1920;
    luma.height = 1080;
    for (auto _ : state) benchmark::DoNotOptimize(MaskTracker::lumaProxy(luma, 0).luma.data());
}
BENCHMARK(BM_LumaProxy)->Unit(benchmark::kMicrosecond);

void BM_ResizeArea(benchmark::State& state) {
    std::vector<std::uint8_t> plane = grainPlane();
    const cv::Mat source(1080, 1920, CV_8U, plane.data());
    cv::Mat proxy;
    for (auto _ : state) {
        cv::resize(source, proxy, cv::Size(576, 324), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(proxy.data);
    }
}
BENCHMARK(BM_ResizeArea)->Unit(benchmark::kMicrosecond);

}  // namespace
