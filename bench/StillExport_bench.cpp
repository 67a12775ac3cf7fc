// Exporting a 24-megapixel JPEG (6,000 x 4,000, photograph-like) at full size as JPEG
// at quality 95 without chroma subsampling, through the export driver (load, develop,
// render strip by strip, encode, flush, read back, move into place), with a neutral
// grade and with a small exposure change (+0.3 stop), beside libvips (`vips copy
// in.jpg out.jpg[Q=95,subsample-mode=off]`) and ImageMagick (`convert-im6.q16 in.jpg
// -quality 95 -sampling-factor 1x1 out.jpg`) writing the same JPEG, alternating run by
// run: the wall milliseconds of each, their CPU milliseconds (all threads; the peers'
// as child processes) and the ratios of the wall times (the aims: at most 1.2 against
// vips, at most 1 against convert).
//
// Then the same export as a process of its own, the render harness beside it
// (kelmo-render --in in.jpg --out out.jpg --grade exposure.json), alternating with
// vips copy: the medians of the wall and CPU milliseconds, of the wall ratio pair by
// pair, and each one's peak resident set in MiB (both under /usr/bin/time).
//
// Then the parts of ours alone: the decode of the source as the export's first strip
// draws it, and the coder on one thread over an already decoded picture.
#include "BenchContext.h"
#include "BenchFolder.h"
#include "PeerProcess.h"

#include "delivery/ExportDriver.h"
#include "delivery/StillWriter.h"
#include "engine/cubes/CubeApply.h"
#include "engine/sources/SourceLoading.h"
#include "platform/pixel/RenderContext.h"
#include "platform/stills/StillEncoder.h"
#include "platform/stills/StillFile.h"

#include "../tests/support/PictureFiles.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

// The benchmark's folder, with the source JPEG written once.
class ExportFolder {
public:
    ExportFolder() {
        kelmo::test::writeBytes(source(), kelmo::test::jpegBytes(kWidth, kHeight,
                                                                  kelmo::test::photoLikeRgb(kWidth, kHeight, 3), 92));
    }
    std::string source() const { return folder_.file("source.jpg"); }
    std::string output(const std::string& name) const { return folder_.file(name); }

private:
    kelmo::bench::BenchFolder folder_{"kelmo-export-bench"};
};

const ExportFolder& folder() {
    static const ExportFolder f;
    return f;
}

constexpr double kExposureChange = 0.3;

// The argument: 0 for the neutral grade, 1 for the exposure change.
void exportBesidePeers(benchmark::State& state) {
    const ExportFolder& f = folder();
    kelmo::Frame frame{kelmo::Url::fromFilePath(f.source())};
    if (state.range(0)) frame.grade.exposure = kExposureChange;
    const kelmo::Engine::CubeLibrary library;
    const std::string ours = f.output("ours.jpg"), vips = f.output("vips.jpg"), convert = f.output("convert.jpg");
    kelmo::bench::Tally oursTally, vipsTally, convertTally;
    for (auto _ : state) {
        std::filesystem::remove(ours);
        const auto heartbeat = kelmo::Heartbeat::make();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = kelmo::bench::processCpuSeconds();
        kelmo::Engine::exportStillOrMovie(frame, kelmo::Url::fromFilePath(ours), library, std::nullopt, *heartbeat, {});
        oursTally.add(kelmo::bench::since(start), kelmo::bench::processCpuSeconds() - cpuStart);

        const auto v = kelmo::bench::runPeer({"vips", "copy", f.source(), vips + "[Q=95,subsample-mode=off]"});
        const auto c = kelmo::bench::runPeer(
            {"convert-im6.q16", f.source(), "-quality", "95", "-sampling-factor", "1x1", convert});
        if (!v || !v->succeeded || !c || !c->succeeded) {
            state.SkipWithError("vips or convert did not run (Debian: libvips-tools, imagemagick)");
            return;
        }
        vipsTally.add(*v);
        convertTally.add(*c);
    }
    kelmo::bench::reportTally(state, "ours", oursTally);
    kelmo::bench::reportTally(state, "vips", vipsTally);
    kelmo::bench::reportTally(state, "convert", convertTally);
    state.counters["ratio_vips"] = oursTally.wallSeconds / vipsTally.wallSeconds;
    state.counters["ratio_convert"] = oursTally.wallSeconds / convertTally.wallSeconds;
    const auto bytes = [](const std::string& path) { return double(std::filesystem::file_size(path)) / 1e6; };
    state.counters["ours_MB"] = bytes(ours);
    state.counters["vips_MB"] = bytes(vips);
    state.counters["convert_MB"] = bytes(convert);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void exportProcessBesideVips(benchmark::State& state) {
    const ExportFolder& f = folder();
    const std::string harness =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kelmo-render").string();
    const std::string grade = f.output("exposure.json");
    std::ofstream(grade) << R"({"look":"Clean","mix":1,"exposure":)" << kExposureChange
                         << R"(,"warmth":0,"tint":0,"shadows":0,"highlights":0,"color":0})";
    const std::string vips = f.output("vips-process.jpg");
    std::vector<double> oursWall, oursCpu, oursPeak, vipsWall, vipsCpu, vipsPeak, ratio;
    int run = 0;
    for (auto _ : state) {
        const std::string ours = f.output("process-" + std::to_string(run++) + ".jpg");
        const auto o = kelmo::bench::runPeerWithPeak({harness, "--in", f.source(), "--out", ours, "--grade", grade});
        std::filesystem::remove(ours);
        const auto v = kelmo::bench::runPeerWithPeak({"vips", "copy", f.source(), vips + "[Q=95,subsample-mode=off]"});
        if (!o || !o->succeeded || !v || !v->succeeded) {
            state.SkipWithError("kelmo-render (built beside this program), vips (Debian: libvips-tools) or /usr/bin/time (time) failed");
            return;
        }
        state.SetIterationTime(o->wallSeconds);
        oursWall.push_back(o->wallSeconds * 1e3);
        oursCpu.push_back(o->cpuSeconds * 1e3);
        oursPeak.push_back(o->peakBytes / (1 << 20));
        vipsWall.push_back(v->wallSeconds * 1e3);
        vipsCpu.push_back(v->cpuSeconds * 1e3);
        vipsPeak.push_back(v->peakBytes / (1 << 20));
        ratio.push_back(o->wallSeconds / v->wallSeconds);
    }
    state.counters["ours_ms"] = median(oursWall);
    state.counters["ours_cpu_ms"] = median(oursCpu);
    state.counters["ours_MiB"] = median(oursPeak);
    state.counters["vips_ms"] = median(vipsWall);
    state.counters["vips_cpu_ms"] = median(vipsCpu);
    state.counters["vips_MiB"] = median(vipsPeak);
    state.counters["ratio_vips"] = median(ratio);
}

// The source decoded at full size, as the export's first strip draws it.
void decodeSource(benchmark::State& state) {
    const kelmo::Frame frame{kelmo::Url::fromFilePath(folder().source())};
    for (auto _ : state) {
        const kelmo::Source source = kelmo::Engine::loadSource(frame, 0, 0.15);
        const kelmo::pixel::Bitmap row = kelmo::Engine::rasterContext().render(
            source.image, {0, kHeight - 1, kWidth, 1}, kelmo::pixel::PixelFormat::RGBA8, kelmo::pixel::ColorSpace::sRGB());
        benchmark::DoNotOptimize(row.data());
    }
}

// The coder alone: the decoded picture encoded as the export's JPEG in one call, on
// one thread, into a new file.
void encodeOnly(benchmark::State& state) {
    const kelmo::StillPixels decoded = kelmo::decodeStill(kelmo::Url::fromFilePath(folder().source()));
    kelmo::pixel::Bitmap bitmap(decoded.width, decoded.height, kelmo::pixel::PixelFormat::RGBA8);
    std::memcpy(bitmap.data(), decoded.data(), decoded.rowBytes() * std::size_t(decoded.height));
    const std::string path = folder().output("encoded.jpg");
    for (auto _ : state) {
        std::filesystem::remove(path);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || !kelmo::encodeStill(bitmap, {kelmo::StillFileType::jpeg}, fd)) state.SkipWithError("encode failed");
        ::close(fd);
    }
}

}  // namespace

BENCHMARK(exportBesidePeers)->ArgName("exposure")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(exportProcessBesideVips)->Unit(benchmark::kMillisecond)->Iterations(11)->UseManualTime();
BENCHMARK(decodeSource)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(encodeOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
