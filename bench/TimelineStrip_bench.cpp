// The timeline strip on a long edit: 20,000 cuts, 8 video layers and 50 sounds, at
// zoom 16 in a strip 1,200 points wide. One frame of an edit is a new draft whose cut
// timing changed (the spacing of all 20,000 cells is made again) followed by a paint
// of what the view shows: the ruler, the cells of the window, the row area. The
// budget is one 60 Hz frame, 16.7 ms.
//
// - strip/edit: a trim of one cut (new starts), then the paint.
// - strip/scroll: a scroll by one view, then the paint (the spacing is kept).
// - spacing: TimelineSpacing::make alone for the 20,000 cuts.
// - peer qtGraphics/edit: Qt's QGraphicsView over a scene with one rectangle and one
//   text item per cut, every item moved to its new place (the same relayout of all
//   cells), then the view's paint of the same window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QScrollBar>

#include <memory>
#include <random>

#include "platform/dispatch/ManualMainExecutor.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/strip/TimelineSpacing.h"
#include "timeline/strip/views/TimelineRowArea.h"
#include "timeline/strip/views/TimelineStrip.h"
#include "timeline/strip/views/TimelineStripContent.h"

namespace kelmo {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "TimelineStrip_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

constexpr std::size_t kCuts = 20'000;
constexpr int kOffered = 1212;  // 1,200 points of cells
constexpr double kZoom = 16;

// The long edit: cuts of 0.3 … 12 s over 40 clips, keyframes on every tenth cut,
// eight layers and fifty sounds with their analyses.
struct LongEdit {
    std::shared_ptr<TimelineDraft> draft = std::make_shared<TimelineDraft>();
    std::unordered_map<Url, AudioAnalysis> analyses;

    LongEdit() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> length(0.3, 12);
        for (int c = 0; c < 40; ++c) {
            TimelineMedia media;
            media.frame.url = Url::fromFilePath("/bench/clip" + std::to_string(c) + ".mov");
            media.duration = 60;
            media.frameDuration = 1.0 / 25;
            media.size = {1920, 1080};
            media.hasAudio = c % 3 != 0;
            draft->addMedia(media);
        }
        std::vector<TimelineCut> cuts;
        for (std::size_t i = 0; i < kCuts; ++i) {
            TimelineCut cut;
            cut.source = Url::fromFilePath("/bench/clip" + std::to_string(i % 40) + ".mov");
            cut.start = 1;
            cut.end = 1 + length(random);
            cut.muted = i % 17 == 0;
            if (i % 10 == 0) {
                ClipMotion motion;
                for (int k = 0; k < 4; ++k) motion.keys.push_back({cut.start + (cut.end - cut.start) * k / 4, {}});
                cut.motion = motion;
            }
            cuts.push_back(cut);
        }
        draft->cuts = PersistentVector<TimelineCut>(cuts);
        draft->reindex();
        for (int l = 0; l < 8; ++l) {
            VideoLayer layer;
            layer.source = Url::fromFilePath("/bench/clip" + std::to_string(l) + ".mov");
            layer.offset = 30.0 * l;
            layer.end = 20;
            draft->canvas.layers.push_back(layer);
        }
        for (int s = 0; s < 50; ++s) {
            TimelineSound sound;
            sound.source = Url::fromFilePath("/bench/sound" + std::to_string(s) + ".wav");
            sound.offset = 12.0 * s;
            sound.end = 180;
            sound.role = TimelineRole(s % 3);
            sound.level.fadeIn = 2;
            sound.level.fadeOut = 3;
            draft->sounds.push_back(sound);
            AudioAnalysis analysis;
            analysis.duration = 180;
            std::uniform_real_distribution<float> peak(0, 1);
            for (int p = 0; p < 18000; ++p) analysis.peaks.push_back(peak(random));
            for (double t = 0.25; t < 180; t += 0.5) analysis.hits.push_back(t);
            analysis.tempo = 120;
            analyses.emplace(sound.source, analysis);
        }
        draft->reindex();
    }

    // The same edit with cut `i` one frame shorter: new starts from there on.
    std::shared_ptr<TimelineDraft> trimmed(std::size_t i, bool shorter) const {
        auto next = std::make_shared<TimelineDraft>(*draft);
        next->undo.clear();
        next->cuts.update(i, [&](TimelineCut& cut) { cut.end += shorter ? -0.04 : 0; });
        next->reindex();
        return next;
    }
};

const LongEdit& longEdit() {
    static LongEdit edit;
    return edit;
}

struct StillPlayer : StripPlayhead {
    double now = 0;
    double time() const override { return now; }
    bool playing() const override { return false; }
    void seek(double t) override { now = t; }
    void scrub(double t) override { now = t; }
    void stopPlayback() override {}
    void refreshStill() override {}
};

void paintView(TimelineStrip& strip) {
    strip.viewport()->repaint();
    strip.rowArea()->viewport()->repaint();
}

void stripEditBench(benchmark::State& state) {
    application();
    const LongEdit& edit = longEdit();
    ManualMainExecutor main;  // the artwork waits never end: only layout and paint are timed
    StillPlayer player;
    TimelineStrip strip(main);
    strip.setPlayer(&player);
    strip.setAnalyses(edit.analyses);
    strip.setZoom(kZoom);
    strip.setDraft(edit.draft);
    strip.resize(kOffered, strip.height());
    strip.show();
    QApplication::processEvents();
    // Somewhere in the middle of the edit, where the sounds and layers are.
    strip.horizontalScrollBar()->setValue(strip.horizontalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    const auto drafts = std::array{edit.trimmed(kCuts / 3, true), edit.trimmed(kCuts / 3, false)};
    std::size_t frame = 0;
    const void* lastSpacing = nullptr;
    std::size_t rebuilt = 0;
    for (auto _ : state) {
        strip.setDraft(drafts[frame++ % 2]);
        paintView(strip);
        const void* spacing = strip.currentLayout()->spacing.get();
        rebuilt += spacing != lastSpacing;
        lastSpacing = spacing;
    }
    state.counters["cuts"] = double(kCuts);
    state.counters["spacings made/frame"] = double(rebuilt) / double(state.iterations());
    state.counters["content width (pt)"] = strip.currentLayout()->spacing->width;
}

void stripScrollBench(benchmark::State& state) {
    application();
    const LongEdit& edit = longEdit();
    ManualMainExecutor main;
    StillPlayer player;
    TimelineStrip strip(main);
    strip.setPlayer(&player);
    strip.setAnalyses(edit.analyses);
    strip.setZoom(kZoom);
    strip.setDraft(edit.draft);
    strip.resize(kOffered, strip.height());
    strip.show();
    QApplication::processEvents();
    QScrollBar* bar = strip.horizontalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + strip.viewport()->width();
        bar->setValue(next > bar->maximum() ? 0 : next);
        paintView(strip);
    }
}

void spacingBench(benchmark::State& state) {
    const LongEdit& edit = longEdit();
    for (auto _ : state) {
        auto spacing = TimelineSpacing::make(*edit.draft, 1200 * kZoom);
        benchmark::DoNotOptimize(spacing->width);
    }
}

void qtGraphicsBench(benchmark::State& state) {
    application();
    const LongEdit& edit = longEdit();
    QGraphicsScene scene;
    std::vector<QGraphicsRectItem*> cells;
    std::vector<QGraphicsSimpleTextItem*> titles;
    auto spacing = TimelineSpacing::make(*edit.draft, 1200 * kZoom);
    for (std::size_t i = 0; i < kCuts; ++i) {
        auto* cell = scene.addRect(QRectF(spacing->origins[i] + 2, 28, spacing->widths[i] - 4, 81), QPen(Qt::white),
                                   QBrush(QColor(48, 48, 48)));
        cells.push_back(cell);
        auto* title = scene.addSimpleText(QStringLiteral("clip%1.mov").arg(i % 40));
        title->setBrush(Qt::white);
        title->setPos(spacing->origins[i] + 10, 34);
        titles.push_back(title);
    }
    scene.setSceneRect(0, 0, spacing->width, 240);
    QGraphicsView view(&scene);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(kOffered, 240);
    view.show();
    QApplication::processEvents();
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
    const auto drafts = std::array{edit.trimmed(kCuts / 3, true), edit.trimmed(kCuts / 3, false)};
    std::size_t frame = 0;
    for (auto _ : state) {
        auto next = TimelineSpacing::make(*drafts[frame++ % 2], 1200 * kZoom);
        for (std::size_t i = 0; i < kCuts; ++i) {
            cells[i]->setRect(QRectF(next->origins[i] + 2, 28, next->widths[i] - 4, 81));
            titles[i]->setPos(next->origins[i] + 10, 34);
        }
        view.viewport()->repaint();
    }
    state.counters["cuts"] = double(kCuts);
}

BENCHMARK(stripEditBench)->Name("strip/edit")->Unit(benchmark::kMillisecond);
BENCHMARK(stripScrollBench)->Name("strip/scroll")->Unit(benchmark::kMillisecond);
BENCHMARK(spacingBench)->Name("spacing")->Unit(benchmark::kMillisecond);
BENCHMARK(qtGraphicsBench)->Name("peer qtGraphics/edit")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelmo
