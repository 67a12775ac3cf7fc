// The timeline's sound: analysing a 10-minute 44.1 kHz AAC song beside ffmpeg
// decoding it to 48 kHz stereo float, and the mixdown of 20 cuts and three sounds
// beside ffmpeg decoding the same files to 48 kHz float, each pair timed in turn in
// every iteration so both see the same load. ratio = ours ÷ peer (below 1: ours is
// faster).
#include "BenchContext.h"
#include "PeerProcess.h"
#include "platform/media/AudioMixRenderer.h"
#include "support/SyntheticSound.h"
#include "timeline/model/AudioAnalysis.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace kelmo {
namespace {

namespace fs = std::filesystem;

fs::path folder() {
    const fs::path p = fs::temp_directory_path() / "kelmo-bench-timeline-audio";
    fs::create_directories(p);
    return p;
}

// A song-like signal: a bass tone, a hi-hat click every 0.5 s and a slow chord.
std::vector<float> song(double seconds, int rate) {
    const auto frames = std::size_t(seconds * rate);
    std::vector<float> s(frames * 2);
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = double(k) / rate;
        const double beat = std::fmod(t, 0.5);
        const double hat = beat < 0.004 ? 0.6 * std::sin(2 * std::numbers::pi * 7000 * t) : 0;
        const double bass = 0.2 * std::sin(2 * std::numbers::pi * 55 * t) * std::exp(-4 * beat);
        const double chord = 0.1 * std::sin(2 * std::numbers::pi * 440 * t) + 0.08 * std::sin(2 * std::numbers::pi * 554 * t);
        s[2 * k] = float(hat + bass + chord);
        s[2 * k + 1] = float(hat + bass - chord);
    }
    return s;
}

// The file, written once and kept between runs.
std::string soundFile(const std::string& name, test::SoundFormat format, double seconds, int rate) {
    const fs::path p = folder() / name;
    if (!fs::exists(p)) {
        const fs::path partial = folder() / ("partial-" + name);
        test::writeSound(partial.string(), format, {{song(seconds, rate), 2}}, rate);
        fs::rename(partial, p);
    }
    return p.string();
}

std::vector<std::string> ffmpegToFloat(const std::string& path) {
    return {"ffmpeg", "-nostdin", "-v", "error", "-threads", "1", "-i", path, "-ar", "48000", "-ac", "2",
            "-f", "f32le", "-y", "/dev/null"};
}

template <typename Work>
void timeOurs(bench::Tally& tally, Work work) {
    const double cpu0 = bench::processCpuSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    work();
    tally.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(),
              bench::processCpuSeconds() - cpu0);
}

void BM_AnalyzeSongBesideFFmpeg(benchmark::State& state) {
    const std::string path = soundFile("song-10min-44k.m4a", test::SoundFormat::m4a, 600, 44100);
    const Url url = Url::fromFilePath(path);
    bench::Tally ours, peer;
    for (auto _ : state) {
        timeOurs(ours, [&] { benchmark::DoNotOptimize(AudioAnalysis::analyze(url)); });
        const auto run = bench::runPeer(ffmpegToFloat(path));
        if (!run || !run->succeeded) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        peer.add(*run);
    }
    bench::reportTally(state, "ours", ours);
    bench::reportTally(state, "ffmpeg", peer);
    state.counters["ratio"] = ours.wallSeconds / peer.wallSeconds;
}
BENCHMARK(BM_AnalyzeSongBesideFFmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 20 cuts of 3 s from one clip's sound, alternating on two tracks as touching cuts
// do, and three 60 s sounds on tracks of their own, with ramps on every track.
void BM_MixdownBesideFFmpeg(benchmark::State& state) {
    const std::string cuts = soundFile("cuts-60s-44k.m4a", test::SoundFormat::m4a, 60, 44100);
    const std::vector<std::string> sounds{soundFile("music-60s-44k.m4a", test::SoundFormat::m4a, 60, 44100),
                                          soundFile("voice-60s-48k.wav", test::SoundFormat::wav16, 60, 48000),
                                          soundFile("effect-60s-44k.mp3", test::SoundFormat::mp3, 60, 44100)};
    AudioComposition composition;
    composition.tracks.resize(5);
    for (int i = 0; i < 20; ++i)
        composition.tracks[std::size_t(i % 2)].pieces.push_back(
            {Url::fromFilePath(cuts), 0, MediaTimeRange::fromSeconds(3.0 * i, 3.0 * i + 3), std::int64_t(i) * 1800000});
    for (std::size_t s = 0; s < 3; ++s)
        composition.tracks[2 + s].pieces.push_back({Url::fromFilePath(sounds[s]), 0, MediaTimeRange::fromSeconds(0, 59.9), 0});
    AudioMixRamps ramps;
    for (int t = 0; t < 5; ++t) ramps.tracks.push_back({{0, 4800000, 0, 1}, {4800000, 36000000, 1, 0.25f}});

    bench::Tally ours, peer;
    std::int64_t frames = 0;
    for (auto _ : state) {
        timeOurs(ours, [&] {
            AudioMixRenderer renderer(composition, ramps, 0, 36000000);
            std::vector<float> samples;
            while (renderer.nextBlock(samples)) frames += std::int64_t(samples.size() / 2);
        });
        for (const std::string& file : {cuts, sounds[0], sounds[1], sounds[2]}) {
            const auto run = bench::runPeer(ffmpegToFloat(file));
            if (!run || !run->succeeded) {
                state.SkipWithError("the ffmpeg program failed");
                return;
            }
            peer.add(*run);
        }
    }
    bench::reportTally(state, "ours", ours);
    bench::reportTally(state, "ffmpeg", peer);
    state.counters["ratio"] = ours.wallSeconds / peer.wallSeconds;
    state.counters["frames"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_MixdownBesideFFmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace kelmo
