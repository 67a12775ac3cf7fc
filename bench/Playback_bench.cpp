// Live clip playback at 4K: 300 frames (10 s at 30 frames a second) of a 3840 × 2160
// HEVC Main 10 4:2:0 clip at about 100 Mbit/s (Camera4kClip.h).
//
// - BM_Pipeline: the first 240 frames along the player's own road: the clip player
//   decodes each frame and converts it to working-space light at 1,600 pixels on its
//   thread, while this thread, as the render queue does, develops it with a camera
//   clip's grade (the V-Log conversion, the sliders, the Winter look at 80 %, folded as
//   playback asks) and renders it to 8-bit sRGB. Wall time per frame (ms_per_frame),
//   and the process's CPU time per frame.
// - BM_FFmpegNull: `ffmpeg -i <clip> -frames:v 240 -f null -` as its own process,
//   decoding alone with the program's own threads; its start-up counts. Per frame.
// - BM_SideBySide: the two pass by pass in turn, so both see the same load on a shared
//   machine, with ratio = our time per frame ÷ ffmpeg's.
// - BM_ConvertTo1600, BM_DevelopFrame: the two halves of one frame's work alone, the
//   conversion on the player's thread and the develop and render on the render queue,
//   wall time with the CPU time of every thread beside it.
// - BM_PlayerAlone: the clip player on the real clock taking every frame as it falls
//   due, with no develop: the frames it hands out of the 300 (taken).
// - BM_LivePlayback: the studio's LivePlayback on the real clock and a Qt event loop,
//   playing the whole 10 s without sound: frames published (published), their share
//   of the clip's 300 frames (published_share) and the frames published a second.
// - BM_KeepingTime/0 (4K HEVC Main 10) and /1 (1080p H.264): a 25 fps clip that flashes
//   and beeps once a second and carries its frame number as a bar code (KeepingTime.h),
//   played for 10 s against the sound clock (a device-paced sound output) through the
//   viewer's road (LivePlayback, as the canvas gets it) and the timeline player's
//   (TimelinePlayback ticked 60 times a second), in turn in every iteration, each
//   developing with the same grade. For each: frames shown, frames skipped (of the 250
//   due) and the lag of the shown picture behind the clock when it was published
//   (the clock then minus the time of the frame read from its bar code): largest, largest
//   after the first picture (whose develop only starts once the clock runs), and mean, in ms.
#include "engine/cameras/CameraConversion.h"
#include "engine/develop/Develop.h"
#include "platform/media/ClipPictures.h"
#include "platform/media/ClipPlayer.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaImage.h"
#include "platform/pixel/RenderContext.h"
#include "platform/qt/QtMainExecutor.h"
#include "studio/LivePlayback.h"
#include "timeline/player/TimelinePlayback.h"

#include "BenchContext.h"
#include "ClipGrade.h"
#include "Camera4kClip.h"
#include "KeepingTime.h"
#include "PeerProcess.h"
#include "PlayerPasses.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kelmo;
using bench::clipPath;
using bench::haveClip;
using bench::kClipFrames;
using bench::kRate;

constexpr int kPipelineFrames = 240;

const Engine::CubeLibrary& cubes() { return bench::cameraAndWinterCubes(); }

Grade clipGrade() { return bench::vLogClipGrade(); }

// What the render queue does with one frame.
void developAndRender(const ClipFrame& frame, const Grade& grade) {
    const pixel::Image image = pictureImage(frame.picture);
    const pixel::Image developed =
        Engine::develop(image, grade, cubes(), {}, std::nullopt, frame.seconds, Engine::Folding::automatic);
    const pixel::Bitmap picture = pixel::RenderContext::shared().render(developed, developed.extent(),
                                                                        pixel::PixelFormat::RGBA8,
                                                                        pixel::ColorSpace::sRGB());
    benchmark::DoNotOptimize(picture.data());
}

// One pass of the pipeline over the first 240 frames: the player's clock stands at
// each frame's time in turn (so no frame is late and none is skipped) while this
// thread takes the frame and develops it. Returns the frames developed.
int pipelinePass() {
    const Grade grade = clipGrade();
    return bench::stepPlayer(
        {}, [](ClipPlayer::Options options) { return ClipPlayer::open(Url::fromFilePath(clipPath()), options); },
        kPipelineFrames, kRate, [&](const ClipFrame& frame) { developAndRender(frame, grade); });
}

std::vector<std::string> ffmpegNullCommand() {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i", clipPath(),
            "-frames:v", std::to_string(kPipelineFrames), "-f", "null", "-"};
}

void BM_Pipeline(benchmark::State& state) {
    if (!haveClip(state)) return;
    developAndRender(ClipFrame{std::make_shared<FloatRGBABuffer>(16, 16), 0}, clipGrade());  // the conversion's lattice
    const bench::PassTotals passes = bench::timePasses(state, pipelinePass);
    state.counters["frames"] = double(passes.frames) / double(state.iterations());
    state.counters["ms_per_frame"] = 1e3 * passes.wallSeconds / passes.frames;
    state.counters["cpu_ms_per_frame"] = 1e3 * passes.cpuSeconds / passes.frames;
}
BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FFmpegNull(benchmark::State& state) {
    if (!haveClip(state)) return;
    const std::optional<double> cpu = bench::timePeerRuns(state, ffmpegNullCommand(), "the ffmpeg program failed");
    if (!cpu) return;
    // Each iteration's time is the program's wall time for the 240 frames.
    state.counters["cpu_ms_per_frame"] = 1e3 * *cpu / (double(kPipelineFrames) * double(state.iterations()));
}
BENCHMARK(BM_FFmpegNull)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

void BM_SideBySide(benchmark::State& state) {
    if (!haveClip(state)) return;
    developAndRender(ClipFrame{std::make_shared<FloatRGBABuffer>(16, 16), 0}, clipGrade());
    const auto both = bench::alternateWithPeer(state, pipelinePass, ffmpegNullCommand(), "the ffmpeg program failed");
    if (!both) return;
    const int frames = both->ours.frames;
    const double ours = both->ours.wallSeconds, theirs = both->peer.wallSeconds, theirsCpu = both->peer.cpuSeconds;
    const double passes = double(state.iterations());
    state.counters["ours_ms_per_frame"] = 1e3 * ours / frames;
    state.counters["ffmpeg_ms_per_frame"] = 1e3 * theirs / (passes * kPipelineFrames);
    state.counters["ffmpeg_cpu_ms_per_frame"] = 1e3 * theirsCpu / (passes * kPipelineFrames);
    state.counters["ratio"] = (ours / frames) / (theirs / (passes * kPipelineFrames));
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// ---- The parts of one frame -----------------------------------------------------------

const MediaAsset& asset() {
    static const MediaAsset opened = MediaAsset::open(Url::fromFilePath(clipPath()));
    return opened;
}

const DecodedFrame& oneFrame() {
    static const DecodedFrame frame = [] {
        FrameReader reader(asset(), *asset().firstVideoTrack());
        return reader.frameAt(MediaTime::fromSeconds(2.0));
    }();
    return frame;
}

// The conversion the player's thread does: 3840 × 2160 to 1,600 pixels, upright.
void BM_ConvertTo1600(benchmark::State& state) {
    if (!haveClip(state)) return;
    const ConversionOptions conversion = pictureConversion(*asset().firstVideoTrack(), 1600);
    FloatRGBABuffer picture;
    convertFrame(oneFrame(), picture, conversion);
    for (auto _ : state) {
        convertFrame(oneFrame(), picture, conversion);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_ConvertTo1600)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// What the render queue does: develop a converted frame and render it to 8-bit sRGB.
void BM_DevelopFrame(benchmark::State& state) {
    if (!haveClip(state)) return;
    const ClipFrame frame{std::make_shared<const FloatRGBABuffer>(
                              convertFrame(oneFrame(), pictureConversion(*asset().firstVideoTrack(), 1600))),
                          2.0};
    const Grade grade = clipGrade();
    developAndRender(frame, grade);
    for (auto _ : state) developAndRender(frame, grade);
}
BENCHMARK(BM_DevelopFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The clip player alone on the real clock, taken from as often as it has a frame.
void BM_PlayerAlone(benchmark::State& state) {
    if (!haveClip(state)) return;
    int got = 0;
    for (auto _ : state) {
        auto player = ClipPlayer::open(Url::fromFilePath(clipPath()));
        player->seek(0);
        player->play();
        while (!player->takeEvent()) {
            if (player->newFrame(player->currentTime())) ++got;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    state.counters["taken"] = got / double(state.iterations());
}
BENCHMARK(BM_PlayerAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "Playback_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

void BM_LivePlayback(benchmark::State& state) {
    if (!haveClip(state)) return;
    application();
    QtMainExecutor main;
    developAndRender(ClipFrame{std::make_shared<FloatRGBABuffer>(16, 16), 0}, clipGrade());
    Source source;
    source.duration = double(kClipFrames) / kRate;
    source.frameRate = kRate;
    const Frame frame{Url::fromFilePath(clipPath())};
    int published = 0;
    double wall = 0;
    for (auto _ : state) {
        LivePlayback playback(main, LivePlayback::Options{nullptr, std::make_shared<NullAudioOutput>(), nullptr});
        std::optional<std::string> told;
        const auto begin = std::chrono::steady_clock::now();
        playback.start(
            frame, source,
            [] {
                Playback::FrameGrade g{clipGrade()};
                g.library = std::make_shared<const Engine::CubeLibrary>(cubes());
                return g;
            },
            [&](std::optional<std::string> message) {
                // The end: the frame still rendering is published before the count.
                told = message;
                QTimer::singleShot(250, [] { QCoreApplication::quit(); });
            },
            0);
        QTimer::singleShot(30000, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        published += playback.completedFrames();
        playback.stop();
        if (told) {
            state.SkipWithError(told->c_str());
            return;
        }
    }
    const double passes = double(state.iterations());
    state.counters["published"] = published / passes;
    state.counters["published_share"] = published / (passes * kClipFrames);
    state.counters["published_fps"] = published / wall;
}
BENCHMARK(BM_LivePlayback)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- Keeping time with the sound ----------------------------------------------------

constexpr double kTimedPlay = 10;  // seconds played of the clip

// The pictures one road showed in one pass.
struct Timing {
    int shown = 0;
    int unread = 0;   // pictures without a readable bar code
    int dropped = 0;  // frames taken and dropped because they would have shown late (viewer)
    std::optional<std::string> failure;  // what the player told, when it failed
    double worstLag = 0, sumLag = 0;
    double firstLag = 0;  // the first picture's: its develop starts when the clock does
    void note(const pixel::Bitmap& picture, double clock) {
        const std::optional<int> number = bench::readTimedCode(picture);
        if (!number) {
            ++unread;
            return;
        }
        const double lag = clock - double(*number) / bench::kTimedRate;
        if (shown == 0) firstLag = lag;
        else worstLag = std::max(worstLag, lag);
        sumLag += lag;
        ++shown;
    }
};

Grade timedGrade() {
    Grade grade;
    grade.exposure = 0.3;
    grade.color = 10;
    grade.contrastAmount = 10;
    return grade;
}

Frame timedFrame(const std::string& path) {
    Frame frame{Url::fromFilePath(path)};
    frame.trim = ClipRange{0, kTimedPlay};
    frame.grade = timedGrade();
    return frame;
}

// The viewer's road: the studio's clip player, each published picture as the canvas gets it.
Timing playInViewer(MainExecutor& main, const std::string& path) {
    QObject run;  // its timers go with this pass
    LivePlayback playback(main, LivePlayback::Options{nullptr, std::make_shared<bench::PacedAudioOutput>(), nullptr});
    Timing timing;
    QObject::connect(&playback, &Playback::changed, [&](Playback::Property p) {
        if (p == Playback::Property::display && playback.isPlaying() && playback.display().image &&
            playback.completedFrames() > timing.shown + timing.unread)
            timing.note(*playback.display().image, playback.clockSeconds());
    });
    Source source;
    source.duration = bench::kTimedSeconds;
    source.frameRate = bench::kTimedRate;
    const Frame frame = timedFrame(path);
    playback.start(
        frame, source, [grade = frame.grade] { return Playback::FrameGrade{grade}; },
        [&timing, &run](std::optional<std::string> message) {
            if (message && !timing.failure) timing.failure = message;
            QTimer::singleShot(100, &run, [] { QCoreApplication::quit(); });
        },
        0);
    QTimer::singleShot(int(1000 * (kTimedPlay + 5)), &run, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    timing.dropped = playback.droppedFrames();
    playback.stop();
    return timing;
}

// The timeline player's road: one cut of the clip, ticked as its view ticks it.
Timing playInTimeline(MainExecutor& main, const std::string& path) {
    ClipPlayer* player = nullptr;  // the playing one, for its clock
    TimelinePlayback::Options options;
    options.audio = std::make_shared<bench::PacedAudioOutput>();
    options.player = [&player](std::vector<PlaybackSegment> segments, ClipPlayer::Options o) {
        auto made = ClipPlayer::openSegments(std::move(segments), std::move(o));
        player = made.get();
        return made;
    };
    QObject run;  // its timers go with this pass
    TimelinePlayback playback(main, options);
    Timing timing;
    bool started = false;
    playback.changed = [&](TimelinePlayback::Property p) {
        if (p == TimelinePlayback::Property::image && playback.playing() && player && playback.image() &&
            playback.publishedFrames() > timing.shown + timing.unread)
            timing.note(*playback.image(), player->currentTime());
        if (p == TimelinePlayback::Property::playing && !playback.playing() && started)
            QTimer::singleShot(100, &run, [] { QCoreApplication::quit(); });
        if (p == TimelinePlayback::Property::issue && playback.issue() && !timing.failure)
            timing.failure = playback.issue();
    };
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(16);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        if (!started && playback.hasProgram()) {
            started = true;
            playback.togglePlayback();
        }
        playback.tick();
    });
    ticks.start();
    playback.load({timedFrame(path)}, {false}, TimelineMix{{TimelineLevel{}}, {}, 1}, std::nullopt, nullptr, 0);
    QTimer::singleShot(int(1000 * (kTimedPlay + 10)), &run, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    ticks.stop();
    playback.unload();
    return timing;
}

void BM_KeepingTime(benchmark::State& state) {
    const bench::TimedClip kind = state.range(0) == 0 ? bench::TimedClip::hevc4k : bench::TimedClip::h264HD;
    const std::string& path = bench::timedClip(kind);
    if (path.empty()) {
        state.SkipWithError("the ffmpeg program (with libx265 and libx264) could not make the clip");
        return;
    }
    state.SetLabel(kind == bench::TimedClip::hevc4k ? "4K HEVC Main 10, 25 fps" : "1080p H.264, 25 fps");
    application();
    QtMainExecutor main;
    Timing viewer, timeline;
    for (auto _ : state) {
        const Timing v = playInViewer(main, path);
        const Timing t = playInTimeline(main, path);
        for (const Timing* road : {&v, &t})
            if (road->failure) {
                state.SkipWithError(((road == &v ? "viewer: " : "timeline: ") + *road->failure).c_str());
                return;
            }
        for (auto [into, from] : {std::pair{&viewer, &v}, std::pair{&timeline, &t}}) {
            into->shown += from->shown;
            into->unread += from->unread;
            into->sumLag += from->sumLag;
            into->dropped += from->dropped;
            into->worstLag = std::max(into->worstLag, from->worstLag);
            into->firstLag = std::max(into->firstLag, from->firstLag);
        }
    }
    const double passes = double(state.iterations());
    const double due = kTimedPlay * bench::kTimedRate;
    auto report = [&](const char* road, const Timing& timing) {
        const std::string name(road);
        state.counters[name + "_shown"] = timing.shown / passes;
        state.counters[name + "_skipped"] = due - timing.shown / passes;
        state.counters[name + "_lag_max_ms"] = 1e3 * std::max(timing.worstLag, timing.firstLag);
        state.counters[name + "_lag_max_after_first_ms"] = 1e3 * timing.worstLag;
        state.counters[name + "_lag_mean_ms"] = timing.shown ? 1e3 * timing.sumLag / timing.shown : 0;
        if (timing.unread) state.counters[name + "_unread"] = timing.unread / passes;
        if (timing.dropped) state.counters[name + "_dropped_late"] = timing.dropped / passes;
    };
    report("viewer", viewer);
    report("timeline", timeline);
}
BENCHMARK(BM_KeepingTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
