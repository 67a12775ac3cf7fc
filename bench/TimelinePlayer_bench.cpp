// The playing timeline with layers: V1 under five graded 1080p H.264 layers (six
// 1920 × 1080 clips at 30 frames a second, 300 frames each), composed at 1,280 pixels.
//
// - BM_LayeredPlayback: the timeline player's own road for 300 frames: the clip player
//   of the program's segments decodes V1 ahead on its threads, converted upright at
//   1,280 pixels, while this thread, as the layer compositor's strand does, grades V1,
//   reads the five layers through their streams (each decoding at its bucketed edge,
//   graded with the V-Log clip grade) and composes and renders the canvas to 8-bit
//   sRGB. The clock stands at each frame's time in turn, so no frame is skipped. Frames
//   a second (fps) and the process's CPU time per frame.
// - BM_FFmpegOverlay: `ffmpeg -filter_complex` scaling the same six inputs and
//   overlaying the five layers on V1 at 1,280 × 720 to `-f null`, as its own process
//   (start-up included); it decodes, scales and overlays but grades nothing. fps.
// - BM_SideBySide: the two in turn in every iteration, with ratio = our fps ÷ ffmpeg's.
#include "platform/media/ClipPictures.h"
#include "platform/media/ClipPlayer.h"
#include "platform/media/MediaImage.h"
#include "timeline/player/LayerSamples.h"
#include "timeline/player/TimelineLiveComposite.h"
#include "timeline/player/TimelineProgram.h"

#include "BenchContext.h"
#include "ClipGrade.h"
#include "PeerProcess.h"
#include "PlayerPasses.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelmo;

constexpr int kFrames = 300;
constexpr int kRate = 30;
constexpr int kLayers = 5;
// Where the five layers sit (centre x, y) at a third of the canvas.
constexpr double kPlaces[kLayers][2] = {{0.2, 0.25}, {0.5, 0.25}, {0.8, 0.25}, {0.2, 0.75}, {0.8, 0.75}};
constexpr double kScale = 0.3;

std::vector<std::string> encodeCommand(const std::string& output, int index) {
    const std::string picture = "testsrc2=s=1920x1080:r=30,hue=h=" + std::to_string(index * 50) +
                                ",noise=alls=12:allf=t+u,format=yuv420p";
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", picture,
            "-frames:v", std::to_string(kFrames), "-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
            "-g", "30", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-f", "mov", output};
}

// The six clips (V1 first), made once and kept in the temporary folder; empty when the
// ffmpeg program could not make them.
const std::vector<std::string>& clips() {
    static std::mutex mutex;
    static std::vector<std::string> made;
    std::lock_guard lock(mutex);
    if (!made.empty()) return made;
    const auto folder = std::filesystem::temp_directory_path() / "kelmo-media-bench";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::vector<std::string> paths;
    for (int i = 0; i <= kLayers; ++i) {
        const std::string file = (folder / ("timeline-1080p30-h264-" + std::to_string(i) + ".mov")).string();
        if (!std::filesystem::exists(file)) {
            const std::string partial = file + ".partial";
            const auto run = bench::runPeer(encodeCommand(partial, i));
            if (!run || !run->succeeded) return made;
            std::filesystem::rename(partial, file);
        }
        paths.push_back(file);
    }
    made = paths;
    return made;
}

bool haveClips(benchmark::State& state) {
    if (!clips().empty()) return true;
    state.SkipWithError("the ffmpeg program (with libx264) could not make the clips");
    return false;
}

TimelinePlan layeredPlan() {
    TimelinePlan plan;
    plan.canvas.width = 1920;
    plan.canvas.height = 1080;
    plan.size = {1920, 1080};
    for (int i = 0; i < kLayers; ++i) {
        VideoLayer layer;
        layer.source = Url::fromFilePath(clips()[i + 1]);
        layer.end = double(kFrames) / kRate;
        layer.motion.pose = {kPlaces[i][0], kPlaces[i][1], kScale, 0, 1};
        plan.canvas.layers.push_back(layer);
        Frame record;
        record.url = layer.source;
        record.grade = bench::vLogClipGrade();
        plan.frames[layer.source] = record;
    }
    return plan;
}

// One pass over the 300 frames; returns the frames composed.
int layeredPass() {
    Frame cut;
    cut.url = Url::fromFilePath(clips()[0]);
    cut.grade = bench::vLogClipGrade();
    cut.trim = ClipRange{0, double(kFrames) / kRate};
    const TimelineProgram program = TimelineProgram::build({cut}, {}, {});
    const TimelinePlan plan = layeredPlan();
    const TimelineProgram::Shot& shot = program.shots[0];

    ClipPlayer::Options options;
    options.conversion = [](const MediaTrack& track) { return pictureConversion(track, kLayeredEdge); };
    const std::vector<PlaybackSegment> segments{
        {shot.file.url, shot.asset, MediaTimeRange::fromSeconds(0, shot.end), 0}};
    TimelineLiveComposite live;
    LiveWindow history;
    return bench::stepPlayer(
        options, [&](ClipPlayer::Options o) { return ClipPlayer::openSegments(segments, std::move(o)); }, kFrames,
        kRate, [&](const ClipFrame& frame) {
            const double time = std::min(frame.seconds, shot.end - 0.00001);
            const pixel::Bitmap picture = live.render(shot, 0, pictureImage(frame.picture), history,
                                                      bench::cameraAndWinterCubes(), plan, time,
                                                      CancellationToken::none());
            benchmark::DoNotOptimize(picture.data());
        });
}

std::vector<std::string> ffmpegCommand() {
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin"};
    for (const std::string& clip : clips()) {
        argv.push_back("-i");
        argv.push_back(clip);
    }
    // V1 fitted to the canvas, each layer to 0.3 of it, overlaid at its place.
    std::string graph = "[0]scale=1280:720[c0];";
    for (int i = 0; i < kLayers; ++i) {
        const int w = int(1280 * kScale) / 2 * 2, h = int(720 * kScale) / 2 * 2;
        const int x = int(kPlaces[i][0] * 1280) - w / 2, y = int(kPlaces[i][1] * 720) - h / 2;
        graph += "[" + std::to_string(i + 1) + "]scale=" + std::to_string(w) + ":" + std::to_string(h) + "[l" +
                 std::to_string(i) + "];[c" + std::to_string(i) + "][l" + std::to_string(i) + "]overlay=" +
                 std::to_string(x) + ":" + std::to_string(y) + (i + 1 < kLayers ? "[c" + std::to_string(i + 1) + "];" : "");
    }
    argv.insert(argv.end(), {"-filter_complex", graph, "-frames:v", std::to_string(kFrames), "-f", "null", "-"});
    return argv;
}

void warm() {
    // The camera conversion's lattice is baked once per grade, before any timing.
    const pixel::Image tiny = pixel::Image::constant({0.2, 0.2, 0.2, 1}).cropped({0, 0, 16, 16});
    benchmark::DoNotOptimize(
        Engine::develop(tiny, bench::vLogClipGrade(), bench::cameraAndWinterCubes(), {}, std::nullopt, 0,
                        Engine::Folding::automatic)
            .extent());
}

void BM_LayeredPlayback(benchmark::State& state) {
    if (!haveClips(state)) return;
    warm();
    const bench::PassTotals passes = bench::timePasses(state, layeredPass);
    state.counters["frames"] = double(passes.frames) / double(state.iterations());
    state.counters["fps"] = passes.frames / passes.wallSeconds;
    state.counters["cpu_ms_per_frame"] = 1e3 * passes.cpuSeconds / passes.frames;
}
BENCHMARK(BM_LayeredPlayback)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FFmpegOverlay(benchmark::State& state) {
    if (!haveClips(state)) return;
    const std::optional<double> cpu = bench::timePeerRuns(state, ffmpegCommand(), "the ffmpeg program failed");
    if (!cpu) return;
    state.counters["cpu_ms_per_frame"] = 1e3 * *cpu / (double(kFrames) * double(state.iterations()));
}
BENCHMARK(BM_FFmpegOverlay)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_SideBySide(benchmark::State& state) {
    if (!haveClips(state)) return;
    warm();
    const auto both = bench::alternateWithPeer(state, layeredPass, ffmpegCommand(), "the ffmpeg program failed");
    if (!both) return;
    const int frames = both->ours.frames;
    const double ours = both->ours.wallSeconds, theirs = both->peer.wallSeconds;
    const double n = double(state.iterations());
    state.counters["fps"] = frames / ours;
    state.counters["ffmpeg_fps"] = kFrames * n / theirs;
    state.counters["ratio"] = (frames / ours) / (kFrames * n / theirs);
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
