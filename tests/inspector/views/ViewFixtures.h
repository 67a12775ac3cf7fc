#pragma once
// A studio on a hand-run main executor with a few shots whose pictures load as flat
// grey, ready to grade, for the camera panel and Denoise sheet widget tests.
#include <memory>
#include <string>
#include <vector>

#include <QThread>

#include "ui/TestApplication.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo::test {

struct GradingStudio {
    ManualMainExecutor main;
    std::unique_ptr<Studio> studio;

    explicit GradingStudio(const std::vector<std::string>& names) {
        application();
        studio = test::studioShowing(main, [](const Frame&, double, double) { return test::flatClip(); }, names);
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
