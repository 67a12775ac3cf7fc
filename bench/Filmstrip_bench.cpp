// The filmstrip scrolled a viewport per frame, at the width it has in a 1260 × 830
// window (the canvas column beside the inspector), on sets of 300 and 20,000 shots
// that all have thumbnails. Each frame moves the strip by one viewport and lays out
// and paints it at once, as a flick through the set would; the tiles painted report
// themselves to the studio, as on screen. The budget is 2 ms a frame, and the large
// set may cost at most 1.2× the small one: the list lays out uniform cells and paints
// only the ones in view, so its cost must not grow with the set.
//
// - strip: our strip (tile delegate with pictures, outline, badges, the reports).
// - peer qtList: Qt's own QListView over a plain string model of the same size in
//   the same uniform horizontal cells, with its default delegate, scrolled the same.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QStringListModel>

#include <memory>

#include "app/FilmstripView.h"
#include "app/Kelmo.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "ShotSets.h"

namespace kelmo {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "Filmstrip_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The strip's width in the default window: 1260 less the editor's margins (20 + 20),
// the inspector (294) and the gap beside it (19).
constexpr int kStripWidth = 907;

// One frame: a viewport further on (back to the start at the end), laid out and
// painted now.
void scrollOneViewport(QListView& list) {
    QScrollBar* bar = list.horizontalScrollBar();
    const int next = bar->value() + list.viewport()->width();
    bar->setValue(next > bar->maximum() ? 0 : next);
    list.viewport()->repaint();
}

void stripBench(benchmark::State& state) {
    application();
    ManualMainExecutor main;
    StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
    environment.activeProcessors = 4;
    environment.loader = [](const Frame&, double, double) -> Source { throw Problem("not decoded here"); };
    Kelmo kelmo(environment);
    Studio& studio = kelmo.studio();
    const auto count = std::size_t(state.range(0));
    Session session;
    std::unordered_map<Url, Picture> thumbs;
    // One small picture shared by every shot, as the studio's thumbnails are 132 × 88.
    Picture thumb(132, 88, pixel::PixelFormat::RGBA8);
    for (std::size_t i = 0; i < count; ++i) {
        session.items.push_back(bench::shotAt(i));
        thumbs.emplace(session.items.back().url, thumb);
    }
    session.selected = session.items[0].url;
    studio.replaceSession(std::move(session));
    studio.filmstrip().setThumbs(std::move(thumbs));

    FilmstripView strip(studio);
    strip.resize(kStripWidth, FilmstripView::kHeight);
    strip.show();
    QApplication::processEvents();
    std::size_t reported = 0;
    strip.list()->setReporter([&reported](const Url&) { ++reported; });
    for (auto _ : state) {
        scrollOneViewport(*strip.list());
        QApplication::processEvents();  // the queued reports of the painted tiles
    }
    state.counters["shots"] = double(count);
    state.counters["reported/frame"] = double(reported) / double(state.iterations());
}

void qtListBench(benchmark::State& state) {
    application();
    QStringList names;
    for (std::size_t i = 0; i < std::size_t(state.range(0)); ++i)
        names.push_back(QStringLiteral("IMG_%1.JPG").arg(i));
    QStringListModel model(names);
    QListView list;
    list.setModel(&model);
    list.setFlow(QListView::LeftToRight);
    list.setWrapping(false);
    list.setUniformItemSizes(true);
    list.setGridSize(QSize(82, 60));
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.resize(kStripWidth - 150, 66);
    list.show();
    QApplication::processEvents();
    for (auto _ : state) {
        scrollOneViewport(list);
        QApplication::processEvents();
    }
    state.counters["shots"] = double(state.range(0));
}

BENCHMARK(stripBench)->Name("strip")->Arg(300)->Arg(20'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(qtListBench)->Name("peer qtList")->Arg(300)->Arg(20'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelmo
