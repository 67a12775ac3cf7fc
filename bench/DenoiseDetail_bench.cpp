// The Denoise sheet's 100 % detail on a 24 MP JPEG (6,000 x 4,000, photo-like with
// noise): the first pair at reduction 85 (the full-size decode, the unfiltered and the
// denoised 944 x 692 patch) beside `djpeg` decoding the same file alone, run by run;
// and an amount change (only the denoised patch renders again) beside the patch's
// share of the spatial filter's full-frame time, the 3,840 x 2,160 frame of
// Noise_bench at the same reduction, measured in the same run.
#include "BenchContext.h"
#include "PeerProcess.h"

#include "engine/develop/NoiseReduction.h"
#include "inspector/NoiseReader.h"
#include "platform/pixel/RenderContext.h"

#include "../tests/support/PictureFiles.h"
#include "../tests/support/Pictures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

using namespace kelmo;

constexpr int kWidth = 6000, kHeight = 4000;
constexpr double kReduction = 85;
const DetailPatch kPatch{0.5, 0.5, 944, 692, kReduction, 50, 0};

class BenchFile {
public:
    BenchFile() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelmo-denoise-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        const std::string path = folder_ + "/noisy.jpg";
        test::writeBytes(path, test::jpegBytes(kWidth, kHeight, test::photoLikeRgb(kWidth, kHeight, 21, 24), 90));
        snapshot_.frame = Frame{Url::fromFilePath(path)};
    }
    ~BenchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const GradeSnapshot& snapshot() const { return snapshot_; }
    std::string path() const { return snapshot_.frame.url.path(); }

private:
    std::string folder_;
    GradeSnapshot snapshot_;
};

const BenchFile& benchFile() {
    static BenchFile file;
    return file;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A new reader per run, as each opened sheet has, beside djpeg to /dev/null.
void firstPairBesideDjpeg(benchmark::State& state) {
    const BenchFile& file = benchFile();
    bench::Tally ours, theirs;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = bench::processCpuSeconds();
        NoiseReader reader;
        benchmark::DoNotOptimize(reader.render(file.snapshot(), kPatch).denoised.data());
        ours.add(since(start), bench::processCpuSeconds() - cpu);
        const auto peer = bench::runPeer({"djpeg", "-outfile", "/dev/null", file.path()});
        if (!peer || !peer->succeeded) {
            state.SkipWithError("djpeg did not run (Debian: libjpeg-turbo-progs)");
            return;
        }
        theirs.add(*peer);
    }
    bench::reportTally(state, "ours", ours);
    bench::reportTally(state, "djpeg", theirs);
    state.counters["ratio"] = ours.wallSeconds / theirs.wallSeconds;
}

// The first pair with both amounts at 0: the full-size decode and the unfiltered patch
// alone, so that the first pair's cost splits into the load and the filter.
void firstPairWithoutFilter(benchmark::State& state) {
    const BenchFile& file = benchFile();
    const DetailPatch plain{0.5, 0.5, 944, 692, 0, 50, 0};
    for (auto _ : state) {
        NoiseReader reader;
        benchmark::DoNotOptimize(reader.render(file.snapshot(), plain).unfiltered.data());
    }
}

// The patch's share of a full 4K frame through the spatial filter at the same
// reduction, as Noise_bench renders it (half floats in and out).
double fullFrameShare(int iterations) {
    constexpr int w = 3840, h = 2160;
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.02f);
    const pixel::Bitmap frame = test::bitmapOf(w, h, pixel::PixelFormat::RGBAh, [&](int x, int) {
        const float base = 0.1f + 0.4f * float(x) / w;
        test::Rgba p;
        for (int c = 0; c < 3; ++c) p[c] = base + noise(random);
        p[3] = 1.0f;
        return p;
    });
    const pixel::Image input = pixel::Image::fromBitmap(frame, std::nullopt);
    pixel::Bitmap out(w, h, pixel::PixelFormat::RGBAh);
    double seconds = 0;
    for (int i = 0; i < iterations; ++i) {
        const auto start = std::chrono::steady_clock::now();
        pixel::RenderContext::shared().render(spatialDenoise(input, kReduction, 50), input.extent(), out.data(),
                                              out.rowBytes(), pixel::PixelFormat::RGBAh,
                                              pixel::ColorSpace::extendedLinearSRGB());
        seconds += since(start);
    }
    return seconds / iterations * (kPatch.width * kPatch.height) / (double(w) * h);
}

// With the source loaded and the unfiltered patch kept, moving the reduction between
// 84 and 85 renders only the denoised patch.
void amountChangeBesideFullFrameShare(benchmark::State& state) {
    const BenchFile& file = benchFile();
    NoiseReader reader;
    reader.render(file.snapshot(), kPatch);
    DetailPatch patch = kPatch;
    double ours = 0;
    for (auto _ : state) {
        patch.reduction = patch.reduction == 85 ? 84 : 85;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(reader.render(file.snapshot(), patch).denoised.data());
        ours += since(start);
    }
    const double share = fullFrameShare(5);
    state.counters["ours_ms"] = ours / double(state.iterations()) * 1000;
    state.counters["share_ms"] = share * 1000;
    state.counters["ratio"] = ours / double(state.iterations()) / share;
    state.counters["renders"] = double(reader.patchRenders());
    state.counters["loads"] = double(reader.loadCount());
}

// Moving the patch with both amounts at 0: one unfiltered patch per run, the cost of
// the road without the filter (the decoded source cut, converted to display sRGB).
void movedPatchWithoutFilter(benchmark::State& state) {
    const BenchFile& file = benchFile();
    NoiseReader reader;
    DetailPatch patch{0.5, 0.5, 944, 692, 0, 50, 0};
    reader.render(file.snapshot(), patch);
    for (auto _ : state) {
        patch.centerX = patch.centerX == 0.5 ? 0.25 : 0.5;
        benchmark::DoNotOptimize(reader.render(file.snapshot(), patch).unfiltered.data());
    }
    state.counters["renders"] = double(reader.patchRenders());
}

BENCHMARK(firstPairBesideDjpeg)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(firstPairWithoutFilter)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(amountChangeBesideFullFrameShare)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(movedPatchWithoutFilter)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();

}  // namespace
