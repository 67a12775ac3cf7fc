// The export sheet's redraw values for a 20,000-item set (counts, notice, output
// row, destination and main button), with nothing left out and with one file left
// out, beside the floor any redraw pays: one plain pass over the same files that
// reads each extension and counts the clips.
#include "BenchContext.h"

#include "delivery/DeliverySheetModel.h"
#include "records/FileKinds.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelmo {
namespace {

constexpr int kItems = 20'000;

const std::vector<Frame>& shoot() {
    static const std::vector<Frame> files = [] {
        std::vector<Frame> made;
        for (int i = 0; i < kItems; ++i) {
            Frame frame{Url::fromFilePath("/home/me/Shoots/2026 Coast/IMG_" + std::to_string(i) +
                                          (i % 5 == 0 ? ".MOV" : ".jpg"))};
            frame.versionB = i % 7 == 0;
            made.push_back(std::move(frame));
        }
        return made;
    }();
    return files;
}

void redraw(benchmark::State& state, bool oneLeftOut) {
    const std::unordered_map<Url, std::string> failures;
    DeliveryInputs inputs;
    inputs.scopeFiles = &shoot();
    inputs.failures = &failures;
    inputs.missingLUT = [](const Frame& frame) { return frame.grade.camera.has_value(); };
    inputs.project = Url::fromFilePath("/home/me/Shoots/2026 Coast/Coast.kelmo");
    inputs.setCount = shoot().size();
    DeliverySheetState sheet;
    if (oneLeftOut) sheet.checklist.setIncluded(shoot()[9].url, false);
    for (auto _ : state) {
        DeliveryView view = DeliverySheetModel::compute(inputs, sheet);
        benchmark::DoNotOptimize(view);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_SheetRedraw(benchmark::State& state) { redraw(state, false); }
void BM_SheetRedrawOneLeftOut(benchmark::State& state) { redraw(state, true); }

// The floor: one pass reading every file's extension, as any count must.
void BM_PlainExtensionPass(benchmark::State& state) {
    for (auto _ : state) {
        const auto clips = std::count_if(shoot().begin(), shoot().end(),
                                         [](const Frame& frame) { return isClipFile(frame.url.encodedPath()); });
        benchmark::DoNotOptimize(clips);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_SheetRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SheetRedrawOneLeftOut)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainExtensionPass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmo
