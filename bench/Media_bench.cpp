// Clip reading at a camera's bit rate: 100 frames (4 s at 25 frames a second) of a
// 3840 × 2160 HEVC Main 10 4:2:0 clip at about 100 Mbit/s, made at the start of the
// run by the ffmpeg program (libx265, one keyframe a second, B-frames, sub-pixel
// motion, SAO) from a moving picture with texture and grain: soft colour fields that
// drift, a fine fixed texture panning across the frame, and fresh grain on every
// frame, so the entropy decoder and the motion compensation do a camera clip's work.
//
// - BM_DecodeOnly, BM_DecodeAndConvert: our reader over the clip, and the same with
//   every frame converted into working-space float RGBA.
// - BM_LibavcodecDecode: the same demuxing and decoding written directly against
//   libavformat and libavcodec in this process, with the decoder options our reader
//   gives (libavcodec's own thread count for the cores, frame and slice threading).
// - BM_FFmpegNull: `ffmpeg -threads N -i <clip> -frames:v 100 -f null -` as its own
//   process, N being the thread count libavcodec picked in BM_LibavcodecDecode; its
//   start-up counts.
// Each reports frames a second of wall time (fps), the CPU time of every thread per
// frame (cpu_ms_per_frame; the CPU column of the program row is this process's own,
// not the program's) and the clip's bit rate (Mbit_s).
// - BM_SideBySide: BM_DecodeAndConvert, BM_DecodeOnly, BM_LibavcodecDecode and
//   BM_FFmpegNull pass by pass in turn, with the ratios of the peers' times to ours:
//   the figures to compare on a shared machine.
//
// - BM_ConvertFrame, BM_ConvertFrameTo1800: the conversion of one frame alone, at
//   full size and fitted to 1,800 pixels; BM_SwscaleToFloatRGB, for comparison,
//   swscale's conversion of the same frame to planar float RGB (which neither
//   decodes the transfer nor keeps values outside 0..1).
//
// The clip is kept in the temporary folder under a name made from the command that
// made it, so a later run with the same command reuses it.
#include "platform/dispatch/ThreadPool.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"

#include "BenchContext.h"
#include "PeerProcess.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace kelmo;

constexpr int kFrames = 100;
constexpr int kRate = 25;

// The moving picture: colour fields from lavfi's gradients, pulled towards the middle
// of the range so the texture and the grain stay unclipped, a fixed noise softened
// into a fine texture, the whole panned by about 3 × 1 pixels a frame, and new grain
// on every frame.
constexpr const char* kPicture =
    "gradients=s=3840x2160:r=25:n=5:speed=0.03:seed=7,format=yuv420p,eq=contrast=0.7:saturation=0.7,"
    "noise=alls=40:allf=u,gblur=sigma=0.8,scroll=h=0.0008:v=0.0005,noise=alls=5:allf=t+u,format=yuv420p10le";

std::vector<std::string> encodeCommand(const std::string& output) {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", kPicture,
            "-frames:v", std::to_string(kFrames), "-c:v", "libx265", "-preset", "ultrafast", "-b:v", "100M",
            "-x265-params", "log-level=error:keyint=25:subme=1:sao=1:vbv-maxrate=100000:vbv-bufsize=100000",
            "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-color_range", "tv",
            "-tag:v", "hvc1", "-f", "mov", output};
}

// The clip's path, or empty when the ffmpeg program could not make it.
const std::string& clipPath() {
    static const std::string path = bench::peerMadeFile("kelmo-media-bench", "camera-4k-hevc10", ".mov", encodeCommand);
    return path;
}

double clipMegabitsPerSecond() {
    return double(std::filesystem::file_size(clipPath())) * 8 / (double(kFrames) / kRate) / 1e6;
}

// Skips the benchmark when there is no clip.
bool haveClip(benchmark::State& state) {
    if (!clipPath().empty()) return true;
    state.SkipWithError("the ffmpeg program (with libx265) could not make the clip");
    return false;
}

const MediaAsset& asset() {
    static const MediaAsset opened = MediaAsset::open(Url::fromFilePath(clipPath()));
    return opened;
}

// The counters every decoding row reports; `cpuSeconds` is the CPU time over all
// iterations.
void reportClip(benchmark::State& state, int frames, double cpuSeconds) {
    const double decoded = double(frames) * double(state.iterations());
    state.counters["frames"] = frames;
    state.counters["fps"] = benchmark::Counter(decoded, benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = decoded > 0 ? 1e3 * cpuSeconds / decoded : 0;
    state.counters["Mbit_s"] = clipMegabitsPerSecond();
}

// Reads the clip's first kFrames frames from the start, handing each to `use`;
// returns how many it read.
template <typename Use>
int readFrames(Use use) {
    FrameReader reader(asset(), *asset().firstVideoTrack());
    reader.startReading();
    int frames = 0;
    while (auto frame = reader.nextFrame()) {
        use(*frame);
        if (++frames == kFrames) break;
    }
    return frames;
}

// Runs `pass` once per iteration, returning the frames it read, and reports them.
template <typename Pass>
void timeClipPasses(benchmark::State& state, Pass pass) {
    if (!haveClip(state)) return;
    asset();  // opened outside the timing
    int frames = 0;
    const double cpu0 = bench::processCpuSeconds();
    for (auto _ : state) frames = pass();
    reportClip(state, frames, bench::processCpuSeconds() - cpu0);
}

int decodePass() {
    return readFrames([](const DecodedFrame& frame) { benchmark::DoNotOptimize(frame.width()); });
}

int decodeAndConvertPass() {
    static FloatRGBABuffer picture;
    return readFrames([&](const DecodedFrame& frame) {
        convertFrame(frame, picture);
        benchmark::DoNotOptimize(picture.data());
    });
}

void BM_DecodeOnly(benchmark::State& state) { timeClipPasses(state, decodePass); }
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

void BM_DecodeAndConvert(benchmark::State& state) { timeClipPasses(state, decodeAndConvertPass); }
BENCHMARK(BM_DecodeAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

// ---- The peers: libavcodec in this process, and the ffmpeg program ----------------

// One pass of demuxing and decoding the clip's first kFrames frames with libavformat
// and libavcodec; `threads` receives the decoder's thread count.
int libavcodecPass(int* threads = nullptr) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clipPath().c_str(), nullptr, nullptr) < 0) return 0;
    int frames = 0;
    const AVCodec* decoder = nullptr;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                           : -1;
    AVCodecContext* codec = stream >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVDictionary* options = nullptr;
    // What our reader asks of its decoder: libavcodec's thread count, frame and slice threads.
    av_dict_set_int(&options, "threads", 0, 0);
    av_dict_set(&options, "thread_type", "frame+slice", 0);
    if (codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, &options) >= 0) {
        if (threads) *threads = codec->thread_count;
        auto receive = [&] {
            while (frames < kFrames && avcodec_receive_frame(codec, frame) >= 0) {
                benchmark::DoNotOptimize(frame->data[0]);
                av_frame_unref(frame);
                ++frames;
            }
        };
        while (frames < kFrames && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream) {
                // A decoder with frames waiting takes no packet until they are received.
                while (avcodec_send_packet(codec, packet) == AVERROR(EAGAIN) && frames < kFrames) receive();
                receive();
            }
            av_packet_unref(packet);
        }
        if (frames < kFrames && avcodec_send_packet(codec, nullptr) >= 0) receive();
    }
    av_dict_free(&options);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

// The decoder's thread count, found by opening the clip once.
int decoderThreads() {
    static const int threads = [] {
        int n = 0;
        libavcodecPass(&n);
        return n;
    }();
    return threads;
}

void BM_LibavcodecDecode(benchmark::State& state) {
    if (!haveClip(state)) return;
    state.counters["threads"] = decoderThreads();
    timeClipPasses(state, [] { return libavcodecPass(); });
}
BENCHMARK(BM_LibavcodecDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();

std::vector<std::string> ffmpegNullCommand() {
    return {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-threads", std::to_string(decoderThreads()),
            "-i", clipPath(), "-frames:v", std::to_string(kFrames), "-f", "null", "-"};
}

void BM_FFmpegNull(benchmark::State& state) {
    if (!haveClip(state)) return;
    const std::optional<double> cpu = bench::timePeerRuns(state, ffmpegNullCommand(), "the ffmpeg program failed");
    if (!cpu) return;
    state.counters["threads"] = decoderThreads();
    reportClip(state, kFrames, *cpu);
}
BENCHMARK(BM_FFmpegNull)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Wall and CPU seconds of passes over the clip, added up.
struct PassTimes {
    double wall = 0, cpu = 0;
    int frames = 0;

    template <typename Pass>
    void time(Pass pass) {
        const double cpu0 = bench::processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        frames += pass();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        cpu += bench::processCpuSeconds() - cpu0;
    }
    void add(const bench::PeerRun& run, int passFrames) {
        wall += run.wallSeconds;
        cpu += run.cpuSeconds;
        frames += passFrames;
    }
    void report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_fps"] = frames / wall;
        state.counters[name + "_cpu_ms_per_frame"] = 1e3 * cpu / frames;
    }
};

// Our decode-and-convert, our decoding alone, the libavcodec loop and the ffmpeg
// program pass by pass in turn, so that all see the same load on a shared machine:
// each one's frames a second and CPU time per frame, and the ratios of the peers'
// wall times to our decode-and-convert's and to our decoding's (above 1: ours is
// faster).
void BM_SideBySide(benchmark::State& state) {
    if (!haveClip(state)) return;
    asset();
    const std::vector<std::string> ffmpeg = ffmpegNullCommand();
    PassTimes ours, oursDecode, libavcodec, program;
    for (auto _ : state) {
        ours.time(decodeAndConvertPass);
        oursDecode.time(decodePass);
        libavcodec.time([] { return libavcodecPass(); });
        const std::optional<bench::PeerRun> run = bench::runPeer(ffmpeg);
        if (!run || !run->succeeded) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        program.add(*run, kFrames);
    }
    ours.report(state, "ours");
    oursDecode.report(state, "ours_decode");
    libavcodec.report(state, "libavcodec");
    program.report(state, "ffmpeg");
    state.counters["ratio_libavcodec"] = libavcodec.wall / ours.wall;
    state.counters["ratio_ffmpeg"] = program.wall / ours.wall;
    state.counters["ratio_decode_libavcodec"] = libavcodec.wall / oursDecode.wall;
    state.counters["ratio_decode_ffmpeg"] = program.wall / oursDecode.wall;
    state.counters["threads"] = decoderThreads();
    state.counters["Mbit_s"] = clipMegabitsPerSecond();
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// ---- Conversion of one frame ---------------------------------------------------------

const DecodedFrame& oneFrame() {
    static const DecodedFrame frame = [] {
        FrameReader reader(asset(), *asset().firstVideoTrack());
        return reader.frameAt(MediaTime::fromSeconds(2.0));
    }();
    return frame;
}

void BM_ConvertFrame(benchmark::State& state) {
    if (!haveClip(state)) return;
    const DecodedFrame& frame = oneFrame();
    FloatRGBABuffer picture;
    for (auto _ : state) {
        convertFrame(frame, picture);
        benchmark::DoNotOptimize(picture.data());
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(frame.width()) * frame.height() / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A poster-sized picture: the frame scaled to fit 1,800 pixels.
void BM_ConvertFrameTo1800(benchmark::State& state) {
    if (!haveClip(state)) return;
    const DecodedFrame& frame = oneFrame();
    ConversionOptions options;
    options.maxWidth = options.maxHeight = 1800;
    FloatRGBABuffer picture;
    for (auto _ : state) {
        convertFrame(frame, picture, options);
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_ConvertFrameTo1800)->Unit(benchmark::kMillisecond)->UseRealTime();

// swscale, threaded like our conversion, from the same frame to planar float RGB.
void BM_SwscaleToFloatRGB(benchmark::State& state) {
    if (!haveClip(state)) return;
    const DecodedFrame& frame = oneFrame();
    const int w = frame.width(), h = frame.height();
    SwsContext* context = sws_alloc_context();
    av_opt_set_int(context, "srcw", w, 0);
    av_opt_set_int(context, "srch", h, 0);
    av_opt_set_int(context, "src_format", AV_PIX_FMT_YUV420P10LE, 0);
    av_opt_set_int(context, "dstw", w, 0);
    av_opt_set_int(context, "dsth", h, 0);
    av_opt_set_int(context, "dst_format", AV_PIX_FMT_GBRPF32LE, 0);
    av_opt_set_int(context, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(context, "threads", ThreadPool::shared().size(), 0);
    if (sws_init_context(context, nullptr, nullptr) < 0) {
        state.SkipWithError("swscale refused the conversion");
        sws_freeContext(context);
        return;
    }
    AVFrame* source = av_frame_alloc();
    source->format = AV_PIX_FMT_YUV420P10LE;
    source->width = w;
    source->height = h;
    av_frame_get_buffer(source, 64);
    for (int p = 0; p < 3; ++p) {
        const FramePlane plane = frame.plane(p);
        for (int y = 0; y < plane.height; ++y)
            std::memcpy(source->data[p] + std::ptrdiff_t(y) * source->linesize[p], plane.data + std::ptrdiff_t(y) * plane.bytesPerRow,
                        std::size_t(plane.width) * 2);
    }
    AVFrame* target = av_frame_alloc();
    target->format = AV_PIX_FMT_GBRPF32LE;
    target->width = w;
    target->height = h;
    av_frame_get_buffer(target, 64);
    for (auto _ : state) {
        sws_scale_frame(context, target, source);
        benchmark::DoNotOptimize(target->data[0]);
    }
    av_frame_free(&source);
    av_frame_free(&target);
    sws_freeContext(context);
}
BENCHMARK(BM_SwscaleToFloatRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
