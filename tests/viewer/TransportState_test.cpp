#include "viewer/TransportState.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelmo {
namespace {

TEST(TransportTimecode, TenthsCutTowardZeroAndMinutesUnlimited) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, const char*> cases[] = {
        {75.37, "01:15.3"}, {0.04, "00:00.0"}, {3725, "62:05.0"}, {0, "00:00.0"},   {59.99, "00:59.9"},
        {60, "01:00.0"},    {600.05, "10:00.0"}, {6000.5, "100:00.5"}, {-3, "00:00.0"}, {nan, "00:00.0"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(transportTimecode(seconds), text) << seconds;
}

TEST(TransportState, ATrimBoundsTheSpanAndTheTimes) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::optional<ClipRange> trim;
        double position;
        bool trimmed;
        double low, high;
        const char* elapsed;
        const char* total;
    } cases[] = {
        {"no trim", std::nullopt, 0.37, false, 0, 1, "00:03.7", "00:10.0"},
        {"trim 2.0–5.5 at 0.3", ClipRange{2.0, 5.5}, 0.3, true, 0.2, 0.55, "00:01.0", "00:03.5"},
        {"a cursor before the trim", ClipRange{2.0, 5.5}, 0.1, true, 0.2, 0.55, "00:00.0", "00:03.5"},
        {"a trim ending past the duration", ClipRange{2.0, 10.01}, 0.3, false, 0, 1, "00:03.0", "00:10.0"},
        {"a trim ending within 0.0001 s past it", ClipRange{2.0, 10.00005}, 0.3, true, 0.2, 1.000005, "00:01.0", "00:08.0"},
        {"an empty trim", ClipRange{4, 4}, 0.5, false, 0, 1, "00:05.0", "00:10.0"},
        {"a negative start", ClipRange{-1, 4}, 0.5, false, 0, 1, "00:05.0", "00:10.0"},
        {"an endless trim", ClipRange{1, inf}, 0.5, false, 0, 1, "00:05.0", "00:10.0"},
    };
    for (const Case& c : cases) {
        const TransportState s = TransportState::make(10, c.trim, c.position);
        EXPECT_TRUE(s.timed) << c.what;
        EXPECT_EQ(s.trimmed, c.trimmed) << c.what;
        EXPECT_DOUBLE_EQ(s.low, c.low) << c.what;
        EXPECT_DOUBLE_EQ(s.high, c.high) << c.what;
        EXPECT_EQ(s.elapsed, c.elapsed) << c.what;
        EXPECT_EQ(s.total, c.total) << c.what;
    }
}

TEST(TransportState, AClipWithoutAUsableDurationHasNoSpan) {
    for (const double duration : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity()}) {
        const TransportState s = TransportState::make(duration, ClipRange{1, 2}, 0.5);
        EXPECT_FALSE(s.timed) << duration;
        EXPECT_FALSE(s.trimmed);
        EXPECT_EQ(s.elapsed, "00:00.0");
        EXPECT_EQ(s.total, "00:00.0");
    }
}

}  // namespace
}  // namespace kelmo
