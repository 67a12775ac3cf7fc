#include "viewer/TrimEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace kelmo {
namespace {

using Point = TrimEdits::Point;

TEST(TrimEdits, OpeningKeepsAValidStoredTrimElseTheWholeClip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<ClipRange> stored;
        double in, out;
    };
    const Case cases[] = {
        {"no trim", std::nullopt, 0, 10},
        {"a trim", ClipRange{2, 5.5}, 2, 5.5},
        {"an end 0.00005 s beyond the duration", ClipRange{1, 10.00005}, 1, 10.00005},
        {"an end 0.001 s beyond", ClipRange{1, 10.001}, 0, 10},
        {"start equals end", ClipRange{4, 4}, 0, 10},
        {"start after end", ClipRange{5, 4}, 0, 10},
        {"negative start", ClipRange{-0.1, 4}, 0, 10},
        {"not a number", ClipRange{nan, 4}, 0, 10},
    };
    for (const Case& c : cases) {
        const TrimEdits edits(10, 25, c.stored, 0.5);
        EXPECT_EQ(edits.inPoint(), c.in) << c.what;
        EXPECT_EQ(edits.outPoint(), c.out) << c.what;
        EXPECT_DOUBLE_EQ(edits.playhead(), 5) << c.what;  // the studio's cursor × duration
        EXPECT_FALSE(edits.playing());
        EXPECT_FALSE(edits.dragOrigin());
    }
    const TrimEdits whole(10, 25, std::nullopt, 0);
    EXPECT_EQ(trimTimecode(whole.inPoint()), "00:00.000");
    EXPECT_EQ(trimTimecode(whole.outPoint()), "00:10.000");
    EXPECT_EQ(trimTimecode(whole.keptLength()) + " kept", "00:10.000 kept");
}

TEST(TrimEdits, EditsSnapToFramesAndKeepThePointsApart) {
    struct Case {
        const char* what;
        double duration, rate;
        std::optional<ClipRange> stored;
        double cursor;  // fraction
        std::function<void(TrimEdits&)> edit;
        double in, out, playhead;
    };
    const Case cases[] = {
        {"O at 4.0", 10, 25, std::nullopt, 0.4, [](TrimEdits& e) { e.markPoint(Point::out); }, 0, 4.04, 4.0},
        {"I at 4.03", 10, 25, std::nullopt, 0.403, [](TrimEdits& e) { e.markPoint(Point::in); }, 4.04, 10, 4.04},
        {"I after the out point", 10, 25, ClipRange{1, 5}, 0.8, [](TrimEdits& e) { e.markPoint(Point::in); }, 4.96, 5,
         4.96},
        {"out before the in point", 10, 25, ClipRange{3, 8}, 0,
         [](TrimEdits& e) { e.setPoint(Point::out, 1); }, 3, 3.04, 3},
        {"out handle at 9.995 of 10.01", 10.01, 25, std::nullopt, 0,
         [](TrimEdits& e) { e.dragPoint(Point::out, (9.995 - 10.01) / 10.01); }, 0, 10.01, 9.97},
        {"out handle at 9.985 of 10.01", 10.01, 25, std::nullopt, 0,
         [](TrimEdits& e) { e.dragPoint(Point::out, (9.985 - 10.01) / 10.01); }, 0, 10.0, 9.96},
        {"in handle dragged past the start", 10, 25, ClipRange{2, 6}, 0,
         [](TrimEdits& e) { e.dragPoint(Point::in, -0.5); }, 0, 6, 0},
        {"in handle drag follows its origin", 10, 25, ClipRange{2, 6}, 0,
         [](TrimEdits& e) {
             e.dragPoint(Point::in, 0.1);   // 3.0
             e.dragPoint(Point::in, 0.25);  // from 2, not from 3: 4.5
         },
         4.52, 6, 4.52},
        {"scrub past the end", 10, 25, std::nullopt, 0, [](TrimEdits& e) { e.scrub(1.3); }, 0, 10, 9.96},
        {"scrub before the start", 10, 25, ClipRange{2, 6}, 0.5, [](TrimEdits& e) { e.scrub(-0.2); }, 2, 6, 0},
        {"steppers", 10, 25, ClipRange{2, 6}, 0,
         [](TrimEdits& e) {
             e.stepPoint(Point::in, 1);
             e.stepPoint(Point::out, -1);
         },
         2.04, 5.96, 5.92},
        {"rate 0 steps by 1/30", 10, 0, std::nullopt, 0.5, [](TrimEdits& e) { e.markPoint(Point::out); }, 0,
         5 + 1.0 / 30, 5},
        {"clip shorter than a frame", 0.02, 25, std::nullopt, 0,
         [](TrimEdits& e) {
             e.markPoint(Point::in);
             e.stepPoint(Point::in, 1);  // one step is the whole clip: stays at 0
         },
         0, 0.02, 0},
        {"full clip", 10, 25, ClipRange{2, 6}, 0.3, [](TrimEdits& e) { e.fullClip(); }, 0, 10, 0},
    };
    for (const Case& c : cases) {
        TrimEdits edits(c.duration, c.rate, c.stored, c.cursor);
        c.edit(edits);
        EXPECT_NEAR(edits.inPoint(), c.in, 1e-9) << c.what;
        EXPECT_NEAR(edits.outPoint(), c.out, 1e-9) << c.what;
        EXPECT_NEAR(edits.playhead(), c.playhead, 1e-9) << c.what;
        EXPECT_TRUE(edits.canApply(true)) << c.what;
        EXPECT_FALSE(edits.canApply(false)) << c.what;
    }
    TrimEdits dragged(10, 25, std::nullopt, 0);
    dragged.dragPoint(Point::out, -0.1);
    EXPECT_EQ(dragged.dragOrigin(), 10.0);
    dragged.endDrag();
    EXPECT_FALSE(dragged.dragOrigin());
    EXPECT_DOUBLE_EQ(TrimEdits(0.02, 25, std::nullopt, 0).frameStep(), 0.02);
    EXPECT_DOUBLE_EQ(TrimEdits(10, std::nan(""), std::nullopt, 0).frameStep(), 1.0 / 30);
}

TEST(TrimEdits, PlayingStartsAtTheInPointAndStopsClampedToTheKeptFrames) {
    struct Case {
        double shown;     // the player's position fraction when stopped
        double playhead;  // where the playhead lands
    };
    const Case cases[] = {{0.45, 4.5}, {0.1, 2.0}, {0.9, 5.96}, {0.596, 5.96}};
    for (const Case& c : cases) {
        TrimEdits edits(10, 25, ClipRange{2, 6}, 0.7);
        EXPECT_DOUBLE_EQ(edits.startPlaying(), 0.2);  // the in point, not the playhead
        EXPECT_TRUE(edits.playing());
        EXPECT_DOUBLE_EQ(edits.currentTime(c.shown), 10 * c.shown);
        EXPECT_TRUE(edits.stopPlaying(c.shown));
        EXPECT_FALSE(edits.playing());
        EXPECT_NEAR(edits.playhead(), c.playhead, 1e-9) << c.shown;
        EXPECT_FALSE(edits.stopPlaying(0.3));  // already stopped: nothing moves
        EXPECT_NEAR(edits.playhead(), c.playhead, 1e-9);
    }
    // An edit while playing stops first, at the position shown.
    TrimEdits edits(10, 25, std::nullopt, 0);
    edits.startPlaying();
    edits.markPoint(Point::out, 0.4);
    EXPECT_FALSE(edits.playing());
    EXPECT_NEAR(edits.outPoint(), 4.04, 1e-9);
}

TEST(TrimEdits, Timecodes) {
    const std::pair<double, const char*> cases[] = {
        {75.5, "01:15.500"}, {3725, "62:05.000"}, {-1, "00:00.000"}, {0.0004, "00:00.000"},
        {0.0005, "00:00.001"}, {59.9996, "01:00.000"}, {std::nan(""), "00:00.000"}, {10, "00:10.000"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(trimTimecode(seconds), text) << seconds;
}

}  // namespace
}  // namespace kelmo
