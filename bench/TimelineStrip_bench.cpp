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
// - playback/frame: the whole editor window playing a timeline of 200 one-second cuts
//   (four 640 × 360 clips): the main thread's processor time from one played frame to
//   the next (the player's tick, the window reading the editor, the strip's playhead,
//   the paint). While playing only the playhead and the time move, so this is the
//   cost of one frame of playback on the main thread, whatever the strip holds.
// - peer qtWidget/playhead: a plain Qt widget line moved one step over a 1,200-point
//   scrolled content and painted, per frame: the least a moving playhead costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QScrollBar>

#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QPainter>
#include <QVBoxLayout>

#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/qt/QtMainExecutor.h"
#include "studio/Studio.h"
#include "TimelineBenchProject.h"
#include "timeline/editor/TimelineStudio.h"
#include "timeline/editor/views/PlayerPreview.h"
#include "timeline/editor/views/TimelineEditorSheet.h"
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



double threadSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void playbackFrameBench(benchmark::State& state) {
    application();
    constexpr std::size_t kPlayedCuts = 200;
    bench::TimelineBenchProject project(kPlayedCuts, 640, 360);
    static QtMainExecutor& main = *new QtMainExecutor;  // background results may still arrive at exit
    bench::TimelineBenchWindow window(main, project.session);
    TimelineStudio& editor = window.sheet->editor();
    TimelinePlayer& player = dynamic_cast<PlayerPreview&>(editor.player()).player();
    QElapsedTimer waited;
    waited.start();
    while (!(editor.draft() && player.playback().hasProgram()) && waited.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!editor.draft() || editor.cutCount() != kPlayedCuts || !player.playback().hasProgram()) {
        state.SkipWithError("the editor did not open the timeline");
        return;
    }
    editor.togglePlayback();
    // The first frames, before the measured ones.
    while (player.playback().publishedFrames() < 5 && waited.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    double total = 0;
    for (auto _ : state) {
        if (!player.playing()) editor.togglePlayback();  // the end: from the start again
        // Waits in the event loop (no processor time) until the next frame is shown.
        QEventLoop loop;
        QObject::connect(&player, &TimelinePlayer::imageChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        const double start = threadSeconds();
        loop.exec();
        const double spent = threadSeconds() - start;
        total += spent;
        state.SetIterationTime(spent);
    }
    state.counters["cuts"] = double(kPlayedCuts);
    state.counters["main ms/frame"] = total * 1000 / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    editor.togglePlayback();
}

// A line 2 points wide moved one step at a time across a scrolled content.
class PlayheadLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(42, 191, 255)); }
};

void qtPlayheadBench(benchmark::State& state) {
    application();
    QScrollArea area;
    auto* content = new QWidget;
    content->resize(4800, 234);
    auto* line = new PlayheadLine(content);
    line->resize(2, 234);
    area.setWidget(content);
    area.resize(kOffered, 250);
    area.show();
    QApplication::processEvents();
    int x = 0;
    for (auto _ : state) {
        x = (x + 3) % 4800;
        line->move(x, 0);
        area.horizontalScrollBar()->setValue(std::max(0, x - 180));
        area.viewport()->repaint();
    }
}

BENCHMARK(stripEditBench)->Name("strip/edit")->Unit(benchmark::kMillisecond);
BENCHMARK(stripScrollBench)->Name("strip/scroll")->Unit(benchmark::kMillisecond);
BENCHMARK(spacingBench)->Name("spacing")->Unit(benchmark::kMillisecond);
BENCHMARK(qtGraphicsBench)->Name("peer qtGraphics/edit")->Unit(benchmark::kMillisecond);
BENCHMARK(playbackFrameBench)->Name("playback/frame")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(150);
BENCHMARK(qtPlayheadBench)->Name("peer qtWidget/playhead")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelmo
