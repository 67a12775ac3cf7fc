// The mix peak check of a 10-minute timeline: 20 cuts of 30 s taken in turn from
// four 150 s clips with AAC sound, and four 150 s sounds (AAC, WAV, MP3, FLAC) that
// overlap in pairs, with fades and ducking, at master 0.8. The peer is the ffmpeg
// program decoding the same files, concatenating the clips' sound, placing the sounds
// with adelay and afade, mixing with amix (normalize=0) and measuring with astats
// into -f null. Both are timed in turn in every iteration, so they see the same load.
// ratio = ours ÷ peer (below 1: ours is faster).
#include "BenchContext.h"
#include "PeerProcess.h"
#include "support/SyntheticClip.h"
#include "support/SyntheticSound.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/player/MixPeak.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// Length of the clips and of the sounds alike. The fade-out start written as a plain number in
// peerCommand follows from it and has to change with it.
constexpr double kClipSeconds = 150;
// Twenty cuts of 30 s make 600 s, and the five cuts taken from each clip use up its 150 s exactly.
constexpr double kCutSeconds = 30;

fs::path folder() {
    const fs::path p = fs::temp_directory_path() / "kelmo-bench-mix-peak";
    fs::create_directories(p);
    return p;
}

// Written once and kept between runs.
template <typename Write>
std::string kept(const std::string& name, Write write) {
    const fs::path p = folder() / name;
    if (!fs::exists(p)) {
        // Writing under another name and renaming at the end means an interrupted run leaves no
        // half-written file under the final name. The name alone decides reuse, so after a change
        // to the generated content the old files must be deleted.
        const fs::path partial = folder() / ("partial-" + name);
        write(partial.string());
        fs::rename(partial, p);
    }
    return p.string();
}

std::string clip(int index) {
    return kept("clip" + std::to_string(index) + ".mov", [&](const std::string& path) {
        test::ClipOptions o;
        o.width = 64;
        o.height = 48;
        o.frames = int(kClipSeconds * 25);
        o.sounds = {{220.0 * (index + 1), 0.3, 0, 0, 2}};
        test::writeSyntheticClip(path, o);
    });
}

std::string sound(int index, test::SoundFormat format, const char* extension) {
    return kept("sound" + std::to_string(index) + "." + extension, [&](const std::string& path) {
        const auto frames = std::size_t(kClipSeconds * 44100);
        std::vector<float> s(frames * 2);
        for (std::size_t k = 0; k < frames; ++k) {
            const double t = double(k) / 44100;
            // A tone of 300 to 600 Hz by index, whose loudness swells between 0.2 and 1 of its 0.3
            // amplitude once every 2 s.
            const double v = 0.3 * std::sin(2 * std::numbers::pi * (300 + 100 * index) * t) *
                             (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.5 * t));
            s[2 * k] = float(v);
            // The right channel is the left one inverted, so a mixdown to mono would cancel to
            // silence.
            s[2 * k + 1] = float(-v);
        }
        test::writeSound(path, format, {{s, 2}}, 44100);
    });
}

struct Timeline {
    std::vector<std::string> clips;
    std::vector<std::string> sounds;
    std::vector<double> offsets;
    TimelineDraft draft;
};

Timeline timeline() {
    Timeline t;
    for (int i = 0; i < 4; ++i) t.clips.push_back(clip(i));
    t.sounds = {sound(0, test::SoundFormat::m4a, "m4a"), sound(1, test::SoundFormat::wav16, "wav"),
                sound(2, test::SoundFormat::mp3, "mp3"), sound(3, test::SoundFormat::flac, "flac")};
    // With each sound 149.5 s long, they cover 0–149.5, 120–269.5, 300–449.5 and 420–569.5 s: the
    // first two overlap, and so do the last two.
    t.offsets = {0, 120, 300, 420};
    std::vector<TimelineCut> cuts;
    for (int i = 0; i < 20; ++i) {
        Frame frame;
        frame.url = Url::fromFilePath(t.clips[std::size_t(i % 4)]);
        // The first four cuts visit each clip once, so each is probed and added a single time.
        if (i < 4) t.draft.addMedia(TimelineMedia::probe(frame));
        TimelineCut cut;
        cut.source = frame.url;
        // The integer division counts rounds through the clips: cuts 0–3 start at 0 s, cuts 4–7 at
        // 30 s, and cuts 16–19 at 120 s, ending at 150 s.
        cut.start = kCutSeconds * (i / 4);
        cut.end = cut.start + kCutSeconds;
        cuts.push_back(cut);
    }
    t.draft.cuts = PersistentVector<TimelineCut>(cuts);
    t.draft.reindex();
    for (std::size_t s = 0; s < 4; ++s) {
        TimelineSound sound;
        sound.source = Url::fromFilePath(t.sounds[s]);
        sound.offset = t.offsets[s];
        // Ends at 149.5 s, so a 3 s fade-out starts at 146.5 s, the figure in the peer's afade.
        sound.end = kClipSeconds - 0.5;
        // The same 0.8, 2 and 3 stand in the peer's volume and afade filters; change both
        // together.
        sound.level = {0.8, 2, 3};
        sound.role = s == 1 ? TimelineRole::voice : TimelineRole::music;
        // Only the first sound ducks, and the voice overlaps it from 120 s. The peer's graph has
        // no ducking.
        sound.ducking = s == 0;
        t.draft.sounds.push_back(sound);
    }
    t.draft.master = 0.8;
    return t;
}

// The input order matters: the clips become ffmpeg's inputs 0–3 and the sounds 4–7, and the graph
// addresses them by those numbers.
std::vector<std::string> peerCommand(const Timeline& t) {
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error"};
    for (const std::string& c : t.clips) argv.insert(argv.end(), {"-i", c});
    for (const std::string& s : t.sounds) argv.insert(argv.end(), {"-i", s});
    // Joins the four whole clips, 600 s in all: the same material as the twenty cuts, in another
    // order.
    std::string graph = "[0:a][1:a][2:a][3:a]concat=n=4:v=0:a=1[cuts]";
    std::string inputs = "[cuts]";
    for (std::size_t s = 0; s < 4; ++s) {
        const std::string label = "[s" + std::to_string(s) + "]";
        const auto delay = std::to_string(std::llround(t.offsets[s] * 1000));
        // The fades come before adelay, so their times count from the sound's own start and not
        // from its place in the timeline. adelay takes milliseconds, 120 s being 120000, and all=1
        // delays every channel.
        graph += ";[" + std::to_string(4 + s) + ":a]aresample=48000,afade=t=in:d=2,afade=t=out:st=146.5:d=3," +
                 "volume=0.8,adelay=delays=" + delay + ":all=1" + label;
        inputs += label;
    }
    // The cuts are listed first, so duration=first ends the mix with them at 600 s. The five
    // inputs are the cuts and the four sounds.
    graph += ";" + inputs + "amix=inputs=5:normalize=0:duration=first,volume=0.8,astats=metadata=0";
    argv.insert(argv.end(), {"-filter_complex", graph, "-f", "null", "-"});
    return argv;
}

void BM_PeakCheckOfTenMinutesBesideFFmpeg(benchmark::State& state) {
    // The files and the timeline are made before the loop, so neither side's time includes them.
    const Timeline t = timeline();
    const std::vector<Frame> frames = t.draft.trimmedFrames();
    std::vector<bool> muted(frames.size(), false);
    const TimelineMix mix = t.draft.mix();
    const std::vector<std::string> peer = peerCommand(t);
    bench::Tally ours, ffmpeg;
    double peak = 0;
    for (auto _ : state) {
        const double cpu0 = bench::processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        peak = MixPeak::measurePeak(frames, muted, mix.levels, mix.sounds, mix.master);
        ours.add(std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count(),
                 bench::processCpuSeconds() - cpu0);
        const auto run = bench::runPeer(peer);
        // Returning here skips the counters below, whose ratio would lack a full peer time.
        if (!run || !run->succeeded) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        ffmpeg.add(*run);
    }
    bench::reportTally(state, "ours", ours);
    bench::reportTally(state, "ffmpeg", ffmpeg);
    state.counters["ratio"] = ours.wallSeconds / ffmpeg.wallSeconds;
    // Full scale, 1.0, gives 0 dB and 0.5 gives about -6. The peak is that of the last iteration.
    state.counters["peak_dBFS"] = 20 * std::log10(peak);
}
BENCHMARK(BM_PeakCheckOfTenMinutesBesideFFmpeg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The scan alone: the largest magnitude of one 0.1 s block, the renderer's size.
void BM_LargestMagnitudeOfABlock(benchmark::State& state) {
    // 9600 samples are 4800 stereo frames, 0.1 s at 48 kHz.
    std::vector<float> block(9600);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = float(std::sin(double(i) * 0.01));
    for (auto _ : state) benchmark::DoNotOptimize(MixPeak::largestMagnitudeBits(block.data(), block.size()));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(block.size() * sizeof(float)));
}
BENCHMARK(BM_LargestMagnitudeOfABlock);

}  // namespace
}  // namespace kelmo
