// The window's command table on sets of 30 and 20,000 shots. The window computes it
// after every change of the studio (each edit, selection, message), so it has to fit
// well inside a frame: the budget is 0.17 ms, 1 % of a 60 Hz frame.
//
// - commandTable: gathering the inputs from the studio and computing the table, with
//   nothing changed since the last time (the studio's counts are cached).
// - afterEdit: the same right after a pick flag changed (one undo step each time), on
//   an untitled set and on a saved project, whose save word asks whether any shot
//   differs from the saved file. Only the table is timed, not the edit.
// - tableOnly: the pure function over inputs already gathered.
// - peer qtApply: what Qt spends putting a changed table on the menus' actions (the
//   window's next step after every table), the same table flipped between two states.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>

#include <chrono>
#include <memory>

#include "app/CommandMenus.h"
#include "app/CommandRunner.h"
#include "app/Commands.h"
#include "app/Kelmo.h"
#include "platform/defaults/UserDefaults.h"
#include "ShotSets.h"
#include "platform/dispatch/ManualMainExecutor.h"

namespace kelmo {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "Shell_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

using bench::shotAt;

// The application over a set of `count` shots, the middle one current.
struct Open {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    std::unique_ptr<Kelmo> kelmo;

    Open(std::size_t count, bool saved) {
        application();
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.activeProcessors = 4;
        environment.loader = [](const Frame&, double, double) -> Source { throw Problem("not decoded here"); };
        kelmo = std::make_unique<Kelmo>(environment);
        Session session;
        for (std::size_t i = 0; i < count; ++i) session.items.push_back(shotAt(i));
        session.selected = session.items[count / 2].url;
        Studio& studio = kelmo->studio();
        if (saved) {
            auto file = ProjectFile::make();
            file->url = Url::fromFilePath("/projects/Trip.kelmo");
            file->savedItems = session.items.toVector();
            studio.setProject(file);
        }
        studio.replaceSession(std::move(session));
        studio.rebuildPositions();
        commandTable(gatherCommandInputs(*kelmo, true));  // the caches, as after the first redraw
    }
};

void commandTableBench(benchmark::State& state) {
    Open open(std::size_t(state.range(0)), false);
    for (auto _ : state) benchmark::DoNotOptimize(commandTable(gatherCommandInputs(*open.kelmo, true)));
    state.counters["shots"] = double(state.range(0));
}

void afterEditBench(benchmark::State& state, bool saved) {
    Open open(std::size_t(state.range(0)), saved);
    Studio& studio = open.kelmo->studio();
    bool pick = false;
    for (auto _ : state) {
        pick = !pick;
        studio.setShotFlag(pick ? std::optional(ShotFlag::reject) : std::nullopt);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(commandTable(gatherCommandInputs(*open.kelmo, true)));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        open.main.runPending();
    }
    state.counters["shots"] = double(state.range(0));
}

void tableOnlyBench(benchmark::State& state) {
    Open open(std::size_t(state.range(0)), false);
    const CommandInputs inputs = gatherCommandInputs(*open.kelmo, true);
    for (auto _ : state) benchmark::DoNotOptimize(commandTable(inputs));
}

void qtApplyBench(benchmark::State& state) {
    Open open(std::size_t(state.range(0)), false);
    QMainWindow window;
    CommandRunner runner(*open.kelmo, {});
    CommandMenus menus(runner, window);
    CommandInputs inputs = gatherCommandInputs(*open.kelmo, true);
    const CommandTable shown = commandTable(inputs);
    inputs.busy = true;  // a long task starts: most items change
    const CommandTable blocked = commandTable(inputs);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        menus.apply(flip ? blocked : shown);
    }
}

BENCHMARK(commandTableBench)->Name("commandTable")->Arg(30)->Arg(20'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(afterEditBench, untitled, false)
    ->Name("afterEdit/untitled")->Arg(30)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(afterEditBench, saved, true)
    ->Name("afterEdit/saved")->Arg(30)->Arg(20'000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(tableOnlyBench)->Name("tableOnly")->Arg(20'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(qtApplyBench)->Name("peer qtApply")->Arg(20'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmo
