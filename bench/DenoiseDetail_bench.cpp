// The Denoise sheet's 100 % detail on a 24 MP JPEG (6,000 x 4,000, photo-like with
// noise): the first pair at reduction 85 (the full-size decode, the unfiltered and the
// denoised 944 x 692 patch) beside `djpeg` decoding the same file alone, run by run;
// and an amount change (only the denoised patch renders again) beside the patch's
// share of the spatial filter's full-frame time, the 3,840 x 2,160 frame of
// Noise_bench at the same reduction, measured in turn with it in the same run.
#include "BenchContext.h"
#include "BenchFolder.h"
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
        const std::string path = folder_.file("noisy.jpg");
        test::writeBytes(path, test::jpegBytes(kWidth, kHeight, test::photoLikeRgb(kWidth, kHeight, 21, 24), 90));
        snapshot_.frame = Frame{Url::fromFilePath(path)};
    }
    const GradeSnapshot& snapshot() const { return snapshot_; }
    std::string path() const { return snapshot_.frame.url.path(); }

private:
    bench::BenchFolder folder_{"kelmo-denoise-bench"};
    GradeSnapshot snapshot_;
};

const BenchFile& benchFile() {
    static BenchFile file;
    return file;
}

using bench::since;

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

// A full 4K frame (half floats, as Noise_bench renders it) through the spatial filter
// at the same reduction.
class FullFrame {
public:
    static constexpr int kW = 3840, kH = 2160;
    FullFrame()
        : frame_(noisyFrame()), input_(pixel::Image::fromBitmap(frame_, std::nullopt)),
          out_(kW, kH, pixel::PixelFormat::RGBAh) {}
    void render() {
        pixel::RenderContext::shared().render(spatialDenoise(input_, kReduction, 50), input_.extent(), out_.data(),
                                              out_.rowBytes(), pixel::PixelFormat::RGBAh,
                                              pixel::ColorSpace::extendedLinearSRGB());
    }
    // The patch's part of the frame's pixels.
    static double patchShare() { return double(kPatch.width) * kPatch.height / (double(kW) * kH); }

private:
    static pixel::Bitmap noisyFrame() {
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0, 0.02f);
        return test::bitmapOf(kW, kH, pixel::PixelFormat::RGBAh, [&](int x, int) {
            const float base = 0.1f + 0.4f * float(x) / kW;
            test::Rgba p;
            for (int c = 0; c < 3; ++c) p[c] = base + noise(random);
            p[3] = 1.0f;
            return p;
        });
    }
    pixel::Bitmap frame_;
    pixel::Image input_;
    pixel::Bitmap out_;
};

// With the source loaded and the unfiltered patch kept, moving the reduction between
// 84 and 85 renders only the denoised patch. Each run times a few amount changes and
// one full frame in turn, so that both sides see the same load; the share is the full
// frame's time scaled to the patch's pixels.
void amountChangeBesideFullFrameShare(benchmark::State& state) {
    const BenchFile& file = benchFile();
    NoiseReader reader;
    reader.render(file.snapshot(), kPatch);
    FullFrame frame;
    DetailPatch patch = kPatch;
    constexpr int kChanges = 4;
    bench::Tally ours, share;
    for (auto _ : state) {
        for (int i = 0; i < kChanges; ++i) {
            patch.reduction = patch.reduction == 85 ? 84 : 85;
            const auto start = std::chrono::steady_clock::now();
            const double cpu = bench::processCpuSeconds();
            benchmark::DoNotOptimize(reader.render(file.snapshot(), patch).denoised.data());
            ours.add(since(start) / kChanges, (bench::processCpuSeconds() - cpu) / kChanges);
        }
        const auto start = std::chrono::steady_clock::now();
        const double cpu = bench::processCpuSeconds();
        frame.render();
        share.add(since(start) * FullFrame::patchShare(),
                  (bench::processCpuSeconds() - cpu) * FullFrame::patchShare());
    }
    bench::reportTally(state, "ours", ours);
    bench::reportTally(state, "share", share);
    state.counters["ratio"] = ours.wallSeconds / share.wallSeconds;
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
BENCHMARK(amountChangeBesideFullFrameShare)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();
BENCHMARK(movedPatchWithoutFilter)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();

}  // namespace
