// The LUT browser's two hot paths, each beside a peer in the same run:
//
// - lookTilesBesideLut3d: 40 look tiles from 40 different .cube files (20 of 33 and
//   20 of 65 points per side), each file read and parsed and its look rendered on the
//   shot's 320-pixel base to 8-bit sRGB, as a lane makes a tile whose cube and tile
//   are not cached yet. Beside it, in the same iteration, FFmpeg's lut3d (libavfilter,
//   in process, one thread, trilinear like ours) loads the same 40 files and applies
//   each to the same 320-pixel picture in RGB24, one filter graph per file. Counters:
//   each side's wall and CPU milliseconds for the 40 tiles and the ratio of ours to
//   FFmpeg's (the target: at most 0.5).
// - findCubeFilesBesideBareWalk: findCubeFiles over a tree of 20,000 entries (100
//   folders, 4,000 .cube files of 12 KB whose heads are read, the rest other files),
//   and beside it a bare walk with opendir/readdir over the same tree that opens every
//   name ending in ".cube" and reads its first 8,192 bytes. The target: at most 1.2.
#include "AVFilterLibrary.h"
#include "BenchContext.h"
#include "BenchFolder.h"

#include "luts/CubeFolders.h"
#include "luts/LUTPreviews.h"
#include "platform/pixel/Image.h"
#include "support/PictureFiles.h"

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The benchmark's files, in a folder of its own that goes when the program ends.
const fs::path& scratch() {
    static const bench::BenchFolder folder("kelmo-luts-bench");
    static const fs::path path = folder.path();
    return path;
}

// A creative cube as .cube text: crossed channels and curves that `seed` varies, so
// every file differs.
std::string creativeCube(int points, int seed) {
    std::string text = "TITLE \"Look " + std::to_string(seed) + "\"\nLUT_3D_SIZE " + std::to_string(points) + "\n";
    text.reserve(text.size() + std::size_t(points) * points * points * 27);
    const double shift = 0.01 * (seed % 17), n = points - 1;
    char row[96];
    for (int b = 0; b < points; ++b)
        for (int g = 0; g < points; ++g)
            for (int r = 0; r < points; ++r) {
                const double x = r / n, y = g / n, z = b / n;
                const double outR = std::clamp(0.8 * std::pow(x, 0.7 + shift) + 0.15 * y * z + 0.03, 0.0, 1.0);
                const double outG = std::clamp(0.5 * y + 0.3 * std::sin(3 * x) * z + 0.2 * y * y, 0.0, 1.0);
                const double outB = std::clamp(0.9 * z * z + 0.1 * (1 - x) + shift, 0.0, 1.0);
                const int length = std::snprintf(row, sizeof row, "%.6f %.6f %.6f\n", outR, outG, outB);
                text.append(row, std::size_t(length));
            }
    return text;
}

const std::vector<Url>& lookFiles() {
    static const std::vector<Url> files = [] {
        std::vector<Url> out;
        fs::create_directories(scratch() / "looks");
        for (int i = 0; i < 40; ++i) {
            const int points = i < 20 ? 33 : 65;
            const fs::path path = scratch() / "looks" / ("Look " + std::to_string(i) + ".cube");
            std::ofstream(path, std::ios::binary) << creativeCube(points, i);
            out.push_back(Url::fromFilePath(path.string()));
        }
        return out;
    }();
    return files;
}

// The shot: a photograph-like 1,800 × 1,200 picture, prepared as the browser does.
const LUTPreviews& previews() {
    static const auto prepared = [] {
        constexpr int w = 1800, h = 1200;
        auto rgb = std::make_shared<std::vector<std::uint8_t>>(test::photoLikeRgb(w, h, 7));
        GradeSnapshot shot;
        shot.frame.url = Url::fromFilePath("/bench/shot.jpg");
        shot.image = pixel::Image::fromBuffer(rgb, rgb->data(), w, h, std::ptrdiff_t(w) * 3, pixel::PixelFormat::RGB8,
                                              pixel::ColorSpace::sRGB());
        return std::make_unique<LUTPreviews>(shot, CancellationToken());
    }();
    return *prepared;
}

// FFmpeg's lut3d loading one file and applying it to one RGB24 picture.
class Lut3dTile {
public:
    explicit Lut3dTile(const pixel::Bitmap& picture) : av_(bench::AVFilterLibrary::open()) {
        if (!av_) return;
        width_ = picture.width();
        height_ = picture.height();
        input_ = av_frame_alloc();
        output_ = av_frame_alloc();
        input_->format = AV_PIX_FMT_RGB24;
        input_->width = width_;
        input_->height = height_;
        if (av_frame_get_buffer(input_, 32) < 0) return;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                for (int c = 0; c < 3; ++c)
                    input_->data[0][std::ptrdiff_t(y) * input_->linesize[0] + x * 3 + c] =
                        picture.row<std::uint8_t>(y)[x * 4 + c];
        ready_ = true;
    }
    ~Lut3dTile() {
        av_frame_free(&input_);
        av_frame_free(&output_);
    }
    const char* problem() const { return !av_ ? "libavfilter is not available" : ready_ ? nullptr : "no frame"; }

    // One graph per file: lut3d reads the file when the graph is configured.
    bool run(const std::string& cubePath) {
        AVFilterGraph* graph = av_->graphAlloc();
        graph->nb_threads = 1;
        AVFilterContext *source = nullptr, *lut = nullptr, *sink = nullptr;
        const std::string sourceArgs = "video_size=" + std::to_string(width_) + "x" + std::to_string(height_) +
                                       ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGB24) + ":time_base=1/25:pixel_aspect=1/1";
        const std::string lutArgs = "file='" + cubePath + "':interp=trilinear";
        bool ok = av_->createFilter(&source, av_->getByName("buffer"), "in", sourceArgs.c_str(), nullptr, graph) >= 0 &&
                  av_->createFilter(&lut, av_->getByName("lut3d"), "lut", lutArgs.c_str(), nullptr, graph) >= 0 &&
                  av_->createFilter(&sink, av_->getByName("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
                  av_->link(source, 0, lut, 0) >= 0 && av_->link(lut, 0, sink, 0) >= 0 &&
                  av_->config(graph, nullptr) >= 0;
        input_->pts = 0;
        ok = ok && av_->addFrame(source, input_, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 && av_->getFrame(sink, output_) >= 0;
        av_frame_unref(output_);
        av_->graphFree(&graph);
        return ok;
    }

private:
    const bench::AVFilterLibrary* av_;
    AVFrame* input_ = nullptr;
    AVFrame* output_ = nullptr;
    int width_ = 0, height_ = 0;
    bool ready_ = false;
};

// Wall and CPU seconds of one call.
template <class F>
std::pair<double, double> timed(F&& f) {
    const auto wall = SteadyClock::now();
    const double cpu = bench::processCpuSeconds();
    f();
    return {std::chrono::duration<double>(SteadyClock::now() - wall).count(), bench::processCpuSeconds() - cpu};
}

void lookTilesBesideLut3d(benchmark::State& state) {
    const LUTPreviews& shot = previews();
    const auto& files = lookFiles();
    Lut3dTile peer(shot.neutral());
    if (const char* problem = peer.problem()) {
        state.SkipWithError(problem);
        return;
    }
    double oursWall = 0, oursCpu = 0, theirsWall = 0, theirsCpu = 0;
    for (auto _ : state) {
        const auto ours = timed([&] {
            for (const Url& url : files) {
                const LUTOption option{url.lastPathComponent(), url};
                benchmark::DoNotOptimize(shot.render(option, Cube::load(url), false, true, 1, CancellationToken()));
            }
        });
        bool ok = true;
        const auto theirs = timed([&] {
            for (const Url& url : files) ok = peer.run(url.path()) && ok;
        });
        if (!ok) {
            state.SkipWithError("lut3d failed");
            return;
        }
        oursWall += ours.first, oursCpu += ours.second, theirsWall += theirs.first, theirsCpu += theirs.second;
        state.SetIterationTime(ours.first + theirs.first);
    }
    const double n = double(state.iterations());
    state.counters["ours_wall_ms"] = 1e3 * oursWall / n;
    state.counters["ours_cpu_ms"] = 1e3 * oursCpu / n;
    state.counters["lut3d_wall_ms"] = 1e3 * theirsWall / n;
    state.counters["lut3d_cpu_ms"] = 1e3 * theirsCpu / n;
    state.counters["ratio_wall"] = oursWall / theirsWall;
    state.counters["ratio_cpu"] = oursCpu / theirsCpu;
}
BENCHMARK(lookTilesBesideLut3d)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// ---- The folder search ------------------------------------------------------------------

const fs::path& searchTree() {
    static const fs::path root = [] {
        const fs::path top = scratch() / "tree";
        std::string head = "TITLE \"bench\"\nLUT_3D_SIZE 33\n";
        while (head.size() < 12 * 1024) head += "0.125000 0.250000 0.500000\n";
        int cubes = 0;
        for (int d = 0; d < 100; ++d) {
            const fs::path folder = top / ("Folder " + std::to_string(d));
            fs::create_directories(folder);
            for (int f = 0; f < 199; ++f) {
                if (f < 40) {
                    std::ofstream(folder / ("Look " + std::to_string(cubes++) + ".cube"), std::ios::binary) << head;
                } else {
                    const char* kinds[] = {".jpg", ".txt", ".mov", ".png"};
                    std::ofstream(folder / ("File " + std::to_string(f) + kinds[f % 4]));
                }
            }
        }
        return top;
    }();
    return root;
}

// opendir/readdir with the entries' types, reading the head of every ".cube" name.
std::size_t bareWalk(const std::string& folder, int depth) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) return 0;
    std::size_t heads = 0;
    char head[8192];
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        if (name.front() == '.') continue;
        const std::string path = folder + "/" + entry->d_name;
        if (entry->d_type == DT_DIR && depth < 6) {
            heads += bareWalk(path, depth + 1);
        } else if (entry->d_type == DT_REG && name.size() > 5 && name.substr(name.size() - 5) == ".cube") {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            heads += ::read(fd, head, sizeof head) > 0;
            ::close(fd);
        }
    }
    ::closedir(directory);
    return heads;
}

void findCubeFilesBesideBareWalk(benchmark::State& state) {
    const fs::path& root = searchTree();
    const Url url = Url::fromFilePath(root.string(), true);
    double oursWall = 0, oursCpu = 0, bareWall = 0, bareCpu = 0;
    std::size_t found = 0, read = 0;
    for (auto _ : state) {
        const auto ours = timed([&] { found = findCubeFiles({url}, CancellationToken()).size(); });
        const auto bare = timed([&] { read = bareWalk(root.string(), 1); });
        oursWall += ours.first, oursCpu += ours.second, bareWall += bare.first, bareCpu += bare.second;
        state.SetIterationTime(ours.first + bare.first);
    }
    if (found != 4000 || read != 4000) state.SkipWithError("the walks found different files");
    const double n = double(state.iterations());
    state.counters["ours_ms"] = 1e3 * oursWall / n;
    state.counters["bare_ms"] = 1e3 * bareWall / n;
    state.counters["ratio_wall"] = oursWall / bareWall;
    state.counters["ratio_cpu"] = oursCpu / bareCpu;
    state.counters["entries"] = 20'000;
}
BENCHMARK(findCubeFilesBesideBareWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace kelmo
