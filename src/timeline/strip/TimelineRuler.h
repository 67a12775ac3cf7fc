#pragma once
// The ticks of the time ruler above the cuts. Each cell gets 5 minor steps per major
// tick, major ticks at least 100 and under 210 points apart, and every major tick is
// labelled with the timeline time under it. Only ticks that can be seen in the window
// are listed (a label up to 100 points left of it still shows its tail).
#include <string>
#include <vector>

#include "timeline/strip/TimelineLayout.h"

namespace kelmo {

struct RulerTick {
    double x = 0;       // relative to the window's start
    bool major = false; // 8 points high and labelled; minor ticks are 4 points
    std::string label;  // major ticks only: the timeline time with hundredths
    friend bool operator==(const RulerTick&, const RulerTick&) = default;
};

struct TimelineRuler {
    static constexpr double kHeight = 23;
    static constexpr double kMajorHeight = 8;
    static constexpr double kMinorHeight = 4;

    // The ticks of the window, cut by cut, left to right.
    static std::vector<RulerTick> ticks(const TimelineLayout& layout);

    // Two rulers draw the same while their spacing is the same object and the windows are equal.
    static bool same(const TimelineLayout& a, const TimelineLayout& b) {
        return a.spacing == b.spacing && a.window == b.window;
    }
};

}  // namespace kelmo
