#pragma once
// The trim in progress that the strip announces: the cut, which edge, and the
// proposed source second of that edge. The editor shows that source frame meanwhile.
#include <cstddef>
#include <functional>

namespace kelmo {

struct TimelinePeek {
    std::size_t index = 0;
    bool isStart = false;
    double time = 0;
    friend bool operator==(const TimelinePeek&, const TimelinePeek&) = default;
};

}  // namespace kelmo

template <>
struct std::hash<kelmo::TimelinePeek> {
    std::size_t operator()(const kelmo::TimelinePeek& p) const {
        std::size_t h = std::hash<std::size_t>()(p.index);
        h = h * 31 + std::hash<bool>()(p.isStart);
        return h * 31 + std::hash<double>()(p.time);
    }
};
