// A split on a timeline of 2,000 cuts, from the key press until the editor is back at
// the event loop: the command copies the draft and splits the cut under the
// playhead, the refresh hands the player its new program, and the window reads the
// editor again and paints what changed. The budget is one 60 Hz frame, 16.7 ms. Each split is
// undone outside the timing so every iteration splits the same timeline.
//
// - window: the whole editor window (the timeline player, the sheet's refresh and the
//   paint of what changed), as Ctrl+B runs it; command_ms, refresh_ms and paint_ms
//   split the time.
// - controller: the headless editor alone, with a player that only takes the request.
// - peer qtList: Qt's QListView over a QStringListModel of 2,000 rows gaining one row
//   in the middle, laid out and repainted: the same size of list edit in Qt's own view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QThread>
#include <QDialog>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/dispatch/ManualMainExecutor.h"
#include "platform/dispatch/QueueExecutor.h"
#include "studio/Studio.h"
#include "TimelineBenchProject.h"
#include "timeline/editor/TimelineStudio.h"
#include "timeline/editor/views/TimelineEditorSheet.h"

namespace kelmo {
namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "TimelineEditor_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

constexpr double kCutSeconds = bench::TimelineBenchProject::kCutSeconds;
using Project = bench::TimelineBenchProject;


// The playhead inside cut `i`, away from its frames' edges.
double insideCut(std::size_t i) { return double(i) * kCutSeconds + 0.42; }

void window(benchmark::State& state) {
    application();
    const auto count = std::size_t(state.range(0));
    Project project(count);
    // Never destroyed: the player's program builds post to it from their own threads.
    static ManualMainExecutor& main = *new ManualMainExecutor;
    bench::TimelineBenchWindow opened(main, project.session, 4);
    TimelineEditorSheet* sheet = opened.sheet;
    TimelineStudio& editor = sheet->editor();
    for (int i = 0; i < 2000 && !editor.draft(); ++i) {
        main.runPending();
        QApplication::processEvents();
        QThread::msleep(5);
    }
    if (!editor.draft() || editor.cutCount() != count) {
        state.SkipWithError("the editor did not open the timeline");
        return;
    }
    QAction* split = sheet->action(TimelineControl::split);
    std::size_t at = count / 2;
    // Where the time goes: the command, the window's reading of the editor, the paint.
    double command = 0, reading = 0, painting = 0;
    using Steady = std::chrono::steady_clock;
    auto since = [](Steady::time_point t) { return std::chrono::duration<double, std::milli>(Steady::now() - t).count(); };
    for (auto _ : state) {
        state.PauseTiming();
        editor.player().seek(insideCut(at));
        editor.playerChanged();
        QApplication::processEvents();
        state.ResumeTiming();
        auto t = Steady::now();
        split->trigger();  // what Ctrl+B does
        command += since(t);
        t = Steady::now();
        QApplication::sendPostedEvents();
        reading += since(t);
        t = Steady::now();
        QApplication::processEvents();  // back at the event loop: what changed is painted
        painting += since(t);
        state.PauseTiming();
        if (editor.cutCount() != count + 1) state.SkipWithError("the split did not happen");
        editor.undoRedo(false);
        main.runPending();
        at = (at + 7) % count;
        state.ResumeTiming();
    }
    state.counters["cuts"] = double(count);
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["command_ms"] = command / n;
    state.counters["refresh_ms"] = reading / n;
    state.counters["paint_ms"] = painting / n;
}

class NullHost final : public TimelineHost {
public:
    Session session;
    const Session& album() const override { return session; }
    bool choosing() const override { return false; }
    std::vector<Url> marked() const override { return {}; }
    SharedCubeLibrary library() const override { return library_; }
    bool isMissingLUT(const Frame&) const override { return false; }
    std::string projectTitle() const override { return "Bench"; }
    std::optional<Url> projectURL() const override { return std::nullopt; }
    void updateTimeline(const std::vector<TimelineCut>&, const std::vector<TimelineLevel>&,
                        const std::vector<TimelineSound>&, const TimelineCanvas&, double) override {}
    void rememberFileAccess(const std::vector<Url>&, bool) override {}
    std::optional<Url> exportFolder(const ExportDestination&, bool) override { return std::nullopt; }

private:
    SharedCubeLibrary library_ = std::make_shared<const Engine::CubeLibrary>();
};

// A player that keeps the request and its time, and nothing else.
class HeldPlayer final : public TimelinePreview {
public:
    double now = 0, length = 0;
    std::size_t frames = 0;
    double time() const override { return now; }
    bool playing() const override { return false; }
    std::optional<std::string> issue() const override { return std::nullopt; }
    void seek(double t) override { now = std::clamp(t, 0.0, length); }
    void togglePlayback() override {}
    void stopPlayback() override {}
    void refreshStill() override {}
    void unload() override { now = length = 0; }
    void prepare(const TimelineProgramRequest& request) override {
        frames = request.frames.size();
        length = request.duration;
        now = request.time;
    }
    void setPlan(const std::optional<TimelinePlan>&) override {}
    void updateMix(const TimelineMix&) override {}
};

void controller(benchmark::State& state) {
    const auto count = std::size_t(state.range(0));
    Project project(count);
    ManualMainExecutor main;
    auto worker = QueueExecutor::concurrent("bench worker", 2);
    NullHost host;
    host.session = project.session;
    HeldPlayer player;
    TimelineStudio::Options options;
    options.worker = worker.get();
    TimelineStudio editor(host, player, main, std::move(options));
    editor.prepareDraft();
    main.runUntil([&] { return editor.draft().has_value() || editor.alertMessage().has_value(); }, seconds(30));
    if (!editor.draft() || editor.cutCount() != count) {
        state.SkipWithError("the editor did not open the timeline");
        return;
    }
    std::size_t at = count / 2;
    for (auto _ : state) {
        state.PauseTiming();
        player.seek(insideCut(at));
        state.ResumeTiming();
        editor.applyToSelection(TimelineStudio::SelectionCommand::split);
        state.PauseTiming();
        if (player.frames != count + 1) state.SkipWithError("the split did not reach the player");
        editor.undoRedo(false);
        at = (at + 7) % count;
        state.ResumeTiming();
    }
    state.counters["cuts"] = double(count);
}

void qtList(benchmark::State& state) {
    application();
    const auto count = int(state.range(0));
    QStringList rows;
    for (int i = 0; i < count; ++i) rows << QStringLiteral("clip%1.mov").arg(i % 4);
    QStringListModel model(rows);
    QListView view;
    view.setModel(&model);
    view.setFlow(QListView::LeftToRight);
    view.setUniformItemSizes(true);
    view.resize(1080, 150);
    view.show();
    QApplication::processEvents();
    int at = count / 2;
    for (auto _ : state) {
        model.insertRows(at, 1);
        model.setData(model.index(at), QStringLiteral("split.mov"));
        QApplication::sendPostedEvents();
        view.viewport()->repaint();
        state.PauseTiming();
        model.removeRows(at, 1);
        QApplication::processEvents();
        at = (at + 7) % count;
        state.ResumeTiming();
    }
    state.counters["cuts"] = double(count);
}

BENCHMARK(window)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(controller)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(qtList)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelmo
