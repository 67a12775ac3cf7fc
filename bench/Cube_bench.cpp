// Applying a 65-point colour cube to a 3840×2160 float frame, beside FFmpeg's lut3d
// filter on the same frame and lattice, measured in one run. Rates are pixels per
// CPU-second of the whole process, so work on pool threads counts too; the
// renderer runs on a pool of its own with one worker, FFmpeg on one slice thread.
//
// - cubeLookupKernel: the lookup loop alone, over the frame's planes in row runs.
// - cubeLookupImage: the lookup as a step of the pixel engine on an RGBA float
//   frame, rendered to an RGBA float frame (the like of lut3d on a float frame).
// - cubeLookFilter: the whole look filter, with the sRGB encoding before and the
//   decoding after the lookup fused into the same pass.
// - ffmpegLut3d: lut3d on the same frame as three float planes.
// - sideBySide: cubeLookupImage, lut3d tetrahedral and lut3d trilinear alternating
//   frame by frame on one processor, with the ratio of our rate to each (ours
//   interpolates trilinearly, so trilinear is the like-for-like peer; tetrahedral is
//   the one the target of at least 2 is set against).
// - developFullGrade: a whole camera-clip grade on the frame, developed and rendered
//   frame after frame as a clip's playback does it: with its conversion and
//   per-pixel steps folded into one lattice (/0), and step by step (/1). The folded
//   lattice is baked once per grade and found in the fold cache by every frame after
//   the first, so /0 times the frames after the bake, and reports the bake that came
//   before them beside (bake_cpu_ms, bake_wall_ms); /0 is to cost no more CPU time
//   than ffmpegLut3d/tetrahedral. developFoldBake: building that grade's recipe when
//   its lattice must be baked first, as in a slider drag.
// - developSideBySide: developFullGrade/0 (/0) or /1 (/1) and lut3d tetrahedral
//   alternating frame by frame on one processor, as sideBySide does, with the ratio of
//   our CPU time to the peer's (at most 1 for /0, 1.5 for /1): the rows above, seen by
//   the same machine without the cost of spreading a frame over every processor.
//
// FFmpeg's libavfilter is opened at run time only for this comparison; the program
// itself never uses it. Without it the FFmpeg rows report an error and are skipped.
#include "engine/cameras/CameraConversion.h"
#include "engine/cubes/Cube.h"
#include "support/GradeFixtures.h"
#include "support/Pictures.h"
#include "engine/develop/Develop.h"
#include "engine/develop/DevelopFold.h"
#include "engine/cubes/CubeLookup.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/pixel/Bitmap.h"
#include "platform/pixel/Image.h"
#include "platform/pixel/RenderContext.h"

#include "AVFilterLibrary.h"
#include "BenchContext.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sched.h>
#include <unistd.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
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
// loaded into planes, looked up in place and stored to the output frame. The copies
// from and to the frame's planes in memory cost about as much as the lookup, so the
// lookup calls alone are also timed (lookup_ms, per frame).
void cubeLookupKernel(benchmark::State& state) {
    const Frame& in = frame();
    const Cube& cube = winter();
    std::vector<float> outR(kPixels), outG(kPixels), outB(kPixels);
    alignas(64) float pr[kChunk], pg[kChunk], pb[kChunk];
    std::chrono::steady_clock::duration lookup{};
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPixels; i += kChunk) {
            const std::size_t n = std::min(kChunk, kPixels - i);
            std::memcpy(pr, &in.r[i], n * sizeof(float));
            std::memcpy(pg, &in.g[i], n * sizeof(float));
            std::memcpy(pb, &in.b[i], n * sizeof(float));
            const auto start = std::chrono::steady_clock::now();
            cubeLookup(cube.data->data(), cube.dimension, pr, pg, pb, n);
            lookup += std::chrono::steady_clock::now() - start;
            std::memcpy(&outR[i], pr, n * sizeof(float));
            std::memcpy(&outG[i], pg, n * sizeof(float));
            std::memcpy(&outB[i], pb, n * sizeof(float));
        }
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
    state.counters["lookup_ms"] =
        1e3 * std::chrono::duration<double>(lookup).count() / double(std::max<benchmark::IterationCount>(1, state.iterations()));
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

// The frame as interleaved working-space RGBA floats.
const pixel::Bitmap& frameBitmap() {
    static const pixel::Bitmap bitmap = test::bitmapOf(kWidth, kHeight, pixel::PixelFormat::RGBAf, [](int x, int y) {
        const Frame& f = frame();
        const std::size_t i = std::size_t(y) * kWidth + x;
        return test::Rgba{f.r[i], f.g[i], f.b[i], 1};
    });
    return bitmap;
}

// The frame as interleaved RGB floats without alpha (opaque, 12 bytes a pixel like
// FFmpeg's three float planes).
const pixel::Bitmap& frameBitmapRGB() {
    static const pixel::Bitmap bitmap = [] {
        pixel::Bitmap b(kWidth, kHeight, pixel::PixelFormat::RGBf);
        const Frame& f = frame();
        for (int y = 0; y < kHeight; ++y) {
            float* row = b.row<float>(y);
            for (int x = 0; x < kWidth; ++x) {
                const std::size_t i = std::size_t(y) * kWidth + x;
                row[x * 3] = f.r[i], row[x * 3 + 1] = f.g[i], row[x * 3 + 2] = f.b[i];
            }
        }
        return b;
    }();
    return bitmap;
}

// Renders the picture `frameImage` gives, once per iteration, on a pool of one worker
// that the calling thread works beside (two threads; the rows are timed in CPU time).
void renderFrames(benchmark::State& state, const std::function<pixel::Image()>& frameImage) {
    static ThreadPool pool(1);
    pixel::RenderContext context(pool);
    pixel::Bitmap out(kWidth, kHeight, pixel::PixelFormat::RGBAf);
    for (auto _ : state) {
        context.render(frameImage(), {0, 0, double(kWidth), double(kHeight)}, out.data(), out.rowBytes(),
                       pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
}

void renderFrame(benchmark::State& state, const pixel::Image& image) {
    renderFrames(state, [&] { return image; });
}

void cubeLookupImage(benchmark::State& state) {
    const Cube& cube = winter();
    const pixel::Image source = pixel::Image::fromBitmap(frameBitmap(), std::nullopt);
    renderFrame(state, source.applying(std::make_shared<CubeLookupOp>(cube.data, cube.dimension)));
}

void cubeLookFilter(benchmark::State& state) {
    renderFrame(state, winter().filter(pixel::Image::fromBitmap(frameBitmap(), std::nullopt)));
}

// A full grade on the 4K frame, rendered as the rows above and timed in CPU time like
// the lut3d rows below: a built-in camera conversion, exposure, warmth and tint,
// highlights and shadows, contrast, saturation, and a 65-point cube look at strength
// 0.7. Every frame is developed anew, as playback develops each frame of a clip. With
// the argument 0 the conversion and every step after it fold into one lattice of 129
// points, baked by the first develop (before the timing, from an empty fold cache)
// and found in the cache by every timed frame; the argument 1 develops the same grade
// step by step.
Grade fullGrade() { return test::fullClipGrade(); }

Engine::CubeLibrary fullGradeCubes() {
    Engine::CubeLibrary cubes = {{"Winter", winter()}};
    const std::string conversion = *fullGrade().camera;
    cubes.emplace(conversion, builtInCameraCubes().at(conversion));
    return cubes;
}

void developFullGrade(benchmark::State& state) {
    const bool folded = state.range(0) == 0;
    const Engine::Folding folding = folded ? Engine::Folding::automatic : Engine::Folding::never;
    const pixel::Image source = pixel::Image::fromBitmap(frameBitmap(), std::nullopt);
    const Grade grade = fullGrade();
    const Engine::CubeLibrary cubes = fullGradeCubes();
    Engine::FoldCache& foldCache = Engine::FoldCache::shared();
    if (folded) {
        // The first frame of the grade: its develop bakes the lattice on the shared pool.
        foldCache.clear();
        const std::size_t before = foldCache.stores();
        const double cpu0 = bench::processCpuSeconds();
        const auto wall0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Engine::develop(source, grade, cubes, {}, std::nullopt, 0, folding));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["bake_cpu_ms"] = 1e3 * (bench::processCpuSeconds() - cpu0);
        state.counters["bake_wall_ms"] = 1e3 * wall;
        if (foldCache.stores() != before + 1) {
            state.SkipWithError("the grade did not fold");
            return;
        }
    }
    const std::size_t bakes = foldCache.stores();
    renderFrames(state, [&] { return Engine::develop(source, grade, cubes, {}, std::nullopt, 0, folding); });
    // Every timed frame is to find its lattice in the cache, as playback's do.
    if (foldCache.stores() != bakes) state.SkipWithError("a timed frame baked its lattice again");
}

// What the first frame of a grade costs on top: building the recipe with a bake of
// the folded lattice, on the shared pool (the grade changes every iteration, as in a
// slider drag, so nothing comes from the cache; the conversion's own lattice does).
// The argument 0 develops the 4K frame (129 points), 1 an 1800 × 1200 part of it, the
// size of the studio's preview (65 points).
void developFoldBake(benchmark::State& state) {
    const Engine::CubeLibrary cubes = fullGradeCubes();
    pixel::Image source = pixel::Image::fromBitmap(frameBitmap(), std::nullopt);
    if (state.range(0) == 1) source = source.cropped({0, 0, 1800, 1200});
    Grade grade = fullGrade();
    for (auto _ : state) {
        grade.warmth += 0.01;
        benchmark::DoNotOptimize(Engine::develop(source, grade, cubes, {}, std::nullopt, 0, Engine::Folding::always));
    }
}

// ---- FFmpeg's lut3d through libavfilter, opened at run time -----------------------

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

// One lut3d filter graph on the frame, single-threaded, run frame by frame.
class FFmpegLut3d {
public:
    explicit FFmpegLut3d(const char* interpolation) : av_(bench::AVFilterLibrary::open()) {
        if (!av_) return;
        cubePath_ = writeCubeFile(winter());
        graph_ = av_->graphAlloc();
        graph_->nb_threads = 1;  // one thread, like our side
        AVFilterContext* lut = nullptr;
        const std::string sourceArgs = "video_size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
                                       ":pix_fmt=" + std::to_string(AV_PIX_FMT_GBRPF32LE) +
                                       ":time_base=1/25:pixel_aspect=1/1";
        const std::string lutArgs = "file=" + cubePath_ + ":interp=" + interpolation;
        ok_ = av_->createFilter(&source_, av_->getByName("buffer"), "in", sourceArgs.c_str(), nullptr, graph_) >= 0 &&
              av_->createFilter(&lut, av_->getByName("lut3d"), "lut", lutArgs.c_str(), nullptr, graph_) >= 0 &&
              av_->createFilter(&sink_, av_->getByName("buffersink"), "out", nullptr, nullptr, graph_) >= 0 &&
              av_->link(source_, 0, lut, 0) >= 0 && av_->link(lut, 0, sink_, 0) >= 0 &&
              av_->config(graph_, nullptr) >= 0;
        input_ = av_frame_alloc();
        output_ = av_frame_alloc();
        input_->format = AV_PIX_FMT_GBRPF32LE;
        input_->width = kWidth;
        input_->height = kHeight;
        ok_ = ok_ && av_frame_get_buffer(input_, 64) >= 0;
        if (!ok_) return;
        // Planes of GBRP are green, blue, red.
        const Frame& f = frame();
        const float* planes[3] = {f.g.data(), f.b.data(), f.r.data()};
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < kHeight; ++y)
                std::memcpy(input_->data[p] + std::ptrdiff_t(y) * input_->linesize[p],
                            planes[p] + std::size_t(y) * kWidth, kWidth * sizeof(float));
    }
    ~FFmpegLut3d() {
        if (!av_) return;
        av_frame_free(&input_);
        av_frame_free(&output_);
        av_->graphFree(&graph_);
        std::remove(cubePath_.c_str());
    }
    FFmpegLut3d(const FFmpegLut3d&) = delete;
    FFmpegLut3d& operator=(const FFmpegLut3d&) = delete;

    const char* problem() const { return !av_ ? "libavfilter is not available" : ok_ ? nullptr : "lut3d failed"; }

    // One frame through the filter. It keeps our frame untouched and writes a new
    // one, as our side does.
    bool run() {
        input_->pts = pts_++;
        ok_ = ok_ && av_->addFrame(source_, input_, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 &&
              av_->getFrame(sink_, output_) >= 0;
        av_frame_unref(output_);
        return ok_;
    }

private:
    const bench::AVFilterLibrary* av_;
    std::string cubePath_;
    AVFilterGraph* graph_ = nullptr;
    AVFilterContext* source_ = nullptr;
    AVFilterContext* sink_ = nullptr;
    AVFrame* input_ = nullptr;
    AVFrame* output_ = nullptr;
    std::int64_t pts_ = 0;
    bool ok_ = false;
};

void ffmpegLut3d(benchmark::State& state, const char* interpolation) {
    FFmpegLut3d lut(interpolation);
    if (const char* problem = lut.problem()) {
        state.SkipWithError(problem);
        return;
    }
    for (auto _ : state)
        if (!lut.run()) break;
    if (const char* problem = lut.problem()) state.SkipWithError(problem);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(kPixels));
}

// Our cube on the frame through the pixel engine and FFmpeg's lut3d, tetrahedral and
// trilinear, alternating frame by frame so that all three see the same machine; the
// counters are megapixels per CPU-second of each and the ratio of ours to each peer.
// The argument picks our source frame: 0 RGBA floats, 1 RGB floats (FFmpeg always
// reads three float planes).
void sideBySide(benchmark::State& state) {
    FFmpegLut3d tetrahedral("tetrahedral");
    FFmpegLut3d trilinear("trilinear");
    for (const FFmpegLut3d* lut : {&tetrahedral, &trilinear})
        if (const char* problem = lut->problem()) {
            state.SkipWithError(problem);
            return;
        }
    // Everything on one processor, so that neither side's CPU time includes a
    // hyperthread sibling slowing it down; the render pool's worker is made here and
    // inherits the mask.
    const bench::OneProcessor pinned;
    ThreadPool pool(1);
    const pixel::RenderContext context(pool);
    const Cube& cube = winter();
    const pixel::Bitmap& source = state.range(0) == 0 ? frameBitmap() : frameBitmapRGB();
    const pixel::Image image = pixel::Image::fromBitmap(source, std::nullopt)
                                   .applying(std::make_shared<CubeLookupOp>(cube.data, cube.dimension));
    pixel::Bitmap out(kWidth, kHeight, pixel::PixelFormat::RGBAf);
    double ours = 0, tetrahedralSeconds = 0, trilinearSeconds = 0;
    for (auto _ : state) {
        const double t0 = bench::processCpuSeconds();
        context.render(image, {0, 0, double(kWidth), double(kHeight)}, out.data(), out.rowBytes(),
                       pixel::PixelFormat::RGBAf, pixel::ColorSpace::extendedLinearSRGB());
        const double t1 = bench::processCpuSeconds();
        if (!tetrahedral.run()) break;
        const double t2 = bench::processCpuSeconds();
        if (!trilinear.run()) break;
        const double t3 = bench::processCpuSeconds();
        ours += t1 - t0;
        tetrahedralSeconds += t2 - t1;
        trilinearSeconds += t3 - t2;
    }
    for (const FFmpegLut3d* lut : {&tetrahedral, &trilinear})
        if (const char* problem = lut->problem()) {
            state.SkipWithError(problem);
            return;
        }
    const double megapixels = double(state.iterations()) * double(kPixels) / 1e6;
    state.counters["ours_MP_per_cpu_s"] = megapixels / ours;
    state.counters["tetrahedral_MP_per_cpu_s"] = megapixels / tetrahedralSeconds;
    state.counters["trilinear_MP_per_cpu_s"] = megapixels / trilinearSeconds;
    state.counters["ratio_tetrahedral"] = tetrahedralSeconds / ours;
    state.counters["ratio_trilinear"] = trilinearSeconds / ours;
}

// The full grade, folded (/0, as developFullGrade/0, its lattice baked before the
// timing) or step by step (/1), and lut3d tetrahedral with the grade's look cube, in
// turn on one processor; counters are the CPU milliseconds per frame of each and their
// ratio, ours over the peer's.
void developSideBySide(benchmark::State& state) {
    const bool folded = state.range(0) == 0;
    const Engine::Folding folding = folded ? Engine::Folding::automatic : Engine::Folding::never;
    FFmpegLut3d tetrahedral("tetrahedral");
    if (const char* problem = tetrahedral.problem()) {
        state.SkipWithError(problem);
        return;
    }
    const pixel::Image source = pixel::Image::fromBitmap(frameBitmap(), std::nullopt);
    const Grade grade = fullGrade();
    const Engine::CubeLibrary cubes = fullGradeCubes();
    Engine::DevelopReport report;
    Engine::develop(source, grade, cubes, {}, std::nullopt, 0, folding, &report);
    if (folded && !report.folded) {
        state.SkipWithError("the grade did not fold");
        return;
    }
    const std::size_t bakes = Engine::FoldCache::shared().stores();
    const bench::OneProcessor pinned;
    ThreadPool pool(1);
    const pixel::RenderContext context(pool);
    pixel::Bitmap out(kWidth, kHeight, pixel::PixelFormat::RGBAf);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const double t0 = bench::processCpuSeconds();
        context.render(Engine::develop(source, grade, cubes, {}, std::nullopt, 0, folding),
                       {0, 0, double(kWidth), double(kHeight)}, out.data(), out.rowBytes(), pixel::PixelFormat::RGBAf,
                       pixel::ColorSpace::extendedLinearSRGB());
        const double t1 = bench::processCpuSeconds();
        if (!tetrahedral.run()) break;
        ours += t1 - t0;
        peer += bench::processCpuSeconds() - t1;
    }
    if (const char* problem = tetrahedral.problem()) state.SkipWithError(problem);
    if (Engine::FoldCache::shared().stores() != bakes) state.SkipWithError("a timed frame baked its lattice again");
    const double frames = double(state.iterations());
    state.counters["ours_cpu_ms"] = 1e3 * ours / frames;
    state.counters["tetrahedral_cpu_ms"] = 1e3 * peer / frames;
    state.counters["ratio"] = ours / peer;
}

BENCHMARK(cubeLookupKernel)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();
BENCHMARK(cubeLookupKernelBaseline)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();
BENCHMARK(cubeLookupImage)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();
BENCHMARK(cubeLookFilter)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();
BENCHMARK(developFullGrade)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();
BENCHMARK(developFoldBake)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_CAPTURE(ffmpegLut3d, tetrahedral, "tetrahedral")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(ffmpegLut3d, trilinear, "trilinear")->Unit(benchmark::kMillisecond)->MinTime(2)->MeasureProcessCPUTime();
BENCHMARK(sideBySide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(4)->MeasureProcessCPUTime();
BENCHMARK(developSideBySide)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(4)->MeasureProcessCPUTime();

}  // namespace
}  // namespace kelmo
