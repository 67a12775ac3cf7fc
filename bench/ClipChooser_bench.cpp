// The clip chooser of the timeline editor with 20,000 project clips, as the user
// types "clip_1" one key at a time.
//
// - filter: one search run over the 20,000 file names, lowered in the user's locale
//   (what the pool thread does after the 90 ms wait), for a short and a longer text.
// - keystroke: what the main thread does for one key: the field's text change (the
//   search cancels the last run and sets its wait) and, when the result comes back,
//   the list's model reset, layout and paint of the visible rows.
// - peer qtProxy: Qt's own QSortFilterProxyModel over a QStringListModel of the same
//   names with a case-insensitive fixed-string filter, which a plain Qt list runs on
//   the main thread at every key, its view painted the same way.
//
// The figure to hold against one 60 Hz frame (16.7 ms) is keystroke, timed as the main
// thread's own processor time (its waits for the pool take none), with the worst key
// as a counter; filter runs off the main thread.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/strip/ClipChooser.h"
#include "timeline/strip/views/TimelineMovieChooser.h"

namespace kelmo {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "ClipChooser_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

constexpr int kClips = 20'000;

// Processor seconds the calling thread has used.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<Frame> projectClips() {
    std::vector<Frame> clips;
    clips.reserve(kClips);
    for (int i = 0; i < kClips; ++i) {
        const std::string name = (i % 3 == 0 ? "Clip_" : i % 3 == 1 ? "A001_C0" : "Interview take ") + std::to_string(i);
        clips.push_back(Frame{Url::fromFilePath("/Volumes/Card/Shoot " + std::to_string(i / 500) + "/" + name + ".mov")});
    }
    return clips;
}

void filter(benchmark::State& state, const char* text) {
    const auto names = ClipChooser::names(projectClips());
    std::size_t kept = 0;
    for (auto _ : state) {
        const auto result = ClipChooser::filter(names, text);
        kept = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["kept"] = double(kept);
    state.counters["clips"] = kClips;
}

void keystroke(benchmark::State& state) {
    application();
    ManualMainExecutor main;
    TimelineMovieChooser chooser(main, projectClips(), {}, {}, true, {});
    chooser.show();
    QApplication::processEvents();
    int resets = 0;
    QObject::connect(chooser.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const QString typed = QStringLiteral("clip_1");
    int key = 0;
    double worst = 0;
    for (auto _ : state) {
        ++key;
        const int before = resets;
        const double start = threadSeconds();
        // The key: the text changes and the search sets its wait (no filter yet).
        chooser.searchField()->setText(typed.left(1 + key % typed.size()));
        // The wait passes and the pool filters, while this thread only waits.
        main.advance(std::chrono::milliseconds(90));
        // The result arrives: the model resets and the visible rows are painted.
        if (!main.runUntil([&] { return resets > before; })) state.SkipWithError("no search result");
        chooser.list()->viewport()->repaint();
        QApplication::processEvents();
        const double used = threadSeconds() - start;
        worst = std::max(worst, used);
        state.SetIterationTime(used);
    }
    state.counters["clips"] = kClips;
    state.counters["worst key ms"] = worst * 1000;
}

void qtProxy(benchmark::State& state) {
    application();
    QStringList names;
    for (const Frame& clip : projectClips()) names << QString::fromStdString(clip.url.lastPathComponent());
    QStringListModel source(names);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QListView view;
    view.setModel(&proxy);
    view.setUniformItemSizes(true);
    view.resize(310, 320);
    view.show();
    QApplication::processEvents();
    const QString typed = QStringLiteral("clip_1");
    int key = 0;
    double worst = 0;
    for (auto _ : state) {
        ++key;
        const double start = threadSeconds();
        proxy.setFilterFixedString(typed.left(1 + key % typed.size()));
        view.viewport()->repaint();
        QApplication::processEvents();
        const double used = threadSeconds() - start;
        worst = std::max(worst, used);
        state.SetIterationTime(used);
    }
    state.counters["clips"] = kClips;
    state.counters["worst key ms"] = worst * 1000;
}

BENCHMARK_CAPTURE(filter, short, "c")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(filter, word, "clip_1")->Unit(benchmark::kMillisecond);
BENCHMARK(keystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1);
BENCHMARK(qtProxy)->Name("peer qtProxy")->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1);

}  // namespace
}  // namespace kelmo

BENCHMARK_MAIN();
