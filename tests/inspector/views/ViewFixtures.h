#pragma once
// A studio on a hand-run main executor with a few shots whose pictures load as flat
// grey, ready to grade, for the camera panel and Denoise sheet widget tests.
#include <memory>
#include <string>
#include <vector>

#include <QThread>

#include "app/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"

namespace kelmo::test {

struct GradingStudio {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;

    explicit GradingStudio(const std::vector<std::string>& names) {
        application();
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.loader = [](const Frame&, double, double) {
            Source s;
            s.image = pixel::Image::constant({0.2, 0.2, 0.2, 1}).cropped({0, 0, 64, 48});
            s.duration = 10;
            s.frameRate = 25;
            return s;
        };
        studio = std::make_unique<Studio>(environment);
        Session session;
        for (const auto& name : names) session.items.push_back(Frame{Url::fromFilePath("/s/" + name)});
        studio->replaceSession(session);
        studio->reconcilePreviews();
        main.runUntil([&] { return studio->preview().has_value(); });
    }
    const Frame& shot() const { return studio->album().items[studio->selectedIndex()]; }
    // Runs the main executor and Qt's events until `done`, at most a few seconds.
    template <class Done>
    bool pump(Done done) {
        for (int i = 0; i < 400; ++i) {
            main.advance(seconds(0.01));
            main.runPending();
            QApplication::processEvents();
            if (done()) return true;
            QThread::msleep(5);
        }
        return false;
    }
};

}  // namespace kelmo::test
