/*
 * Runs the studio on an event loop where two parties take turns: a timer step that makes the next
 * numbered edit and arms itself again, and a handler of the studio's changes that reports them.
 * The handler starts the first step once the project is open and its last edit number has been
 * read back, so numbering goes on where the file left off. Both run on the application's thread,
 * so the counters they share need no lock.
 */
#include "CrashDriver.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <random>
#include <string>

#include "platform/defaults/UserDefaults.h"
#include "platform/qt/QtMainExecutor.h"
#include "platform/qt/QuitSignals.h"
#include "studio/Studio.h"

namespace kelmo::crash {

namespace {

void report(const std::string& kind, const std::string& rest) {
    // Writing straight to the descriptor leaves nothing in a stream buffer that a SIGKILL would
    // take along.
    const std::string line = kind + " " + rest + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
}

// Every shot is a small grey picture: the test is about the files, not the decoding.
Source greySource(const Frame&, double, double position) {
    // The picture has 48 × 32 pixels but gives 3000 × 2000 as its size, and no file is opened for
    // it.
    Source source;
    source.image = pixel::Image::constant({0.3, 0.3, 0.3, 1}).cropped({0, 0, 48, 32});
    source.size = {3000, 2000};
    source.time = position;
    return source;
}

}  // namespace

int runDriver(const Layout& layout, std::size_t shots, std::uint64_t seed) {
    // QCoreApplication keeps references to argc and argv, so these locals are declared first and
    // outlive it.
    int argc = 1;
    char name[] = "kelmo-crash-driver";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QuitSignals quitSignals;
    QtMainExecutor main;
    FileUserDefaults defaults(layout.defaults());
    // The environment points at main and defaults; both are declared before the studio so that
    // they are destroyed after it.
    StudioEnvironment environment{&main, true, &defaults, 0};
    environment.resources = KELMO_RESOURCES;
    environment.loader = greySource;
    environment.rawPreview = [](const Url&, int) -> std::optional<pixel::Bitmap> { return std::nullopt; };
    Studio studio(environment);

    std::mt19937_64 random(seed);
    std::int64_t made = 0;     // the last edit made
    std::int64_t writing = 0;  // the edits in the write that runs
    bool opened = false;
    int burst = 0;

    std::function<void()> step = [&] {
        // An empty burst draws its length and only waits; the edits begin with the next call. A
        // draw of 40 gives about 0.8 s of edits, 20 ms apart, before the next pause.
        if (burst == 0) {
            burst = std::uniform_int_distribution<int>(1, 40)(random);
            QTimer::singleShot(std::uniform_int_distribution<int>(0, 1500)(random), &app, step);
            return;
        }
        --burst;
        // With made at 7 and 5 shots, edit 8 gives shot 3 the exposure 0.000008.
        const std::int64_t n = made + 1;
        const std::size_t index = editedShot(n, shots);
        Frame shot = studio.album().items[index];
        shot.grade.exposure = editExposure(n);
        // The order every document edit follows.
        studio.recordUndo();
        studio.replaceShot(index, std::move(shot));
        studio.scheduleSaves();
        made = n;
        report("edit", std::to_string(n));
        QTimer::singleShot(20, &app, step);
    };

    // Connected before anything is restored or opened, so that no change on the way passes
    // unreported.
    QObject::connect(&studio, &Studio::changed, &app, [&](Studio::Property property) {
        switch (property) {
            case Studio::Property::savingProject:
                if (studio.savingProject()) {
                    // Edits go on while a write runs, so the number is kept from its start: a
                    // write begun at 120 reports done 120 even when edit 135 has been made by
                    // then.
                    writing = made;
                    report("start", std::to_string(writing));
                } else {
                    report("done", std::to_string(writing));
                }
                break;
            case Studio::Property::project:
                if (opened && studio.project()->saveFailure) report("paused", *studio.project()->saveFailure);
                break;
            case Studio::Property::issue:
                if (studio.issue()) report("issue", *studio.issue());
                break;
            case Studio::Property::openingProject:
                if (studio.openingProject() || opened) break;
                if (studio.project()->url != layout.project()) {
                    report("issue", "the project did not open");
                    QCoreApplication::exit(2);
                    break;
                }
                opened = true;
                // A document in a mixed state is reported as opened -1 and ends the program with
                // status 3 before any edit can cover it up.
                made = editsIn(studio.album().items).value_or(-1);
                report("opened", std::to_string(made));
                if (made < 0) {
                    QCoreApplication::exit(3);
                    break;
                }
                QTimer::singleShot(0, &app, step);
                break;
            default:
                break;
        }
    });

    studio.restoreWorkingSet();
    studio.openProjectInTask(layout.project());
    const int status = QCoreApplication::exec();
    // The statuses 2 and 3 of a failed opening are returned without a quit line, so that line
    // always means a normal end.
    if (status == 0) report("quit", std::to_string(made));
    return status;
}

}  // namespace kelmo::crash
