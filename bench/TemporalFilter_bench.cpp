// Temporal noise reduction of a 3,840 x 2,160 frame against the two frames around it,
// beside FFmpeg's tmix filter mixing the same three frames, in one run.
//
// - temporal/<format>/<threads>: the filter rendered over the frame, the three frames
//   and the output in half floats (0, as clip frames arrive) or floats (1), on the
//   shared pool (0) or on a pool of one worker (1; the calling thread helps). Time is
//   wall-clock; CPU is the whole process's, so work on pool threads counts too, and
//   is the figure to set beside FFmpeg's.
// - temporalTiled: the same (half floats, shared pool) under a 3 x 3 median, so that
//   the filter runs inside the renderer's tiles rather than row by row.
// - ffmpegTmix: tmix=frames=3 on one slice thread over the frames as three float
//   planes, one frame in and one out per iteration (a plain mean of the three frames,
//   less work per pixel than ours, which weighs each neighbour by its difference).
#include "engine/develop/TemporalFilter.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/RenderContext.h"
#include "support/Pictures.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace kelmo;
using namespace kelmo::pixel;

constexpr int kWidth = 3840, kHeight = 2160;
constexpr std::int64_t kPixels = std::int64_t(kWidth) * kHeight;

// Three frames of a slow gradient with grain; in the third the right half moved (a
// large change the filter must leave alone). Straight RGB in 0..1, alpha 1.
struct Frames {
    std::array<std::vector<float>, 3> rgb;
    Frames() {
        for (unsigned f = 0; f < 3; ++f) {
            std::mt19937 random(7 + f);
            std::normal_distribution<float> grain(0, 0.01f);
            std::vector<float>& v = rgb[f];
            v.resize(3 * std::size_t(kPixels));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const float base = 0.1f + 0.4f * float(x) / kWidth + (f == 2 && x > kWidth / 2 ? 0.3f : 0.0f);
                    float* p = &v[3 * (std::size_t(y) * kWidth + x)];
                    for (int c = 0; c < 3; ++c) p[c] = base + 0.05f * float(c) + grain(random);
                }
        }
    }
};

const Frames& frames() {
    static const Frames f;
    return f;
}

Bitmap bitmapOf(const std::vector<float>& rgb, PixelFormat format) {
    return test::bitmapOf(kWidth, kHeight, format, [&](int x, int y) {
        const float* p = &rgb[3 * (std::size_t(y) * kWidth + x)];
        return test::Rgba{p[0], p[1], p[2], 1};
    });
}

void renderTemporal(benchmark::State& state, const RenderContext& context, PixelFormat format, bool tiled) {
    const Frames& f = frames();
    const Bitmap current = bitmapOf(f.rgb[0], format), before = bitmapOf(f.rgb[1], format),
                 after = bitmapOf(f.rgb[2], format);
    const Image frame = Image::fromBitmap(current, std::nullopt);
    const std::vector<Image> neighbours = {Image::fromBitmap(before, std::nullopt),
                                           Image::fromBitmap(after, std::nullopt)};
    Bitmap out(kWidth, kHeight, format);
    for (auto _ : state) {
        Image filtered = *TemporalStream::filter(frame, neighbours, 60);
        if (tiled) filtered = filtered.median().cropped(frame.extent());
        context.render(filtered, frame.extent(), out.data(), out.rowBytes(), format,
                       ColorSpace::extendedLinearSRGB());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void temporal(benchmark::State& state) {
    static ThreadPool one(1);
    static const RenderContext single(one);
    const PixelFormat format = state.range(0) == 0 ? PixelFormat::RGBAh : PixelFormat::RGBAf;
    renderTemporal(state, state.range(1) == 0 ? RenderContext::shared() : single, format, false);
}

void temporalTiled(benchmark::State& state) {
    renderTemporal(state, RenderContext::shared(), PixelFormat::RGBAh, true);
}

// tmix over the frames as float planes, on one thread, fed the three frames in turn.
class FFmpegTmix {
public:
    FFmpegTmix() : graph_(avfilter_graph_alloc()) {
        graph_->nb_threads = 1;
        const std::string description = "buffer=video_size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                        ":pix_fmt=gbrpf32le:time_base=1/25:pixel_aspect=1/1,tmix=frames=3,buffersink";
        AVFilterInOut *inputs = nullptr, *outputs = nullptr;
        ok_ = avfilter_graph_parse2(graph_, description.c_str(), &inputs, &outputs) >= 0 && !inputs && !outputs &&
              avfilter_graph_config(graph_, nullptr) >= 0;
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        for (unsigned i = 0; ok_ && i < graph_->nb_filters; ++i) {
            const std::string name = graph_->filters[i]->filter->name;
            if (name == "buffer") source_ = graph_->filters[i];
            if (name == "buffersink") sink_ = graph_->filters[i];
        }
        ok_ = ok_ && source_ && sink_;
        // Planes of GBRP are green, blue, red.
        for (std::size_t f = 0; ok_ && f < frames_.size(); ++f) {
            AVFrame*& frame = frames_[f];
            frame = av_frame_alloc();
            frame->format = AV_PIX_FMT_GBRPF32LE;
            frame->width = kWidth;
            frame->height = kHeight;
            ok_ = av_frame_get_buffer(frame, 64) >= 0;
            const std::vector<float>& rgb = frames().rgb[f];
            const int channel[3] = {1, 2, 0};
            for (int p = 0; ok_ && p < 3; ++p)
                for (int y = 0; y < kHeight; ++y) {
                    auto* row = reinterpret_cast<float*>(frame->data[p] + std::ptrdiff_t(y) * frame->linesize[p]);
                    for (int x = 0; x < kWidth; ++x) row[x] = rgb[3 * (std::size_t(y) * kWidth + x) + channel[p]];
                }
        }
        output_ = av_frame_alloc();
    }
    ~FFmpegTmix() {
        for (AVFrame*& frame : frames_) av_frame_free(&frame);
        av_frame_free(&output_);
        avfilter_graph_free(&graph_);
    }
    FFmpegTmix(const FFmpegTmix&) = delete;
    FFmpegTmix& operator=(const FFmpegTmix&) = delete;

    bool ok() const { return ok_; }

    // One frame in, the mix of the last three out (after the first two, which fill it).
    bool run() {
        AVFrame* frame = frames_[std::size_t(pts_ % 3)];
        frame->pts = pts_++;
        ok_ = ok_ && av_buffersrc_add_frame_flags(source_, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
        const int got = ok_ ? av_buffersink_get_frame(sink_, output_) : -1;
        ok_ = ok_ && (got >= 0 || got == AVERROR(EAGAIN));
        av_frame_unref(output_);
        return ok_;
    }

private:
    AVFilterGraph* graph_;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    std::array<AVFrame*, 3> frames_{};
    AVFrame* output_ = nullptr;
    std::int64_t pts_ = 0;
    bool ok_ = false;
};

void ffmpegTmix(benchmark::State& state) {
    FFmpegTmix tmix;
    for (int i = 0; i < 3; ++i) tmix.run();  // fill its window
    for (auto _ : state)
        if (!tmix.run()) break;
    if (!tmix.ok()) state.SkipWithError("tmix failed");
    state.SetItemsProcessed(state.iterations() * kPixels);
}

BENCHMARK(temporal)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"format", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(temporalTiled)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ffmpegTmix)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();

}  // namespace
