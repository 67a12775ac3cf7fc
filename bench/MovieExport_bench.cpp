// Exporting a graded clip as a movie through the export driver (decode, develop with
// the V-Log conversion, the sliders, a mask and the Winter look at 70 %, render,
// convert to Y′CbCr, encode, mux, read back), beside the encoder alone on the same
// frames with the same settings:
//   - "x265_alone": our writer's libx265 encoding the export's own output frames
//     (the pictures a first export handed its encoder, kept in memory), nothing else;
//   - "ffmpeg": the ffmpeg command line encoding the same frames from a raw file
//     with the same settings (libx265, the same preset, bit rate, Main 10, 'hvc1').
// The aim for the MOV export: at most 1.1 × the encoder alone. Then the MP4 export
// (H.264 High, 8-bit) beside `ffmpeg -c:v libx264` with its settings on the same
// 8-bit pictures from a raw file.
//
// Beside the times, how long libx265's workers waited in run queues, in the export
// and alone (x265_wait_s, x265_alone_wait_s): the export's own work holds the encoder
// back by taking processors it wants, and this shows it far more steadily than wall
// time on a shared machine.
//
// The peers take those pictures themselves, not the export's file decoded again,
// which has lost what its encoding dropped and is not what the export's encoder had.
//
// The source is a synthetic 10-bit HEVC clip with moving texture, made once. Sizes:
// 1920 × 1080 × 48 frames, and the full case of 3840 × 2160 × 120 frames
// (--benchmark_filter=/3840; it holds 3 GB of frames in memory for the encoder alone).
#include "BenchContext.h"
#include "BenchFolder.h"
#include "ClipGrade.h"
#include "PeerProcess.h"
#include "QueueWait.h"

#include "delivery/ExportDriver.h"
#include "delivery/MovieExport.h"
#include "delivery/MovieSettings.h"
#include "engine/cameras/CameraConversion.h"
#include "platform/media/MovieWriter.h"
#include "records/FileKinds.h"

#include "../tests/support/SyntheticClip.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace kelmo;

using bench::since;

bench::BenchFolder& folder() {
    static bench::BenchFolder f("kelmo-movie-bench");
    return f;
}

// The source clip of a size, written once.
std::string sourceClip(int width, int height, int frames) {
    static std::map<std::string, std::string> made;
    const std::string key = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(frames);
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    test::ClipOptions o;
    o.codec = test::ClipCodec::hevc10;
    o.pattern = test::ClipPattern::texture;
    o.pixels = FramePixelFormat::yuv420p10;
    o.width = width;
    o.height = height;
    o.frames = frames;
    o.gop = 25;
    const std::string path = folder().file("source-" + key + ".mov");
    test::writeSyntheticClip(path, o);
    return made.emplace(key, path).first->second;
}

const Engine::CubeLibrary& cubes() { return bench::cameraAndWinterCubes(); }

// The clip grade with a mask and Winter at 0.7.
Grade benchGrade() {
    Grade g = bench::vLogClipGrade();
    LocalMask mask;
    mask.centerX = 0.4;
    mask.centerY = 0.45;
    mask.radius = 0.35;
    mask.exposure = 0.4;
    g.masks = std::vector<LocalMask>{mask};
    g.look = "Winter";
    g.mix = 0.7;
    return g;
}

// Exports the clip; returns the report. `encoding`, when set, sees each picture as it
// goes to the encoder.
Engine::MovieExportReport exportOnce(const std::string& source, const std::string& target,
                                     std::function<void(const VideoPicture&)> encoding = {}) {
    std::filesystem::remove(target);
    Frame item{Url::fromFilePath(source)};
    item.grade = benchGrade();
    Engine::MovieExportReport report;
    Engine::MovieExportOptions options;
    options.done = [&](const Engine::MovieExportReport& r) { report = r; };
    options.encoding = std::move(encoding);
    const auto heartbeat = Heartbeat::make();
    const LongEdge edge = lowercaseExtension(target) == "mp4" ? LongEdge(1920) : std::nullopt;
    Engine::exportStillOrMovie(item, Url::fromFilePath(target), cubes(), edge, *heartbeat, {}, CancellationToken::none(),
                               [&](const Frame& f, const MediaAsset& clip, const StagedFile& file,
                                   const Engine::CubeLibrary& library, LongEdge longEdge, Heartbeat& beat,
                                   const std::function<void(double)>& progress, const CancellationToken& cancel) {
                                   Engine::writeMovie(f, clip, file, library, longEdge, beat, progress, cancel, options);
                               });
    return report;
}

// A picture's planes, row after row without padding (the layout of a raw yuv420p file).
std::vector<std::uint8_t> planeBytes(const VideoPicture& picture) {
    const int sample = picture.bitDepth() > 8 ? 2 : 1;
    std::vector<std::uint8_t> bytes;
    for (int p = 0; p < 3; ++p) {
        const int w = (p ? (picture.width() + 1) / 2 : picture.width()) * sample;
        const int h = p ? (picture.height() + 1) / 2 : picture.height();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = picture.plane(p) + std::ptrdiff_t(y) * picture.bytesPerRow(p);
            bytes.insert(bytes.end(), row, row + w);
        }
    }
    return bytes;
}

void writeRawFrames(const std::vector<std::vector<std::uint8_t>>& frames, const std::string& raw) {
    std::ofstream out(raw, std::ios::binary);
    for (const auto& frame : frames) out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
}

// The settings the export used for this output, as our writer takes them.
VideoEncoding exportEncoding(int width, int height, bool h264) {
    const Engine::VideoSettings s = Engine::videoSettings(h264, ColorTransfer::bt709, width, height, 25);
    VideoEncoding e;
    e.codec = h264 ? VideoCodec::h264 : VideoCodec::hevc;
    e.width = width;
    e.height = height;
    e.frameRate = 25;
    e.timescale = 10000;
    e.bitRate = s.bitRate;
    e.preset = h264 ? Engine::kH264Preset : Engine::kHEVCPreset;
    e.keyFrameInterval = h264 ? 50 : 0;
    return e;
}

// Our writer's encoder alone over frames held in memory (plane bytes as in the raw file).
double encodeAlone(const std::vector<std::vector<std::uint8_t>>& frames, const VideoEncoding& encoding,
                   const std::string& target) {
    std::filesystem::remove(target);
    const int fd = ::open(target.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const auto start = std::chrono::steady_clock::now();
    {
        MovieWriter writer(fd, target, MovieLayout{});
        const int video = *writer.addVideo(encoding);
        writer.start();
        std::int64_t pts = 0;
        const auto append = [&](std::vector<MediaPacket> packets) {
            for (MediaPacket& p : packets) writer.tryAppend(video, p);
        };
        for (const std::vector<std::uint8_t>& frame : frames) {
            VideoPicture picture = writer.makePicture();
            const std::uint8_t* from = frame.data();
            for (int p = 0; p < 3; ++p) {
                const int w = (p ? (encoding.width + 1) / 2 : encoding.width) * 2;
                const int h = p ? (encoding.height + 1) / 2 : encoding.height;
                for (int y = 0; y < h; ++y, from += w) std::memcpy(picture.plane(p) + y * picture.bytesPerRow(p), from, std::size_t(w));
            }
            append(writer.encodeVideo(std::move(picture), pts, 400));
            pts += 400;
        }
        append(writer.finishVideo());
        writer.finishInput(video);
        writer.finish();
    }
    const double seconds = since(start);
    ::close(fd);
    return seconds;
}

std::vector<std::string> ffmpegArguments(const std::string& raw, int width, int height, const VideoEncoding& e,
                                         const std::string& target) {
    const bool h264 = e.codec == VideoCodec::h264;
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-n", "-f", "rawvideo", "-pix_fmt", h264 ? "yuv420p" : "yuv420p10le", "-s",
                                     std::to_string(width) + "x" + std::to_string(height), "-r", "25", "-i", raw,
                                     "-c:v", h264 ? "libx264" : "libx265", "-preset", e.preset, "-b:v",
                                     std::to_string(e.bitRate), "-pix_fmt", h264 ? "yuv420p" : "yuv420p10le",
                                     "-profile:v", h264 ? "high" : "main10"};
    if (h264) {
        args.insert(args.end(), {"-g", std::to_string(e.keyFrameInterval), "-movflags", "+faststart"});
    } else {
        args.insert(args.end(), {"-tag:v", "hvc1", "-x265-params", "log-level=none"});
    }
    args.push_back(target);
    return args;
}

// libx265's pool workers lower themselves by this much.
constexpr int kEncoderWorkerNiceness = 10;

void movieExport(benchmark::State& state, bool mp4) {
    const int width = int(state.range(0)), height = int(state.range(1)), frames = int(state.range(2));
    const std::string source = sourceClip(width, height, frames);
    const std::string target = folder().file(mp4 ? "export.mp4" : "export.mov");
    const std::string alone = folder().file("alone.mov"), peer = folder().file(mp4 ? "peer.mp4" : "peer.mov");
    const std::string raw = folder().file("frames.yuv");

    // One export first: the pictures it gave its encoder are what both peers encode.
    std::vector<std::vector<std::uint8_t>> held;
    Engine::MovieExportReport report =
        exportOnce(source, target, [&](const VideoPicture& picture) { held.push_back(planeBytes(picture)); });
    writeRawFrames(held, raw);
    if (mp4) held.clear();
    const VideoEncoding encoding = exportEncoding(report.width, report.height, mp4);

    bench::Tally ours, encoderAlone, ffmpeg;
    double encoderWait = 0, encoderAloneWait = 0;  // libx265's workers, in run queues
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = bench::processCpuSeconds();
        bench::QueueWait waits(kEncoderWorkerNiceness);
        report = exportOnce(source, target);
        ours.add(since(start), bench::processCpuSeconds() - cpu);
        encoderWait += waits.seconds();
        if (!mp4) {
            const double cpuAlone = bench::processCpuSeconds();
            bench::QueueWait aloneWaits(kEncoderWorkerNiceness);
            const double wall = encodeAlone(held, encoding, alone);
            encoderAlone.add(wall, bench::processCpuSeconds() - cpuAlone);
            encoderAloneWait += aloneWaits.seconds();
        }
        std::filesystem::remove(peer);
        const auto run = bench::runPeer(ffmpegArguments(raw, report.width, report.height, encoding, peer));
        if (!run || !run->succeeded) {
            state.SkipWithError("ffmpeg did not run (Debian: ffmpeg)");
            break;
        }
        ffmpeg.add(*run);
    }
    bench::reportTally(state, "export", ours);
    bench::reportTally(state, "ffmpeg", ffmpeg);
    state.counters["ratio_ffmpeg"] = ours.wallSeconds / ffmpeg.wallSeconds;
    if (!mp4) {
        bench::reportTally(state, "x265_alone", encoderAlone);
        state.counters["ratio_x265_alone"] = ours.wallSeconds / encoderAlone.wallSeconds;
        state.counters["x265_wait_s"] = encoderWait / double(state.iterations());
        state.counters["x265_alone_wait_s"] = encoderAloneWait / double(state.iterations());
    }
    state.counters["frames"] = double(report.frames);
    state.counters["export_fps"] = double(report.frames) * double(state.iterations()) / ours.wallSeconds;
    state.SetLabel(report.video);
    std::filesystem::remove(raw);
}

void movExport(benchmark::State& state) { movieExport(state, false); }
void mp4Export(benchmark::State& state) { movieExport(state, true); }

}  // namespace

BENCHMARK(movExport)->Args({1920, 1080, 48})->Args({3840, 2160, 120})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(mp4Export)->Args({1920, 1080, 48})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
