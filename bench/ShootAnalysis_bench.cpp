// Measuring a shoot: 100 24-megapixel JPEGs and two 10 s 4K HEVC Main 10 clips, read
// as the Grade Shoot sheet reads them (photos at 512 pixels, three frames of each
// clip at most 512 × 512, the look-free development, the meter, the warmth probe and
// 200-pixel tile previews), two shots at a time.
//
// The frame analysis runs whole, as in the sheet: its OpenCV face, people and
// saliency detectors and its statistics on each picture. The photos are hard links
// to one file and the clips to one clip, so every contestant reads from the page
// cache.
//
// The peer, at the same parallelism (two processes at a time): `vipsthumbnail
// --size 512` on each photo and `ffmpeg -ss t -i clip -frames:v 1 -f null -` at each
// time a clip is sampled at.
#include "shoot/ClipSampling.h"
#include "shoot/ShootAnalysis.h"

#include "support/PictureFiles.h"

#include "BenchContext.h"
#include "Camera4kClip.h"
#include "PeerProcess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

namespace {

using namespace kelmo;

constexpr int kPhotos = 100;
constexpr int kParallel = 2;
constexpr double kClipSeconds = 10;

struct Shoot {
    std::vector<Frame> frames;
    std::vector<std::vector<std::string>> peerCommands;
};

const Shoot& shoot() {
    static const Shoot made = [] {
        Shoot s;
        const auto folder = std::filesystem::temp_directory_path() / "kelmo-shoot-bench";
        std::filesystem::create_directories(folder);
        const auto original = folder / "original.jpg";
        if (!std::filesystem::exists(original))
            test::writeBytes(original.string(), test::jpegBytes({.width = 6000,
                                                                 .height = 4000,
                                                                 .samples = test::photoLikeRgb(6000, 4000, 11),
                                                                 .quality = 90}));
        for (int i = 0; i < kPhotos; ++i) {
            const auto link = folder / ("IMG_" + std::to_string(i) + ".jpg");
            if (!std::filesystem::exists(link)) std::filesystem::create_hard_link(original, link);
            s.frames.push_back(Frame{Url::fromFilePath(link.string())});
            s.peerCommands.push_back({"vipsthumbnail", link.string(), "--size", "512", "-o",
                                      (folder / "peer_%s.v").string()});
        }
        const std::string& clip = bench::clipPath();
        if (clip.empty()) return s;
        for (int i = 0; i < 2; ++i) {
            const auto link = folder / ("CLIP_" + std::to_string(i) + ".mov");
            if (!std::filesystem::exists(link)) std::filesystem::create_hard_link(clip, link);
            s.frames.push_back(Frame{Url::fromFilePath(link.string())});
            for (double f : shoot::sampleFractions(kClipSeconds))
                s.peerCommands.push_back({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-ss",
                                          std::to_string(f * kClipSeconds), "-i", link.string(), "-frames:v", "1",
                                          "-f", "null", "-"});
        }
        return s;
    }();
    return made;
}

// The measuring of the application: the frame analysis with its detectors, the
// engine's meter with the warmth probe, and the tile previews.
shoot::MeasureServices services() { return shoot::MeasureServices::standard(); }

void ours(benchmark::State& state) {
    if (!bench::haveClip(state)) return;
    const Shoot& s = shoot();
    const shoot::MeasureServices measure = services();
    for (auto _ : state) {
        const double cpu0 = bench::processCpuSeconds();
        const shoot::ShootGrade g =
            shoot::analyzeShoot(s.frames, s.frames[0].url, {}, nullptr, measure, kParallel, CancellationToken());
        if (!g.failures.empty()) {
            state.SkipWithError(g.failures.begin()->second.c_str());
            return;
        }
        state.counters["cpu_s"] = bench::processCpuSeconds() - cpu0;
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(ours)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void peer(benchmark::State& state) {
    if (!bench::haveClip(state)) return;
    const Shoot& s = shoot();
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::mutex lock;
        double cpu = 0;
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (int w = 0; w < kParallel; ++w)
            workers.emplace_back([&] {
                for (std::size_t i; (i = next++) < s.peerCommands.size();) {
                    const std::optional<bench::PeerRun> run = bench::runPeer(s.peerCommands[i]);
                    if (!run || !run->succeeded) failed = true;
                    if (run) {
                        std::lock_guard guard(lock);
                        cpu += run->cpuSeconds;
                    }
                }
            });
        for (std::thread& t : workers) t.join();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed) {
            state.SkipWithError("vipsthumbnail (libvips-tools) or ffmpeg failed or is missing");
            return;
        }
        state.SetIterationTime(wall);
        state.counters["cpu_s"] = cpu;
    }
}
BENCHMARK(peer)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();

}  // namespace
