// Relinking moved originals: matching 2,000 JPEG originals with EXIF in the folder
// they moved to (listing, the checks on every candidate and the content probe), the
// content probe alone, and libjpeg-turbo's jpeg_read_header over the same files as
// the peer, side by side in one run; and matching 50 clips.
//
// The JPEGs are copies of the EXIF samples in tests/data/photos (cameras' files with
// their metadata and thumbnails), written once per run into a temporary folder; the
// files are in the page cache for every side alike.
#include "BenchContext.h"

#include "platform/core/Url.h"
#include "projects/OriginalRelink.h"

#include "support/SyntheticClip.h"

#include <benchmark/benchmark.h>

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <csetjmp>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using namespace OriginalRelink;

constexpr int kPhotos = 2000;
constexpr int kClips = 50;

// A moved shoot: the folder the files are in now and the request naming them in
// their old folder.
struct MovedShoot {
    fs::path folder;
    Url folderURL;
    Request request;
    std::vector<std::string> paths;  // the files now, in request order
    std::shared_ptr<void> removal;   // removes the folder when the program ends
};

fs::path scratchFolder(const char* name) {
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    return pattern;
}

MovedShoot movedShoot(const fs::path& folder, const std::vector<std::string>& names) {
    MovedShoot shoot{folder, Url::fromFilePath(folder.string(), true), {Url::fromFilePath("/Old Disk/Shoot", true), {}}, {},
                     std::shared_ptr<void>(nullptr, [folder](void*) {
                         std::error_code ignored;
                         fs::remove_all(folder, ignored);
                     })};
    for (const auto& name : names) {
        shoot.request.originals.push_back(Url::fromFilePath("/Old Disk/Shoot/" + name));
        shoot.paths.push_back((folder / name).string());
    }
    return shoot;
}

const MovedShoot& photos() {
    static const MovedShoot shoot = [] {
        std::vector<fs::path> samples;
        for (const auto& entry : fs::directory_iterator(fs::path(KELMO_TEST_DATA) / "photos"))
            if (entry.path().extension() == ".jpg") samples.push_back(entry.path());
        std::sort(samples.begin(), samples.end());
        if (samples.empty()) throw std::runtime_error("no sample photos");
        const fs::path folder = scratchFolder("kelmo-relink-bench-photos");
        std::vector<std::string> names;
        for (int i = 0; i < kPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
            fs::copy_file(samples[std::size_t(i) % samples.size()], folder / name);
            names.emplace_back(name);
        }
        return movedShoot(folder, names);
    }();
    return shoot;
}

const MovedShoot& clips() {
    static const MovedShoot shoot = [] {
        const fs::path folder = scratchFolder("kelmo-relink-bench-clips");
        std::vector<std::string> names;
        for (int i = 0; i < kClips; ++i) {
            test::ClipOptions options;
            options.codec = test::ClipCodec::h264;
            options.width = 640;
            options.height = 360;
            options.frames = 50;
            options.audioTracks = i % 2;
            const std::string name = "C" + std::to_string(1000 + i) + ".MP4";
            options.container = "mp4";
            test::writeSyntheticClip((folder / name).string(), options);
            names.push_back(name);
        }
        return movedShoot(folder, names);
    }();
    return shoot;
}

std::vector<Match> matchShoot(const MovedShoot& shoot, const SecondsTable& needed = {}, const URLSet& sound = {}) {
    return match(shoot.request, shoot.folderURL, {}, {}, needed, sound);
}

// The peer: open the file, read its JPEG header with libjpeg-turbo (markers skipped,
// as its default), close it.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

bool readHeader(const std::string& path, int& width) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1); };
    errors.manager.output_message = [](j_common_ptr) {};
    bool ok = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
        width = int(info.image_width);
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return ok;
}

int readAllHeaders(const MovedShoot& shoot) {
    int read = 0, width = 0;
    for (const auto& path : shoot.paths) read += readHeader(path, width) && width > 0;
    return read;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void photosPerSecond(benchmark::State& state, int perIteration) {
    state.counters["files/s"] = benchmark::Counter(double(perIteration) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

// The whole match of 2,000 moved JPEG originals.
void matchPhotos(benchmark::State& state) {
    const MovedShoot& shoot = photos();
    for (auto _ : state) {
        const std::vector<Match> matches = matchShoot(shoot);
        if (matches.size() != std::size_t(kPhotos)) state.SkipWithError("not every photo matched");
        benchmark::DoNotOptimize(matches.data());
    }
    photosPerSecond(state, kPhotos);
}
BENCHMARK(matchPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

// The content probe alone over the same files.
void probePhotos(benchmark::State& state) {
    const MovedShoot& shoot = photos();
    std::vector<Url> urls;
    for (const auto& path : shoot.paths) urls.push_back(Url::fromFilePath(path));
    for (auto _ : state) {
        int fits = 0;
        for (const Url& url : urls) fits += probeStill(url);
        if (fits != kPhotos) state.SkipWithError("not every photo fits");
    }
    photosPerSecond(state, kPhotos);
}
BENCHMARK(probePhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer alone: jpeg_read_header over the same files.
void jpegReadHeader(benchmark::State& state) {
    const MovedShoot& shoot = photos();
    for (auto _ : state)
        if (readAllHeaders(shoot) != kPhotos) state.SkipWithError("libjpeg could not read every header");
    photosPerSecond(state, kPhotos);
}
BENCHMARK(jpegReadHeader)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our match and the peer alternating pass by pass, so both see the same machine and
// cache; the figure to watch is ratio (ours ÷ peer, at most 1.25).
void matchBesideReadHeader(benchmark::State& state) {
    const MovedShoot& shoot = photos();
    // Both sides on one processor, so that neither moves between cores mid-pass.
    const bench::OneProcessor pinned;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        ours += secondsOf([&] { benchmark::DoNotOptimize(matchShoot(shoot).size()); });
        theirs += secondsOf([&] { benchmark::DoNotOptimize(readAllHeaders(shoot)); });
    }
    const double passes = double(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / passes;
    state.counters["jpeg_read_header_ms"] = 1000 * theirs / passes;
    state.counters["ratio"] = ours / theirs;
}
BENCHMARK(matchBesideReadHeader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// 50 H.264 clips of 2 s, half of them with sound (asked for where they have it).
void matchClips(benchmark::State& state) {
    const MovedShoot& shoot = clips();
    SecondsTable needed;
    URLSet sound;
    for (int i = 0; i < kClips; ++i) {
        needed[shoot.request.originals[std::size_t(i)]] = 1.5;
        if (i % 2) sound.insert(shoot.request.originals[std::size_t(i)]);
    }
    for (auto _ : state) {
        const std::vector<Match> matches = matchShoot(shoot, needed, sound);
        if (matches.size() != std::size_t(kClips)) state.SkipWithError("not every clip matched");
    }
    photosPerSecond(state, kClips);
}
BENCHMARK(matchClips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelmo
