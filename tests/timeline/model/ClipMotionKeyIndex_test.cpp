#include "timeline/model/ClipMotion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kelmo {
namespace {

ClipMotion keyedAt(std::vector<double> times) {
    ClipMotion motion;
    for (double t : times) motion.keys.push_back(LayerKey{t, LayerPose{}});
    return motion;
}

TEST(ClipMotionKeyIndex, FirstKeyWithinToleranceInListOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> keys;
        double time;
        double tolerance;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {{}, 1.0, 1.0, std::nullopt},
        // The first within tolerance wins although the second is nearer.
        {{1.0, 1.2}, 1.15, 0.25, 0},
        {{1.0, 1.2}, 1.15, 0.1, 1},
        {{1.0, 1.2}, 1.5, 0.25, std::nullopt},
        // The tolerance is inclusive on both sides.
        {{2.0}, 2.5, 0.5, 0},
        {{2.0}, 1.5, 0.5, 0},
        // Half a frame at 25 fps: 0.4 frames away is on the key's frame, 0.6 is not.
        {{10.0}, 10.0 + 0.4 * 0.04, 0.49 * 0.04, 0},
        {{10.0}, 10.0 + 0.6 * 0.04, 0.49 * 0.04, std::nullopt},
        {{0.0}, nan, 1.0, std::nullopt},
        {{0.0}, 0.0, nan, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " tolerance " << c.tolerance);
        EXPECT_EQ(keyedAt(c.keys).keyIndex(c.time, c.tolerance), c.expected);
    }
}

}  // namespace
}  // namespace kelmo
