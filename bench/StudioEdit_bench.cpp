// What one slider tick costs the main thread in sets of 200, 2,000 and 20,000 shots:
// a grade edit of the current shot with its undo step, its announcement, the render
// request and the saves it schedules. Allocations are counted on the main thread by a
// replaced operator new; a tick is to allocate nothing that grows with the set.
//
// - sliderTick: every tick records an undo step (two sliders moved in turn, so no
//   tick continues the one before); the undo stack stays full at its 45 steps.
// - coalescedTick: a drag of one slider, whose ticks share one undo step.
// - copyWholeSet: the peer, a plain copy of the set as a vector of frames, which is
//   what a document held by value costs for each of its copies.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "ShotSets.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"

namespace {
// Allocations made by this thread; the benchmark reads the main thread's.
thread_local std::size_t tAllocations = 0;
thread_local std::size_t tBytes = 0;

void* allocate(std::size_t size) {
    ++tAllocations;
    tBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kelmo {
namespace {

std::string processorName() {
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown";
}

std::string instructionLevel() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("x86-64-v4")) return "x86-64-v4";
    if (__builtin_cpu_supports("x86-64-v3")) return "x86-64-v3";
    if (__builtin_cpu_supports("x86-64-v2")) return "x86-64-v2";
    return "x86-64";
}

using bench::shotAt;

// A studio with a set of `count` shots whose current shot (the middle one) is decoded.
struct EditingStudio {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    std::unique_ptr<Studio> studio;

    explicit EditingStudio(std::size_t count) {
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.loader = [](const Frame&, double, double) {
            Source source;
            source.image = pixel::Image::constant({0.3, 0.3, 0.3, 1}).cropped({0, 0, 64, 48});
            return source;
        };
        studio = std::make_unique<Studio>(environment);
        Session session;
        for (std::size_t i = 0; i < count; ++i) session.items.push_back(shotAt(i));
        session.selected = session.items[count / 2].url;
        studio->replaceSession(std::move(session));
        studio->reconcilePreviews();
        main.runUntil([&] { return studio->preview().has_value(); }, seconds(30));
    }

    // Lets the posted work and the timers of the last tick run, outside the measurement.
    void settle() {
        main.runPending();
        main.advance(seconds(1));
    }
};

// The machine, printed once in the run's header.
const bool kContext = [] {
    benchmark::AddCustomContext("processor", processorName());
    benchmark::AddCustomContext("instructions", instructionLevel());
    return true;
}();

void measureTicks(benchmark::State& state, bool coalesce) {
    EditingStudio f(static_cast<std::size_t>(state.range(0)));
    Grade grade = f.studio->currentFrame()->grade;
    std::size_t ticks = 0, allocations = 0, bytes = 0;
    for (auto _ : state) {
        ++ticks;
        const bool even = ticks % 2 == 0;
        if (coalesce) grade.exposure = even ? 0.5 : 0.6;
        else if (even) grade.exposure = grade.exposure == 0.5 ? 0.6 : 0.5;
        else grade.warmth = grade.warmth == 5 ? 6 : 5;
        const std::string key = coalesce || even ? "exposure" : "warmth";
        const std::size_t a0 = tAllocations, b0 = tBytes;
        f.studio->applyGrade(grade, key);
        allocations += tAllocations - a0;
        bytes += tBytes - b0;
        state.PauseTiming();
        if (coalesce) {
            f.main.runPending();
            f.main.advance(seconds(0.01));
        } else {
            f.settle();
        }
        state.ResumeTiming();
    }
    if (f.studio->undoStack().empty()) state.SkipWithError("no undo step was recorded");
    state.counters["allocations"] = benchmark::Counter(double(allocations) / double(ticks));
    state.counters["bytes"] = benchmark::Counter(double(bytes) / double(ticks));
    state.counters["undoSteps"] = benchmark::Counter(double(f.studio->undoStack().size()));
}

void sliderTick(benchmark::State& state) { measureTicks(state, false); }
void coalescedTick(benchmark::State& state) { measureTicks(state, true); }

void copyWholeSet(benchmark::State& state) {
    std::vector<Frame> shots;
    for (std::int64_t i = 0; i < state.range(0); ++i) shots.push_back(shotAt(std::size_t(i)));
    std::size_t ticks = 0, allocations = 0;
    for (auto _ : state) {
        ++ticks;
        const std::size_t a0 = tAllocations;
        std::vector<Frame> copy = shots;
        allocations += tAllocations - a0;
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["allocations"] = benchmark::Counter(double(allocations) / double(ticks));
}

BENCHMARK(sliderTick)->Arg(200)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(coalescedTick)->Arg(200)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(copyWholeSet)->Arg(200)->Arg(2'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmo
