#pragma once
// What the shell's tests share: the application (Kelmo, with its studio) on a
// hand-driven main executor, in-memory defaults and scripted panels and alerts, every
// shot the studio tests' flat grey picture.
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QWidget>
#include <QElapsedTimer>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Kelmo.h"
#include "app/TestApplication.h"
#include "studio/ScriptedDialogs.h"
#include "studio/StudioFixtures.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/ManualMainExecutor.h"

namespace kelmo::test {

// Runs the Qt event loop until `done` answers true; false after `milliseconds`.
template <class Predicate>
bool waitFor(Predicate done, int milliseconds = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QTest::qWait(5);
    }
    return true;
}

// How many pixels of the drawn widget lie near a colour (each channel within
// `tolerance`): to tell whether a symbol or label is drawn in it.
inline int pixelsNear(QWidget& widget, const QColor& colour, int tolerance = 45) {
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < tolerance && std::abs(c.green() - colour.green()) < tolerance &&
                std::abs(c.blue() - colour.blue()) < tolerance)
                ++count;
        }
    return count;
}

struct Shell {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    ScriptedDialogs dialogs;
    std::vector<Url> revealed;
    std::unique_ptr<Kelmo> kelmo;

    // `player` is the studio's clip player (none: the studio plays nothing).
    explicit Shell(ProjectActions actions = {}, std::shared_ptr<Playback> player = nullptr) {
        application();
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.player = std::move(player);
        environment.dialogs = &dialogs;
        environment.revealInFiles = [this](const Url& url) { revealed.push_back(url); };
        environment.activeProcessors = 4;
        environment.resources = KELMO_RESOURCES;
        environment.loader = greySource;
        kelmo = std::make_unique<Kelmo>(environment, std::move(actions));
    }
    Studio& studio() { return kelmo->studio(); }

    // A set of `count` shots named "/set/IMG_N.<extension>", shown in the window.
    void openSet(std::size_t count, const std::string& extension = "jpg") {
        Session session;
        for (std::size_t i = 0; i < count; ++i)
            session.items.push_back(Frame{Url::fromFilePath("/set/IMG_" + std::to_string(i) + "." + extension)});
        session.selected = session.items[0].url;
        studio().replaceSession(std::move(session));
        studio().setHomeRequested(false);
    }
    // Waits until the current shot is decoded and developed.
    bool previewed() {
        studio().loadCurrent(false);
        return main.runUntil([&] { return studio().preview().has_value() && studio().canGradeCurrentShot(); });
    }
};

}  // namespace kelmo::test
