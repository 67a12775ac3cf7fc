// The Grade Shoot sheet's review strip with 20,000 shots: opened (the tiles set and
// the list laid out and painted once) and scrolled end to end a viewport at a time,
// each viewport painted at once, at the strip's width in the ideal sheet (982 less
// the margins). Every tile has a poster; each painted tile that wants a render asks
// for it, and the counter shows that only the tiles in view ask.
//
// - strip: our strip (tile delegate with pictures, badges, ring and include button).
// - peer qtList: Qt's own QListView over a plain string model of 20,000 rows in the
//   same uniform horizontal cells, with its default delegate, opened and scrolled the
//   same way.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QStringListModel>

#include "shoot/views/ShootStrip.h"

namespace kelmo {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "ShootStrip_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

constexpr int kShots = 20'000;
constexpr int kWidth = 982 - 44;

// Scrolls from the start to the end, a viewport per step, painting each; the steps taken.
int scrollEndToEnd(QListView& list) {
    QScrollBar* bar = list.horizontalScrollBar();
    bar->setValue(0);
    int steps = 0;
    while (true) {
        list.viewport()->repaint();
        QApplication::processEvents();
        ++steps;
        if (bar->value() >= bar->maximum()) break;
        bar->setValue(bar->value() + list.viewport()->width());
    }
    return steps;
}

void strip(benchmark::State& state) {
    application();
    QImage poster(132, 88, QImage::Format_RGBA8888);
    poster.fill(QColor(90, 110, 130));
    std::vector<shoot::TileData> tiles;
    tiles.reserve(kShots);
    for (int i = 0; i < kShots; ++i) {
        shoot::TileData t;
        t.url = Url::fromFilePath("/shoot/IMG_" + std::to_string(i) + (i % 7 == 0 ? ".mov" : ".jpg"));
        t.name = QString::fromStdString(t.url.lastPathComponent());
        t.isClip = i % 7 == 0;
        t.isIncluded = i % 5 != 0;
        t.isReference = i == 0;
        if (i % 11 == 0) t.warning = QStringLiteral("Check highlights");
        t.poster = poster;
        tiles.push_back(std::move(t));
    }
    std::int64_t asked = 0, steps = 0;
    for (auto _ : state) {
        shoot::ShootStripView view;
        view.tileDelegate().wantsImage = [&asked](const shoot::TileData&) { ++asked; };
        view.resize(kWidth, 82);
        view.stripModel().setTiles(tiles);
        view.show();
        QApplication::processEvents();
        steps += scrollEndToEnd(view);
    }
    state.counters["renders asked per viewport"] = double(asked) / double(steps);
    state.counters["viewports"] = double(steps) / double(state.iterations());
}

void qtList(benchmark::State& state) {
    application();
    QStringList rows;
    rows.reserve(kShots);
    for (int i = 0; i < kShots; ++i) rows.push_back(QStringLiteral("IMG_%1.jpg").arg(i));
    std::int64_t steps = 0;
    for (auto _ : state) {
        QStringListModel model(rows);
        QListView view;
        view.setFlow(QListView::LeftToRight);
        view.setWrapping(false);
        view.setUniformItemSizes(true);
        view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.setGridSize(QSize(114, 72));
        view.setModel(&model);
        view.resize(kWidth, 82);
        view.show();
        QApplication::processEvents();
        steps += scrollEndToEnd(view);
    }
    state.counters["viewports"] = double(steps) / double(state.iterations());
}

BENCHMARK(strip)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(qtList)->Name("peer qtList")->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace kelmo

BENCHMARK_MAIN();
