// What the project autosave costs the main thread after one edit, in a set of 30 and
// of 20,000 shots: the start of a write (the checks and the capture of the document),
// applying its outcome (the saved state, the working-set record handed on), and the
// unsaved-changes test the toolbar asks on every redraw. The writes themselves, and
// the working-set encoding of a large set, go to the executor given for the
// background, which runs them between the measurements on a thread of their own (as
// the application's queues do), so they leave the main thread's caches alone.
//
// - autosaveStart, autosaveOutcome, unsavedAfterEdit: the studio's own. The first two
//   begin each timed step with the processor's caches emptied, at both sizes: in the
//   application a write starts 0.65 s after the last edit and ends after the disk
//   did its part, when the main thread's data is rarely still cached; and here the
//   untimed write between steps empties them at 20,000 shots but not at 30, which
//   would measure the cache rather than the steps.
// - copySetAsVector, compareSetAsVector: the peers, what the same two steps cost a
//   design that holds the set as a plain vector of frames: a copy of the whole set
//   for the write, and a comparison of the whole set for the test.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "ShotSets.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/Projects.h"
#include "studio/Studio.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using Wall = std::chrono::steady_clock;

using bench::shotAt;

// Holds what the studio hands to the background until the benchmark runs it, in
// order, on a thread of its own that lives as long as it does (as a queue's would).
class HeldExecutor final : public Executor {
public:
    HeldExecutor() : worker_([this] { work(); }) {}
    ~HeldExecutor() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    void post(Task task) override {
        std::lock_guard lock(mutex_);
        held_.push_back(std::move(task));
    }
    // Runs everything held so far and returns when it has run.
    void runAll() {
        std::unique_lock lock(mutex_);
        running_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !running_; });
    }

private:
    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return running_ || stopping_; });
            if (stopping_) return;
            while (!held_.empty()) {
                Task task = std::move(held_.front());
                held_.pop_front();
                lock.unlock();
                task();
                lock.lock();
            }
            running_ = false;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> held_;
    bool running_ = false, stopping_ = false;
    std::thread worker_;
};

// A saved project of `count` shots, open in a studio, its file in memory-backed storage
// where there is some, so the untimed writes between measurements stay short.
struct SavedProject {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    HeldExecutor background;
    fs::path folder;
    std::unique_ptr<Studio> studio;
    std::size_t edits = 0;

    explicit SavedProject(std::size_t count) {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        folder = base / ("kelmo-autosave-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
        fs::create_directories(folder);
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.loader = [](const Frame&, double, double) -> Source { throw Problem("not decoded here"); };
        environment.background = &background;
        studio = std::make_unique<Studio>(environment);
        studio->restoreWorkingSet();
        Session session;
        for (std::size_t i = 0; i < count; ++i) session.items.push_back(shotAt(i));
        session.selected = session.items[count / 2].url;
        const Url url = Url::fromFilePath((folder / "Bench.kelmo").string());
        writeSavedShoot(savedShootVersion(session), url, true, std::nullopt);
        auto file = ProjectFile::make();
        file->url = url;
        file->revision = readProjectRevision(url);
        file->modified = file->revision->modified;
        file->savedItems = session.items;
        studio->setProject(file);
        studio->replaceSession(std::move(session));
        studio->setHomeRequested(false);
        // One write first, so the caches the measured steps keep up to date exist.
        edit();
        studio->writeAutosave();
        finish();
    }
    ~SavedProject() {
        studio.reset();
        fs::remove_all(folder);
    }

    // One exposure edit of the current shot, as a slider tick makes it (no undo step:
    // the measured steps do not depend on it).
    void edit() {
        const std::size_t index = studio->album().items.size() / 2;  // the current shot
        Frame shot = studio->album().items[index];
        shot.grade.exposure = 0.001 * double(++edits);
        studio->replaceShot(index, std::move(shot));
    }
    // The write and what the background was handed, done, and the main thread's posts run.
    void finish() {
        background.runAll();
        studio->flushProjectWrite();
        background.runAll();
        main.runPending();
    }
};

// Reads a buffer twice the size of the last-level cache, so that what the timed step
// reads comes from memory, as after a pause: 64 to 128 MiB (a virtual machine may
// report the cache of every core complex together).
void emptyCaches() {
    static const std::vector<std::uint64_t> buffer = [] {
        const long cache = ::sysconf(_SC_LEVEL3_CACHE_SIZE);
        const std::size_t bytes =
            std::clamp<std::size_t>(cache > 0 ? 2 * std::size_t(cache) : 0, std::size_t(64) << 20, std::size_t(128) << 20);
        return std::vector<std::uint64_t>(bytes / sizeof(std::uint64_t), 1);
    }();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 64 / sizeof(std::uint64_t)) sum += buffer[i];
    benchmark::DoNotOptimize(sum);
}

template <class Step>
void timed(benchmark::State& state, Step&& step) {
    const auto start = Wall::now();
    std::forward<Step>(step)();
    state.SetIterationTime(std::chrono::duration<double>(Wall::now() - start).count());
}

void autosaveStart(benchmark::State& state) {
    SavedProject f(std::size_t(state.range(0)));
    for (auto _ : state) {
        f.edit();
        emptyCaches();
        timed(state, [&] { f.studio->writeAutosave(); });
        if (!f.studio->savingProject()) state.SkipWithError("no write started");
        f.finish();
    }
}

void autosaveOutcome(benchmark::State& state) {
    SavedProject f(std::size_t(state.range(0)));
    for (auto _ : state) {
        f.edit();
        f.studio->writeAutosave();
        f.background.runAll();  // the write ends
        emptyCaches();
        timed(state, [&] { f.studio->flushProjectWrite(); });
        if (f.studio->hasUnsavedChanges()) state.SkipWithError("the outcome was not applied");
        f.finish();
    }
}

void unsavedAfterEdit(benchmark::State& state) {
    SavedProject f(std::size_t(state.range(0)));
    for (auto _ : state) {
        f.edit();
        bool dirty = false;
        timed(state, [&] { dirty = f.studio->hasUnsavedChanges(); });
        if (!dirty) state.SkipWithError("an edit that did not count");
    }
}

void copySetAsVector(benchmark::State& state) {
    std::vector<Frame> set;
    for (std::size_t i = 0; i < std::size_t(state.range(0)); ++i) set.push_back(shotAt(i));
    for (auto _ : state) {
        timed(state, [&] {
            std::vector<Frame> copy = set;
            benchmark::DoNotOptimize(copy.data());
        });
    }
}

void compareSetAsVector(benchmark::State& state) {
    std::vector<Frame> saved;
    for (std::size_t i = 0; i < std::size_t(state.range(0)); ++i) saved.push_back(shotAt(i));
    std::vector<Frame> now = saved;
    now[now.size() / 2].grade.exposure = 0.5;
    for (auto _ : state) {
        bool dirty = false;
        timed(state, [&] { dirty = saved != now; });
        benchmark::DoNotOptimize(dirty);
    }
}

// The writes between measurements take a while for 20,000 shots: a fixed number of them.
BENCHMARK(autosaveStart)->Arg(30)->Arg(20'000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(autosaveOutcome)->Arg(30)->Arg(20'000)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(unsavedAfterEdit)->Arg(30)->Arg(20'000)->UseManualTime()->Iterations(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(copySetAsVector)->Arg(30)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(compareSetAsVector)->Arg(30)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmo
