#pragma once
// What the views' tests share: a studio made as the application makes its own, on a
// hand-driven main executor, with in-memory defaults and scripted panels and alerts,
// every shot the studio tests' flat grey picture; and the wait on the Qt event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "ui/TestApplication.h"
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

struct StudioShell {
    ManualMainExecutor main;
    MemoryUserDefaults defaults;
    ScriptedDialogs dialogs;
    std::vector<Url> revealed;

    // `player` is the studio's clip player (none: the studio plays nothing).
    explicit StudioShell(std::shared_ptr<Playback> player = nullptr) : StudioShell(Unmade{}) {
        owned_ = std::make_unique<Studio>(environment(std::move(player)));
        studio_ = owned_.get();
    }
    StudioShell(const StudioShell&) = delete;
    StudioShell& operator=(const StudioShell&) = delete;

    Studio& studio() { return *studio_; }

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

protected:
    // For a shell whose studio something else makes (the application) from `environment`.
    struct Unmade {};
    explicit StudioShell(Unmade) { application(); }
    StudioEnvironment environment(std::shared_ptr<Playback> player) {
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.player = std::move(player);
        environment.dialogs = &dialogs;
        environment.revealInFiles = [this](const Url& url) { revealed.push_back(url); };
        environment.activeProcessors = 4;
        environment.resources = KELMO_RESOURCES;
        environment.loader = greySource;
        return environment;
    }
    void adopt(Studio& studio) { studio_ = &studio; }

private:
    std::unique_ptr<Studio> owned_;
    Studio* studio_ = nullptr;
};

}  // namespace kelmo::test
