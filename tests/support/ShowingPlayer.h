#pragma once
// For tests of the views around clip playback: a player that plays nothing, shows the
// position the test sets and publishes as a player does.
#include "studio/Playback.h"

#include <utility>

namespace kelmo::test {

struct ShowingPlayer final : Playback {
    Display shown;
    bool running = false, silent = true;
    int starts = 0, stops = 0;
    Frame started;
    Completion finish;
    void start(const Frame& frame, const Source&, GradeProvider, Completion completion, double position) override {
        running = true;
        ++starts;
        started = frame;
        finish = std::move(completion);
        shown.position = position;
        emit changed(Property::display);
    }
    void stop() override {
        running = false;
        ++stops;
        shown.image.reset();
    }
    const Display& display() const override { return shown; }
    bool muted() const override { return silent; }
    void setMuted(bool on) override {
        silent = on;
        emit changed(Property::muted);
    }
    void show(double position) {
        shown.position = position;
        emit changed(Property::display);
    }
};

}  // namespace kelmo::test
