// The timeline movie export: 20 s of 1920 × 1080 at 30 frames a second, three cuts
// of three clips under three video layers (a full-frame layer in Screen blend, a
// picture-in-picture at the top right and one at 70 % opacity at the bottom left),
// exported through TimelineExporter (decode, develop, canvas, render, Y′CbCr,
// encode, mux, read back), beside the ffmpeg command line running the equivalent
// concat / scale / blend / overlay graph on the same files with the same encoder
// settings: libx264 for the MP4, libx265 Main 10 for the MOV. Every output is
// checked with ffprobe (codec and frame count) before its time counts.
#include "BenchContext.h"
#include "BenchFolder.h"
#include "PeerProcess.h"

#include "delivery/MovieSettings.h"
#include "timeline/export/TimelineExporter.h"

#include "../tests/support/SyntheticClip.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace kelmo;

// Times one timeline export against ffmpeg on the same source clips, once for MP4 and once for
// MOV. The source clips are made once per process in a shared folder. In each iteration the export
// runs first, then ffmpeg as its own process, and both outputs must pass the same probe. A failure
// at any step skips the benchmark and returns before the counters are set.
constexpr int kWidth = 1920, kHeight = 1080, kRate = 30, kCutFrames = 200;  // 3 × 200 frames: 20 s
constexpr int kLayerWidth = 640, kLayerHeight = 360;

using bench::since;

// An H.264 clip at the timeline's rate with a key frame a second.
void writeClip(const std::string& path, test::ClipPattern pattern, int width, int height, int frames) {
    test::ClipOptions o;
    o.codec = test::ClipCodec::h264;
    o.pattern = pattern;
    o.width = width;
    o.height = height;
    o.frames = frames;
    o.rateNum = kRate;
    // Counted in frames, so one key frame a second holds only while kRate is 30.
    o.gop = 30;
    test::writeSyntheticClip(path, o);
}

// The folder with the three cuts and the layer's clip, written once.
const bench::BenchFolder& folder() {
    static const bench::BenchFolder f("kelmo-timeline-export-bench");
    // The static's initialiser runs once, after f exists, so later calls only return the folder.
    static const bool written = [] {
        for (int i = 0; i < 3; ++i)
            writeClip(f.file("cut" + std::to_string(i) + ".mov"), test::ClipPattern::texture, kWidth, kHeight,
                      kCutFrames);
        // As long as the three cuts together, 600 frames, so the layers have pictures up to the
        // end of the timeline.
        writeClip(f.file("layer.mov"), test::ClipPattern::bars75, kLayerWidth, kLayerHeight, 3 * kCutFrames);
        return true;
    }();
    (void)written;
    return f;
}

TimelineExportRequest request(const std::string& target) {
    TimelineExportRequest r;
    r.destination = Url::fromFilePath(target);
    // 200 / 30 gives 6.667 s a cut and 20 s in all.
    const double cut = double(kCutFrames) / kRate, total = 3 * cut;
    TimelinePlan plan;
    for (int i = 0; i < 3; ++i) {
        Frame f;
        f.url = Url::fromFilePath(folder().file("cut" + std::to_string(i) + ".mov"));
        f.trim = ClipRange{0, cut};
        r.frames.push_back(f);
        // One flag per entry of frames, pushed in step with it.
        r.muted.push_back(false);
    }
    plan.cutCount = 3;
    const Url layerClip = Url::fromFilePath(folder().file("layer.mov"));
    // Keyed by the clip's URL, so this one record serves all three layers, which share the source.
    plan.frames[layerClip] = Frame{layerClip};
    const auto layer = [&](LayerPose pose, LayerBlend blend) {
        VideoLayer l;
        l.source = layerClip;
        l.end = total;
        l.motion.pose = pose;
        l.motion.blend = blend;
        return l;
    };
    // The poses give centre x, centre y and scale first and opacity last. The ffmpeg graph repeats
    // these numbers by hand, so a change here needs the same change there.
    plan.canvas.layers = {layer({0.5, 0.5, 1, 0, 1}, LayerBlend::screen),
                          layer({0.75, 0.25, 0.35, 0, 1}, LayerBlend::normal),
                          layer({0.25, 0.75, 0.35, 0, 0.7}, LayerBlend::normal)};
    r.plan = plan;
    return r;
}

std::vector<std::string> ffmpegGraph(bool mp4, const std::string& target) {
    const Engine::VideoSettings s = Engine::videoSettings(mp4, ColorTransfer::bt709, kWidth, kHeight, kRate);
    // Tripling the layer clip's 640 × 360 gives the canvas size, and 0.35 of that is 672:378. This
    // matches the 0.35 poses only while the canvas is three times the clip.
    const std::string pip = std::to_string(int(kLayerWidth * 3 * 0.35)) + ":" + std::to_string(int(kLayerHeight * 3 * 0.35));
    // Input 3 is the layer clip, split because a filter output can be used only once. Overlay
    // places a top left corner, so half the picture is taken off the centre: the top right one
    // lands at x = 1440 - 336 = 1104, y = 270 - 189 = 81. The yuva420p format adds the alpha plane
    // that aa=0.7 scales.
    const std::string graph =
        "[0:v][1:v][2:v]concat=n=3:v=1:a=0[base];[3:v]split=3[a][b][c];"
        "[a]scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + "[full];"
        "[b]scale=" + pip + "[p1];[c]scale=" + pip + ",format=yuva420p,colorchannelmixer=aa=0.7[p2];"
        "[base][full]blend=all_mode=screen[s];[s][p1]overlay=x=W*0.75-w/2:y=H*0.25-h/2[o];"
        "[o][p2]overlay=x=W*0.25-w/2:y=H*0.75-h/2,format=" + std::string(mp4 ? "yuv420p" : "yuv420p10le") + "[out]";
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y"};
    // The cuts go in first, in order, because the graph names its inputs by number.
    for (int i = 0; i < 3; ++i) args.insert(args.end(), {"-i", folder().file("cut" + std::to_string(i) + ".mov")});
    args.insert(args.end(), {"-i", folder().file("layer.mov"), "-filter_complex", graph, "-map", "[out]",
                             "-frames:v", std::to_string(3 * kCutFrames), "-c:v",
                             mp4 ? "libx264" : "libx265", "-preset", mp4 ? Engine::kH264Preset : Engine::kHEVCPreset,
                             "-b:v", std::to_string(s.bitRate), "-profile:v", mp4 ? "high" : "main10",
                             "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
                             "-movflags", "+faststart"});
    if (mp4) {
        // ffmpeg's -g counts frames, so the interval in seconds is multiplied by the rate.
        args.insert(args.end(), {"-g", std::to_string(int(s.keyFrameIntervalSeconds * kRate))});
    } else {
        args.insert(args.end(), {"-tag:v", "hvc1", "-x265-params", "log-level=none"});
    }
    args.push_back(target);
    return args;
}

// ffprobe's codec and decoded frame count of the first video stream, "h264 600".
std::string probed(const std::string& path) {
    // -count_frames decodes the stream and counts, rather than trusting the container's header.
    // The csv form without a section name prints "h264,600", with a comma.
    const std::string command = "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=codec_name,nb_read_frames -of csv=p=0 '" + path + "'";
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    // An empty result never equals the expected text, so a probe that could not start fails the
    // check.
    if (!pipe) return out;
    std::array<char, 256> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

void timelineExport(benchmark::State& state, bool mp4) {
    // The first folder() call encodes the source clips, which keeps that work ahead of the timed
    // loop.
    const std::string ours = folder().file(mp4 ? "timeline.mp4" : "timeline.mov");
    const std::string peer = folder().file(mp4 ? "peer.mp4" : "peer.mov");
    const std::string expected = std::string(mp4 ? "h264" : "hevc") + "," + std::to_string(3 * kCutFrames);
    bench::Tally kelmo, ffmpeg;
    for (auto _ : state) {
        // Without this, an earlier run's movie could be probed as if this export had written it.
        std::filesystem::remove(ours);
        const auto start = std::chrono::steady_clock::now();
        const double cpu = bench::processCpuSeconds();
        const TimelineExportResult result = TimelineExporter::run(request(ours), {}, CancellationToken());
        kelmo.add(since(start), bench::processCpuSeconds() - cpu);
        if (!result) {
            state.SkipWithError(result.problem.c_str());
            return;
        }
        const auto run = bench::runPeer(ffmpegGraph(mp4, peer));
        if (!run || !run->succeeded) {
            state.SkipWithError("ffmpeg did not run (Debian: ffmpeg)");
            return;
        }
        ffmpeg.add(*run);
        // Probing comes after both tallies are taken, so it adds to the benchmark's own reported
        // time but not to the counters.
        if (probed(ours) != expected || probed(peer) != expected) {
            state.SkipWithError(("ffprobe: ours " + probed(ours) + ", ffmpeg " + probed(peer)).c_str());
            return;
        }
    }
    bench::reportTally(state, "kelmo", kelmo);
    bench::reportTally(state, "ffmpeg", ffmpeg);
    // Below 1 means the export took less wall time than ffmpeg.
    state.counters["ratio_ffmpeg"] = kelmo.wallSeconds / ffmpeg.wallSeconds;
    state.counters["kelmo_fps"] = double(3 * kCutFrames) * double(state.iterations()) / kelmo.wallSeconds;
    state.counters["ffmpeg_fps"] = double(3 * kCutFrames) * double(state.iterations()) / ffmpeg.wallSeconds;
    state.SetLabel(mp4 ? "MP4 libx264 high" : "MOV libx265 main10");
}

void mp4Timeline(benchmark::State& state) { timelineExport(state, true); }
void movTimeline(benchmark::State& state) { timelineExport(state, false); }

}  // namespace

// One iteration is already a full export, a full ffmpeg run and two probes, so the count is fixed
// instead of being left to the library.
BENCHMARK(mp4Timeline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(movTimeline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
