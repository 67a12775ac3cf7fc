// Reading and writing a large project: 20,000 graded shots with two masks each (one
// tracked) and a second version, 64 linked LUTs and 2,000 timeline cuts. Our read
// (the bounded file read, decoding and validation) beside the JSON library's plain
// parse of the same bytes into its value tree; our write (encoding, the checks on
// the target, a temporary, fsync, rename) beside the library's dump of the same
// document with a write and an fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "projects/Projects.h"
#include "records/JsonCoding.h"

namespace {

using namespace kelmo;

// Builds the document from loop indices and constants alone, with no random values, so every run
// encodes the same content and its timings can be compared with those of another run.
Session largeProject() {
    Session s;
    for (int i = 0; i < 64; ++i)
        s.luts.emplace("Look " + std::to_string(i), Url::fromFilePath("/Volumes/LUTs/look " + std::to_string(i) + ".cube"));
    for (int i = 0; i < 20'000; ++i) {
        // The first 2,000 items are clips, the same ones the timeline below cuts from. The two
        // bounds belong together: with fewer clips, some cuts would point at .CR3 stills.
        const bool clip = i < 2'000;
        Frame f{Url::fromFilePath("/Users/me/Shoots/Trip day/" + std::string(clip ? "C" : "IMG_") + std::to_string(i) +
                                  (clip ? ".mov" : ".CR3"))};
        Grade& g = f.grade;
        // The remainder stays within 0 to 63, so the name is a key put into `luts` above: shot 130
        // gets "Look 2".
        g.look = "Look " + std::to_string(i % 64);
        g.mix = 0.8;
        // Runs from -1 to 0.98 in steps of 0.02 and repeats every 100 shots: shot 75 gets 75 / 50
        // - 1 = 0.5.
        g.exposure = (i % 100) / 50.0 - 1;
        g.warmth = 12.5;
        g.tint = -3;
        g.shadows = 10;
        g.highlights = -15;
        g.color = 4;
        g.contrastAmount = 8;
        LocalMask plain{0.3, 0.4, 0.25, 0.65, false, 0.5, -10, 5, std::nullopt};
        LocalMask tracked = plain;
        tracked.track = MaskTrack{{{1, 0.2, 0.3, 1}, {2, 0.25, 0.35, 1.1}, {3, 0.3, 0.4, 1.2}}, 0, 5, false, false, 1};
        g.masks = std::vector<LocalMask>{plain, tracked};
        g.crop = Framing{1.5, 1.1, 2, 0.5, 0.5};
        // Copied once `g` is complete, so the second version keeps the sliders and the framing. It
        // then drops its masks, which leaves two masks per shot, not four.
        Grade b = g;
        b.look = "Mono";
        b.masks.reset();
        f.alternate = b;
        f.position = 0.5;
        if (clip) f.trim = ClipRange{1, 9};
        s.items.push_back(std::move(f));
    }
    s.selected = s.items[5].url;
    // The timeline has to exist before the loop reaches through it with `->`.
    s.timeline.emplace();
    for (int i = 0; i < 2'000; ++i) {
        TimelineCut cut;
        cut.source = s.items[i].url;
        cut.start = 1;
        cut.end = 5;
        cut.sound = TimelineLevel{0.9, 0.2, 0.3};
        s.timeline->push_back(cut);
    }
    return s;
}

// Members initialise in the order they are declared: `path` is built from `folder`, so it must
// stay below it. The process id in the folder name keeps two runs at the same time out of each
// other's files.
struct ProjectOnDisk {
    std::string folder = (std::filesystem::temp_directory_path() / ("kelmo-bench-" + std::to_string(::getpid()))).string();
    std::string path = folder + "/Large.kelmo";
    SavedShoot saved = savedShootVersion(largeProject());
    std::string bytes;

    ProjectOnDisk() {
        // Comes first because an ofstream does not create missing folders.
        std::filesystem::create_directories(folder);
        bytes = encodeJson(saved);
        // The stream is a temporary, flushed and closed at the end of this statement, so the file
        // is complete before a benchmark opens it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~ProjectOnDisk() { std::filesystem::remove_all(folder); }
};

// Built on the first call and then shared, since the benchmark library may call one function
// several times while it settles the iteration count. The folder, with whatever the write
// benchmarks left in it, goes at normal exit.
ProjectOnDisk& project() {
    static ProjectOnDisk p;
    return p;
}

void ReadSavedShoot(benchmark::State& state) {
    // Also makes the project, ahead of the timed loop.
    const Url url = Url::fromFilePath(project().path);
    for (auto _ : state) {
        SavedShoot read = readSavedShoot(url, {});
        benchmark::DoNotOptimize(read.shoot.items.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project().bytes.size()));
    state.counters["MB"] = static_cast<double>(project().bytes.size()) / 1e6;
}
BENCHMARK(ReadSavedShoot)->Unit(benchmark::kMillisecond);

// Decodes the text already in memory, so the gap to ReadSavedShoot shows what the file access and
// the other steps there add.
void DecodeSavedShoot(benchmark::State& state) {
    for (auto _ : state) {
        SavedShoot read = decodeJson<SavedShoot>(project().bytes);
        benchmark::DoNotOptimize(read.shoot.items.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project().bytes.size()));
}
BENCHMARK(DecodeSavedShoot)->Unit(benchmark::kMillisecond);

void NlohmannParse(benchmark::State& state) {
    for (auto _ : state) {
        // The tree is local to the iteration, so freeing it is timed too, as it is for the
        // SavedShoot in the read benchmarks.
        nlohmann::json tree = nlohmann::json::parse(project().bytes);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project().bytes.size()));
}
BENCHMARK(NlohmannParse)->Unit(benchmark::kMillisecond);

void WriteSavedShoot(benchmark::State& state) {
    // A file of its own, so the one ReadSavedShoot reads stays untouched. From the second
    // iteration on, the target already exists.
    const Url url = Url::fromFilePath(project().folder + "/Written.kelmo");
    for (auto _ : state) writeSavedShoot(project().saved, url, false, std::nullopt);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project().bytes.size()));
}
BENCHMARK(WriteSavedShoot)->Unit(benchmark::kMillisecond);

void NlohmannDumpWriteFsync(benchmark::State& state) {
    const nlohmann::json tree = nlohmann::json::parse(project().bytes);
    const std::string path = project().folder + "/Dumped.kelmo";
    for (auto _ : state) {
        const std::string text = tree.dump();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::size_t done = 0;
        // One write may take only part of the text: if 3,000 of 10,000 bytes go through, the next
        // call offers the remaining 7,000.
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::fsync(fd);
        ::close(fd);
    }
    // Counts the size of our encoding, not `text.size()`, so the rates of all these benchmarks
    // share one divisor.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project().bytes.size()));
}
BENCHMARK(NlohmannDumpWriteFsync)->Unit(benchmark::kMillisecond);

// Encoding alone, with no file: beside WriteSavedShoot it shows how much of a save is spent
// outside the encoder.
void EncodeSavedShoot(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = encodeJson(project().saved);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project().bytes.size()));
}
BENCHMARK(EncodeSavedShoot)->Unit(benchmark::kMillisecond);

void NlohmannDump(benchmark::State& state) {
    // Parsed before the loop, so only the dump and the release of its text are timed.
    const nlohmann::json tree = nlohmann::json::parse(project().bytes);
    for (auto _ : state) {
        std::string text = tree.dump();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * project().bytes.size()));
}
BENCHMARK(NlohmannDump)->Unit(benchmark::kMillisecond);

}  // namespace
