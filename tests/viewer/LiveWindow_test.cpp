#include "viewer/LiveWindow.h"

#include "platform/pixel/Raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelmo {
namespace {

pixel::Image picture(double width, double height) {
    return pixel::Image::constant({0.2, 0.4, 0.6, 1}).cropped({0, 0, width, height});
}

TEST(LiveWindow, KeepsOnlyFramesThatFollowEachOtherNewestFirst) {
    constexpr double k = 0.04;  // 25 frames a second
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Step {
        const char* what;
        bool enabled;
        double seconds;
        std::vector<double> neighbours;  // times handed back, newest first
        std::vector<double> kept;        // afterwards, oldest first
    } steps[] = {
        {"the first frame has none", true, 0.0, {}, {0.0}},
        {"exactly 1.65 intervals later follows", true, 1.65 * k, {0.0}, {0.0, 1.65 * k}},
        {"a third: both, newest first; the oldest goes", true, 1.65 * k + k, {1.65 * k, 0.0}, {1.65 * k, 1.65 * k + k}},
        {"the same time starts afresh", true, 1.65 * k + k, {}, {1.65 * k + k}},
        {"0.00001 s later starts afresh", true, 1.65 * k + k + 0.00001, {}, {1.65 * k + k + 0.00001}},
        {"backwards starts afresh", true, 0.1, {}, {0.1}},
        {"more than 1.65 intervals (a skipped frame) starts afresh", true, 0.1 + 2 * k, {}, {0.1 + 2 * k}},
        {"a time that is not a number starts afresh", true, nan, {}, {}},
        {"after it, a new start", true, 1.0, {}, {1.0}},
        {"disabled empties it", false, 1.04, {}, {}},
        {"enabled again: a new start", true, 1.08, {}, {1.08}},
    };
    LiveWindow window;
    std::vector<std::pair<double, pixel::Image>> pushed;
    for (const Step& step : steps) {
        const auto result = window.push(picture(320, 180), step.enabled, step.seconds, k);
        std::vector<double> neighbours;
        for (const pixel::Image& n : result.neighbours)
            for (const auto& [time, frame] : pushed)
                if (frame.isSameRecipe(n)) neighbours.push_back(time);
        EXPECT_EQ(neighbours, step.neighbours) << step.what;
        std::vector<double> kept = window.times();
        if (std::isnan(step.seconds) && kept.size() == 1 && std::isnan(kept[0])) kept.clear();
        EXPECT_EQ(kept, step.kept) << step.what;
        // The frame to develop is the kept copy (flattened), not the decoder's picture.
        if (step.enabled) pushed.emplace_back(step.seconds, result.frame);
    }
}

TEST(LiveWindow, FramesAreFittedTo1600PixelsWhetherOrNotTheWindowIsUsed) {
    struct Case {
        double width, height;
        bool enabled;
        double fittedWidth, fittedHeight;
    } cases[] = {
        {3840, 2160, false, 1600, 900},
        {3840, 2160, true, 1600, 900},
        {2160, 3840, true, 900, 1600},
        {1280, 720, true, 1280, 720},   // smaller: its own size
        {1280, 720, false, 1280, 720},
    };
    for (const Case& c : cases) {
        LiveWindow window;
        const pixel::Image input = picture(c.width, c.height).withColorSpace(pixel::ColorSpace::rec2020());
        const auto result = window.push(input, c.enabled, 0, 0.04);
        EXPECT_EQ(result.frame.extent(), (pixel::Rect{0, 0, c.fittedWidth, c.fittedHeight})) << c.width << " " << c.enabled;
        EXPECT_EQ(window.times().size(), c.enabled ? 1u : 0u);
        // Flattened or not, the frame keeps the clip's colour space for a camera conversion.
        EXPECT_EQ(result.frame.colorSpace(), pixel::ColorSpace::rec2020());
    }
}

TEST(LiveWindow, AFailedCopyDevelopsTheFrameAloneAndLeavesTheHistory) {
    bool fail = false;
    LiveWindow window([&](const pixel::Image& image) -> std::optional<pixel::Image> {
        if (fail) return std::nullopt;
        return pixel::rasterizeHalfFloat(image);
    });
    window.push(picture(64, 64), true, 0.0, 0.04);
    window.push(picture(64, 64), true, 0.04, 0.04);
    fail = true;
    const pixel::Image input = picture(64, 64);
    const auto failed = window.push(input, true, 0.08, 0.04);
    EXPECT_TRUE(failed.neighbours.empty());
    EXPECT_TRUE(failed.frame.isSameRecipe(input));  // small enough: the picture itself
    EXPECT_EQ(window.times(), (std::vector<double>{0.0, 0.04}));
    // A failure after a gap leaves the window as the gap left it: empty.
    window.push(input, true, 1.0, 0.04);
    EXPECT_TRUE(window.times().empty());
}

}  // namespace
}  // namespace kelmo
