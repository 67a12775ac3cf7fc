/*
 * Checks how a press on the grade slider becomes a fraction in hundredths, or no value at all.
 */
#include "assist/GradeSlider.h"

#include <gtest/gtest.h>

using namespace kelmo;

TEST(GradeSlider, PressesSetWholePercents) {
    struct Case {
        double x, width;
        bool enabled;
        std::optional<double> value;
    };
    // The cases fit a track inset by 10 at each end: (115 - 10) / 200 = 0.525, which rounds to
    // 0.53. Width 20 leaves no track.
    for (const Case& c : {Case{0, 220, true, 0.0}, Case{220, 220, true, 1.0}, Case{115, 220, true, 0.53},
                          Case{5, 220, true, 0.0}, Case{210, 220, true, 1.0}, Case{300, 220, true, 1.0},
                          Case{115, 220, false, std::nullopt}, Case{10, 20, true, std::nullopt},
                          Case{10, 21, true, 0.0}})
        EXPECT_EQ(gradeSliderValue(c.x, c.width, c.enabled), c.value) << c.x << " in " << c.width;
}
