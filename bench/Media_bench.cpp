// Clip reading: 100 frames of a 3840 × 2160 10-bit HEVC clip (made here with libx265,
// yuv420p10le) decoded, and decoded and converted into working-space float RGBA;
// the conversion of one frame alone; and, for comparison, swscale's conversion of
// the same frame to planar float RGB (which neither decodes the transfer nor keeps
// values outside 0..1).
//
// The clip is kept at /tmp/kelmo-media-bench/hevc10-4k.mov between runs, so the
// decoder alone can be timed beside it with `ffmpeg -i <clip> -f null -`.
#include "platform/dispatch/ThreadPool.h"
#include "platform/media/FrameConversion.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaAsset.h"

#include "../tests/support/SyntheticClip.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace kelmo;

constexpr int kFrames = 100;

const std::string& clipPath() {
    static const std::string path = [] {
        const std::string folder = "/tmp/kelmo-media-bench";
        const std::string file = folder + "/hevc10-4k.mov";
        std::filesystem::create_directories(folder);
        if (!std::filesystem::exists(file)) {
            test::ClipOptions o;
            o.codec = test::ClipCodec::hevc10;
            o.pattern = test::ClipPattern::texture;
            o.pixels = FramePixelFormat::yuv420p10;
            o.width = 3840;
            o.height = 2160;
            o.frames = kFrames;
            o.rateNum = 25;
            o.gop = 25;
            o.colors = {ColorPrimaries::bt709, ColorTransfer::bt709, ColorMatrix::bt709, ColorRange::limited};
            const std::string partial = file + ".partial";
            test::writeSyntheticClip(partial, o);
            std::filesystem::rename(partial, file);
        }
        return file;
    }();
    return path;
}

const MediaAsset& asset() {
    static const MediaAsset opened = MediaAsset::open(Url::fromFilePath(clipPath()));
    return opened;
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

void BM_DecodeOnly(benchmark::State& state) {
    asset();  // made (and encoded, on the first run) outside the timing
    int frames = 0;
    for (auto _ : state) {
        frames = readFrames([](const DecodedFrame& frame) { benchmark::DoNotOptimize(frame.width()); });
    }
    state.counters["frames"] = frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DecodeAndConvert(benchmark::State& state) {
    asset();
    FloatRGBABuffer picture;
    int frames = 0;
    for (auto _ : state) {
        frames = readFrames([&](const DecodedFrame& frame) {
            convertFrame(frame, picture);
            benchmark::DoNotOptimize(picture.data());
        });
    }
    state.counters["frames"] = frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeAndConvert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

const DecodedFrame& oneFrame() {
    static const DecodedFrame frame = [] {
        FrameReader reader(asset(), *asset().firstVideoTrack());
        return reader.frameAt(MediaTime::fromSeconds(2.0));
    }();
    return frame;
}

void BM_ConvertFrame(benchmark::State& state) {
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
