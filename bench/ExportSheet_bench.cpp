// The export sheet's redraw values for a 20,000-item set (counts, notice, output
// row, destination and main button), beside the floor any pass over the scope pays:
// one plain pass over the same files that reads each extension and counts the clips.
//
// - SheetRedraw: a redraw after a change outside the document (a thumbnail came in,
//   the progress moved), with the counts the sheet keeps from the redraw before.
// - SheetRedrawOneLeftOut: one file ticked off and on again in turn, then a redraw.
// - SheetRedrawAfterShotEdit: one shot of the scope changed (its version), then a redraw.
// - SheetFirstRedraw: the redraw when the sheet opens or the scope changes, which counts
//   the whole scope; /1 with a file left out, which also finds the files by URL.
// - ScopeFetch: the scope's files as the sheet takes them from the studio, shared with
//   the document (/0 the entire set, /1 the picks), beside ScopeCopy, the frames
//   copied out as exportItems does.
#include "BenchContext.h"

#include "delivery/DeliverySheetModel.h"
#include "delivery/ScopeTally.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "records/FileKinds.h"
#include "studio/Studio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelmo {
namespace {

constexpr int kItems = 20'000;

const PersistentVector<Frame>& shoot() {
    static const PersistentVector<Frame> files = [] {
        PersistentVector<Frame> made;
        for (int i = 0; i < kItems; ++i) {
            Frame frame{Url::fromFilePath("/home/me/Shoots/2026 Coast/IMG_" + std::to_string(i) +
                                          (i % 5 == 0 ? ".MOV" : ".jpg"))};
            frame.versionB = i % 7 == 0;
            if (i % 7 == 0) frame.flag = ShotFlag::pick;
            made.push_back(std::move(frame));
        }
        return made;
    }();
    return files;
}

struct Redraw {
    std::unordered_map<Url, std::string> failures;
    DeliveryInputs inputs;
    DeliverySheetState sheet;
    ScopeTally tally;

    Redraw() {
        inputs.scopeFiles = shoot();
        inputs.failures = &failures;
        inputs.missingLUT = [](const Frame& frame) { return frame.grade.camera.has_value(); };
        inputs.project = Url::fromFilePath("/home/me/Shoots/2026 Coast/Coast.kelmo");
        inputs.setCount = shoot().size();
    }
    DeliveryView draw() { return DeliverySheetModel::compute(inputs, sheet, tally); }
};

void BM_SheetRedraw(benchmark::State& state) {
    Redraw redraw;
    redraw.draw();
    for (auto _ : state) {
        DeliveryView view = redraw.draw();
        benchmark::DoNotOptimize(view);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SheetRedrawOneLeftOut(benchmark::State& state) {
    Redraw redraw;
    redraw.sheet.checklist.setIncluded(shoot()[9].url, false);
    redraw.draw();
    bool out = true;
    for (auto _ : state) {
        out = !out;
        redraw.sheet.checklist.setIncluded(shoot()[9].url, !out);
        DeliveryView view = redraw.draw();
        benchmark::DoNotOptimize(view);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SheetRedrawAfterShotEdit(benchmark::State& state) {
    Redraw redraw;
    redraw.sheet.checklist.setIncluded(shoot()[9].url, false);
    redraw.draw();
    std::size_t tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t at = (tick++ * 7919) % kItems;
        redraw.inputs.scopeFiles.update(at, [](Frame& frame) { frame.versionB = !frame.showsVersionB(); });
        state.ResumeTiming();
        DeliveryView view = redraw.draw();
        benchmark::DoNotOptimize(view);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SheetFirstRedraw(benchmark::State& state) {
    Redraw redraw;
    if (state.range(0)) redraw.sheet.checklist.setIncluded(shoot()[9].url, false);
    for (auto _ : state) {
        ScopeTally fresh;
        DeliveryView view = DeliverySheetModel::compute(redraw.inputs, redraw.sheet, fresh);
        benchmark::DoNotOptimize(view);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// The floor: one pass reading every file's extension, as any count must.
void BM_PlainExtensionPass(benchmark::State& state) {
    for (auto _ : state) {
        const auto clips = std::count_if(shoot().begin(), shoot().end(),
                                         [](const Frame& frame) { return isClipFile(frame.url.encodedPath()); });
        benchmark::DoNotOptimize(clips);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

// A studio holding the 20,000 files, its scope the entire set (0) or the picks (1).
struct ScopeStudio {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    std::unique_ptr<Studio> studio;

    explicit ScopeStudio(bool picks) {
        studio = std::make_unique<Studio>(StudioEnvironment{&main, true, &defaults, 8'000'000'000ull});
        Session session;
        session.items = shoot();
        studio->replaceSession(std::move(session));
        studio->view().setScope(picks ? ExportScope::picks : ExportScope::entireSet);
    }
};

void BM_ScopeFetch(benchmark::State& state) {
    ScopeStudio f(state.range(0) != 0);
    for (auto _ : state) {
        PersistentVector<Frame> files = f.studio->exportScope();
        benchmark::DoNotOptimize(files);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_ScopeCopy(benchmark::State& state) {
    ScopeStudio f(state.range(0) != 0);
    for (auto _ : state) {
        std::vector<Frame> files = f.studio->exportItems();
        benchmark::DoNotOptimize(files.data());
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_SheetRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetRedrawOneLeftOut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetRedrawAfterShotEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetFirstRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainExtensionPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScopeFetch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScopeCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmo
