// Applying a 65-point colour cube to a 3840×2160 float frame, beside FFmpeg's lut3d
// filter on the same frame and lattice, measured in one run. Rates are pixels per
// CPU-second of the benchmark thread (both sides run on that one thread).
//
// FFmpeg's libavfilter is opened at run time only for this comparison; the program
// itself never uses it. Without it the FFmpeg rows report an error and are skipped.
#include "engine/Cube.h"
#include "engine/CubeLookup.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kelmo {
namespace {

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr std::size_t kPixels = std::size_t(kWidth) * kHeight;
constexpr std::size_t kChunk = 512;  // the pixel engine's row run

// A photograph-like frame: smooth gradients and soft shapes with a little grain,
// mostly inside 0..1 with a few values beyond.
struct Frame {
    std::vector<float> r, g, b;
    Frame() : r(kPixels), g(kPixels), b(kPixels) {
        std::mt19937 random(42);
        std::normal_distribution<float> grain(0.0f, 0.015f);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = std::size_t(y) * kWidth + x;
                const float u = float(x) / kWidth, v = float(y) / kHeight;
                const float shape = 0.5f + 0.45f * std::sin(6.0f * u + 2.0f * std::cos(5.0f * v));
                r[i] = 0.8f * u * shape + 0.1f + grain(random);
                g[i] = 0.7f * v + 0.2f * shape + grain(random);
                b[i] = 1.05f - 0.9f * u * v + grain(random);
            }
    }
};

const Frame& frame() {
    static const Frame f;
    return f;
}

const Cube& winter() {
    static const Cube cube = Cube::loadWinter(Url::fromFilePath(KELMO_RESOURCES "/Winter.rgba"));
    return cube;
}

// Our lookup over the frame in row runs, as the renderer drives it: each run is
// loaded into planes, looked up in place and stored to the output frame.
void cubeLookupKernel(benchmark::State& state) {
    const Frame& in = frame();
    const Cube& cube = winter();
    std::vector<float> outR(kPixels), outG(kPixels), outB(kPixels);
    alignas(64) float pr[kChunk], pg[kChunk], pb[kChunk];
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPixels; i += kChunk) {
            const std::size_t n = std::min(kChunk, kPixels - i);
            std::memcpy(pr, &in.r[i], n * sizeof(float));
            std::memcpy(pg, &in.g[i], n * sizeof(float));
            std::memcpy(pb, &in.b[i], n * sizeof(float));
            cubeLookup(cube.data->data(), cube.dimension, pr, pg, pb, n);
            std::memcpy(&outR[i], pr, n * sizeof(float));
            std::memcpy(&outG[i], pg, n * sizeof(float));
            std::memcpy(&outB[i], pb, n * sizeof(float));
        }
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
}

void cubeLookupKernelBaseline(benchmark::State& state) {
    const Frame& in = frame();
    const Cube& cube = winter();
    std::vector<float> r(in.r), g(in.g), b(in.b);
    for (auto _ : state) {
        state.PauseTiming();
        r = in.r, g = in.g, b = in.b;
        state.ResumeTiming();
        detail::cubeLookupBaseline(cube.data->data(), cube.dimension, r.data(), g.data(), b.data(), kPixels);
        benchmark::DoNotOptimize(r.data());
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
}

// ---- FFmpeg's lut3d through libavfilter, opened at run time -----------------------

struct AVFilterLibrary {
    void* handle = nullptr;
    decltype(&avfilter_get_by_name) getByName = nullptr;
    decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
    decltype(&avfilter_graph_create_filter) createFilter = nullptr;
    decltype(&avfilter_link) link = nullptr;
    decltype(&avfilter_graph_config) config = nullptr;
    decltype(&avfilter_graph_free) graphFree = nullptr;
    decltype(&av_buffersrc_add_frame_flags) addFrame = nullptr;
    decltype(&av_buffersink_get_frame) getFrame = nullptr;

    static const AVFilterLibrary* open() {
        static const AVFilterLibrary library = [] {
            AVFilterLibrary l;
            l.handle = dlopen("libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
            if (!l.handle) return l;
            auto find = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(l.handle, name)); };
            find(l.getByName, "avfilter_get_by_name");
            find(l.graphAlloc, "avfilter_graph_alloc");
            find(l.createFilter, "avfilter_graph_create_filter");
            find(l.link, "avfilter_link");
            find(l.config, "avfilter_graph_config");
            find(l.graphFree, "avfilter_graph_free");
            find(l.addFrame, "av_buffersrc_add_frame_flags");
            find(l.getFrame, "av_buffersink_get_frame");
            return l;
        }();
        const bool complete = library.getByName && library.graphAlloc && library.createFilter && library.link &&
                              library.config && library.graphFree && library.addFrame && library.getFrame;
        return complete ? &library : nullptr;
    }
};

// The lattice as .cube text in a temporary file, for FFmpeg to read.
std::string writeCubeFile(const Cube& cube) {
    char path[] = "/tmp/kelmo-bench-XXXXXX.cube";  // lut3d picks its reader by extension
    const int fd = mkstemps(path, 5);
    if (fd < 0) return {};
    std::FILE* file = fdopen(fd, "w");
    std::fprintf(file, "LUT_3D_SIZE %d\n", cube.dimension);
    const CubeLattice& l = *cube.data;
    for (std::size_t e = 0; e < Cube::entryCount(cube.dimension); ++e)
        std::fprintf(file, "%.9g %.9g %.9g\n", l[e * 4], l[e * 4 + 1], l[e * 4 + 2]);
    std::fclose(file);
    return path;
}

void ffmpegLut3d(benchmark::State& state, const char* interpolation) {
    const AVFilterLibrary* av = AVFilterLibrary::open();
    if (!av) {
        state.SkipWithError("libavfilter is not available");
        return;
    }
    const std::string cubePath = writeCubeFile(winter());
    AVFilterGraph* graph = av->graphAlloc();
    graph->nb_threads = 1;  // one thread, like our side
    AVFilterContext *source = nullptr, *lut = nullptr, *sink = nullptr;
    const std::string sourceArgs = "video_size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                   ":pix_fmt=" + std::to_string(AV_PIX_FMT_GBRPF32LE) +
                                   ":time_base=1/25:pixel_aspect=1/1";
    const std::string lutArgs = "file=" + cubePath + ":interp=" + interpolation;
    bool ok = av->createFilter(&source, av->getByName("buffer"), "in", sourceArgs.c_str(), nullptr, graph) >= 0 &&
              av->createFilter(&lut, av->getByName("lut3d"), "lut", lutArgs.c_str(), nullptr, graph) >= 0 &&
              av->createFilter(&sink, av->getByName("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
              av->link(source, 0, lut, 0) >= 0 && av->link(lut, 0, sink, 0) >= 0 && av->config(graph, nullptr) >= 0;

    AVFrame* input = av_frame_alloc();
    AVFrame* output = av_frame_alloc();
    input->format = AV_PIX_FMT_GBRPF32LE;
    input->width = kWidth;
    input->height = kHeight;
    ok = ok && av_frame_get_buffer(input, 64) >= 0;
    if (ok) {
        // Planes of GBRP are green, blue, red.
        const Frame& f = frame();
        const float* planes[3] = {f.g.data(), f.b.data(), f.r.data()};
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < kHeight; ++y)
                std::memcpy(input->data[p] + std::ptrdiff_t(y) * input->linesize[p], planes[p] + std::size_t(y) * kWidth,
                            kWidth * sizeof(float));
    }
    std::int64_t pts = 0;
    for (auto _ : state) {
        if (!ok) break;
        input->pts = pts++;
        // The filter keeps our frame untouched and writes a new one, as our side does.
        ok = av->addFrame(source, input, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 && av->getFrame(sink, output) >= 0;
        av_frame_unref(output);
    }
    if (!ok) state.SkipWithError("lut3d failed");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
    av_frame_free(&input);
    av_frame_free(&output);
    av->graphFree(&graph);
    std::remove(cubePath.c_str());
}

BENCHMARK(cubeLookupKernel)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(cubeLookupKernelBaseline)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(ffmpegLut3d, tetrahedral, "tetrahedral")->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(ffmpegLut3d, trilinear, "trilinear")->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace kelmo
