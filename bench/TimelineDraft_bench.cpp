// The timeline draft's undo on a long timeline: 20,000 cuts, each with a keyed motion
// (four keys) and a level. A split in the middle with its undo snapshot beside one
// plain copy of the cut list (what a snapshot of a copied list would cost), and the
// memory that 80 undo steps of splits hold beside one plain copy's.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "timeline/model/TimelineDraft.h"

namespace {

// Bytes live on the heap, counted by the program's own operator new and delete.
std::atomic<long long> liveBytes{0};

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    liveBytes += (long long)malloc_usable_size(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    liveBytes -= (long long)malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace kelmo;

constexpr int kCuts = 20'000;

TimelineDraft longTimeline() {
    TimelineDraft draft;
    TimelineMedia media;
    media.frame.url = Url::fromFilePath("/Users/me/Shoots/Trip day/C0001.mov");
    media.duration = 600;
    media.frameDuration = 1.0 / 25;
    media.size = {1920, 1080};
    media.hasAudio = true;
    draft.addMedia(media);
    std::vector<TimelineCut> cuts;
    for (int i = 0; i < kCuts; ++i) {
        TimelineCut cut;
        cut.source = media.frame.url;
        cut.start = (i % 100) * 2.0;
        cut.end = cut.start + 2;
        ClipMotion motion;
        for (int k = 0; k < 4; ++k) {
            LayerPose pose;
            pose.x = 0.2 * k;
            motion.keys.push_back({cut.start + 0.5 * k, pose});
        }
        cut.motion = motion;
        cut.sound = TimelineLevel{0.8, 0.2, 0.2};
        cuts.push_back(cut);
    }
    draft.cuts = PersistentVector<TimelineCut>(cuts);
    draft.reindex();
    return draft;
}

// The middle of the n-th cut counted on from the middle of the timeline, skipping
// the piece the previous split made, so that every call splits a whole 2 s cut.
double middle(const TimelineDraft& draft, int n) {
    return draft.starts[std::size_t(kCuts / 4 + 2 * (n % (kCuts / 4)))] + 1.0;
}

void BM_PlainCopyOfTheCutList(benchmark::State& state) {
    const std::vector<TimelineCut> cuts = longTimeline().cuts.toVector();
    for (auto _ : state) {
        std::vector<TimelineCut> copy = cuts;
        benchmark::DoNotOptimize(copy.data());
    }
    state.counters["cuts"] = double(cuts.size());
}

void BM_SplitInTheMiddleWithSnapshot(benchmark::State& state) {
    TimelineDraft draft = longTimeline();
    int n = 0;
    for (auto _ : state) {
        auto landing = draft.apply(TimelineDraft::Action::of(TimelineDraft::Action::Kind::split), std::nullopt,
                                   middle(draft, n++));
        if (!landing) state.SkipWithError("a split was refused");
        benchmark::DoNotOptimize(landing);
    }
    state.counters["cuts"] = double(draft.cuts.size());
}

void BM_UndoMemory(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<TimelineCut> plain = longTimeline().cuts.toVector();
        long long before = liveBytes;
        std::vector<TimelineCut>* copy = new std::vector<TimelineCut>(plain);
        const long long oneCopy = liveBytes - before;
        delete copy;

        TimelineDraft draft = longTimeline();
        before = liveBytes;
        state.ResumeTiming();
        for (int i = 0; i < 80; ++i)
            draft.apply(TimelineDraft::Action::of(TimelineDraft::Action::Kind::split), std::nullopt, middle(draft, i));
        state.PauseTiming();
        const long long held = liveBytes - before;
        state.counters["undo_steps"] = double(draft.undo.size());
        state.counters["one_copy_MB"] = double(oneCopy) / 1e6;
        state.counters["undo_80_MB"] = double(held) / 1e6;
        state.counters["ratio"] = double(held) / double(oneCopy);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlainCopyOfTheCutList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitInTheMiddleWithSnapshot)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_UndoMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
