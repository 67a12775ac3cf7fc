// A sound lane's press, drag and release: what selects, seeks, moves and trims, where
// sound edges snap to cut boundaries, and the limits of each drag.
#include <gtest/gtest.h>

#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/TimelineSoundLane.h"

namespace kelmo {
namespace {

using Phase = TimelinePointerPhase;
using Drag = TimelineSoundLane::Drag;

TimelineSound soundAt(double offset, double start, double end) {
    TimelineSound s;
    s.source = Url::fromFilePath("/sounds/song.wav");
    s.offset = offset;
    s.start = start;
    s.end = end;
    return s;
}

// Records what the lane reports and never feeds an edit back, so the lane keeps the sound from the
// last show() until a test calls it again.
struct SoundLaneTest : ::testing::Test {
    // Three 8 s cuts of 256 pt each: 32 pt per second, boundaries at 8 and 16 s.
    TimelineLayout layout = test::stripLayout(test::stripDraft({8, 8, 8}), 768);
    TimelineSoundLane lane;
    int selects = 0;
    std::vector<double> seeks;
    std::vector<TimelineSound> edits;

    void show(const TimelineSound& sound, bool selected, const AudioAnalysis* analysis = nullptr) {
        lane.setSound(sound, analysis, layout, selected);
        lane.setCallbacks({[this] { ++selects; }, [this](double t) { seeks.push_back(t); },
                           [this](const TimelineSound& s) { edits.push_back(s); }});
    }
    // Sends a whole press with a single changed event, and releases where that event ended. The
    // travel is cx - sx, with y held at 20.
    void gesture(double sx, double cx) {
        lane.handlePointer({Phase::began, {sx, 20}, {sx, 20}});
        lane.handlePointer({Phase::changed, {sx, 20}, {cx, 20}});
        lane.handlePointer({Phase::ended, {sx, 20}, {cx, 20}});
    }
};

TEST_F(SoundLaneTest, PressesJustOutsideTheClipAndTheTrimZones) {
    struct Case {
        const char* name;
        double length;  // seconds; the clip starts at 1 s (x 32)
        bool selected;
        double press;
        std::optional<Drag> drag;
    };
    // The clip's left edge is at 32 pt, and a press up to 2 pt outside either end still grabs it.
    // On a selected clip each trim zone is a third of the width but at most 12 pt, with its inner
    // limit included: 24 pt gives 8, so 32 … 40 trims the start and 48 … 56 the end, while 36 and
    // 72 pt both give 12.
    const std::vector<Case> cases = {
        {"2 pt left of the clip moves it", 4, false, 30, Drag::move},
        {"3 pt left only selects", 4, false, 29, std::nullopt},
        {"2 pt right of the clip moves it", 4, false, 162, Drag::move},
        {"the very edge of an unselected clip moves it", 4, false, 32, Drag::move},
        {"the same press on the selected clip trims", 4, true, 32, Drag::trimStart},
        {"a 24 pt clip: 8 pt zones (start)", 0.75, true, 40, Drag::trimStart},
        {"a 24 pt clip: just past the start zone", 0.75, true, 41, Drag::move},
        {"a 24 pt clip: the end zone", 0.75, true, 48, Drag::trimEnd},
        {"a 24 pt clip: just before the end zone", 0.75, true, 47, Drag::move},
        {"a 36 pt clip: 12 pt zones", 1.125, true, 44, Drag::trimStart},
        {"a 72 pt clip: still 12", 2.25, true, 45, Drag::move},
        {"a 72 pt clip: the end zone", 2.25, true, 92, Drag::trimEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selects = 0;
        show(soundAt(1, 0, c.length), c.selected);
        // Only the press is sent, because the kind of drag is already decided there and can be
        // read before any travel.
        lane.handlePointer({Phase::began, {c.press, 20}, {c.press, 20}});
        EXPECT_EQ(lane.drag(), c.drag);
        EXPECT_EQ(selects, 1);
        // Drops the open press, so the next case doesn't inherit its drag.
        lane.endGesture();
    }
}

TEST_F(SoundLaneTest, ATravelOfThreePointsIsAClickAndThreeAndAHalfAMove) {
    show(soundAt(1, 0, 4), false);
    gesture(64, 67);
    EXPECT_TRUE(edits.empty());
    ASSERT_EQ(seeks.size(), 1u);
    // A click seeks to where the pointer was released, 67 pt, not to the press at 64.
    EXPECT_DOUBLE_EQ(seeks[0], 67.0 / 32);
    gesture(64, 67.5);
    ASSERT_EQ(edits.size(), 1u);
    // Once the threshold is passed the full travel counts: all 3.5 pt are applied, not just the
    // half point beyond 3.
    EXPECT_DOUBLE_EQ(edits[0].offset, 1 + 3.5 / 32);
    // Still the one seek from the click before: a move doesn't seek.
    EXPECT_EQ(seeks.size(), 1u);
    EXPECT_FALSE(lane.preview());
    EXPECT_FALSE(lane.drag());
}

TEST_F(SoundLaneTest, APressOffTheClipSeeksOnRelease) {
    show(soundAt(1, 0, 4), false);
    // The clip spans 32 … 160 pt. The travel of 100 pt is far beyond the click threshold, but with
    // no clip grabbed it can't become a move.
    gesture(400, 300);
    EXPECT_TRUE(edits.empty());
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(seeks[0], 300.0 / 32);
}

TEST_F(SoundLaneTest, MovesSnapTheNearerEdgeAndATieKeepsTheStart) {
    // The proposed offset is 1 + (284 - 64) / 32 = 7.875, and both edges are measured against the
    // boundaries. With length 8.25 the end falls at 16.125, 4 pt off just like the start, so the
    // start decides. With 8.1875 it falls at 16.0625, only 2 pt off, and the whole sound shifts
    // back by 0.0625 s.
    struct Case {
        const char* name;
        double length;
        double cx;      // from a press at 64 pt (2 s)
        double offset;  // expected
    };
    // A drag to 284 pt proposes offset 7.875 (4 pt before the boundary at 8 s).
    const std::vector<Case> cases = {
        {"the start snaps", 4, 284, 8},
        {"the end 4 pt past 16 s as well: the start wins the tie", 8.25, 284, 8},
        {"the end 2 pt past 16 s: the end wins", 8.1875, 284, 7.875 - 0.0625},
        {"nothing within 7 pt", 6, 180, 4.625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edits.clear();
        show(soundAt(1, 0, c.length), false);
        gesture(64, c.cx);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_DOUBLE_EQ(edits[0].offset, c.offset);
    }
}

TEST_F(SoundLaneTest, SnapTargetsAtSevenPointsInclusive) {
    ASSERT_TRUE(TimelineSoundLane::snapTarget(layout, 8 - 7.0 / 32));
    EXPECT_DOUBLE_EQ(TimelineSoundLane::snapTarget(layout, 8 - 7.0 / 32)->distance, 7);
    EXPECT_FALSE(TimelineSoundLane::snapTarget(layout, 8 - 7.5 / 32));
    // Times outside 0 … 24 s get no target, although these two are only 0.32 pt from the
    // timeline's ends. The end itself is a target, with nothing to shift.
    EXPECT_FALSE(TimelineSoundLane::snapTarget(layout, -0.01));
    EXPECT_FALSE(TimelineSoundLane::snapTarget(layout, 24.01));
    EXPECT_DOUBLE_EQ(TimelineSoundLane::snapTarget(layout, 24)->shift, 0);
    EXPECT_FALSE(TimelineSoundLane::snapTarget(test::stripLayout(test::stripDraft({}), 500), 0));
}

TEST_F(SoundLaneTest, MovingPastTheEndKeepsTheSoundOnTheTimeline) {
    struct Case {
        double length, offset;
    };
    // The drag proposes an offset of more than 60 s, which is held back so that 0.05 s of the
    // sound, or all of a shorter one, still lies before 24 s. The 0.02 s clip is only 0.64 pt
    // wide, so the press at 33 grabs it through the 2 pt margin.
    for (const Case& c : {Case{0.02, 24 - 0.02}, Case{1, 24 - 0.05}}) {
        edits.clear();
        show(soundAt(1, 0, c.length), false);
        gesture(33, 2000);
        ASSERT_EQ(edits.size(), 1u);
        EXPECT_DOUBLE_EQ(edits[0].offset, c.offset);
    }
}

TEST_F(SoundLaneTest, TrimLimitsAndFades) {
    // Start: never before timeline second 0 nor source second 0.
    show(soundAt(1, 0.5, 4), true);
    // The drag asks for 10 s earlier, but only 0.5 s of the source is left before the start.
    // Offset and start move back together, so the sound still ends at 4.5 s on the timeline.
    gesture(33, 33 - 320);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_DOUBLE_EQ(edits[0].offset, 0.5);
    EXPECT_DOUBLE_EQ(edits[0].start, 0);
    EXPECT_DOUBLE_EQ(edits[0].end, 4);

    // End, without an analysis: it cannot grow, so nothing is sent.
    edits.clear();
    show(soundAt(1, 0, 4), true);
    gesture(158, 300);
    EXPECT_TRUE(edits.empty());
    // With one it grows up to the recording's length.
    AudioAnalysis analysis;
    // The drag of 242 pt asks for about 7.6 s more, and the recording has 0.5 s left.
    analysis.duration = 4.5;
    show(soundAt(1, 0, 4), true, &analysis);
    gesture(158, 400);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_DOUBLE_EQ(edits[0].end, 4.5);

    // Fades of 2 and 1 s, trimmed to 1.5 s: 1 and 0.5.
    edits.clear();
    TimelineSound faded = soundAt(1, 0, 4);
    faded.level.fadeIn = 2;
    faded.level.fadeOut = 1;
    show(faded, true);
    // 80 pt to the left takes 2.5 s off the end. The fades together need 3 s and only 1.5 are
    // left, so both are halved and keep their proportion of 2 to 1.
    gesture(158, 78);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_DOUBLE_EQ(edits[0].end, 1.5);
    EXPECT_DOUBLE_EQ(edits[0].level.fadeIn, 1);
    EXPECT_DOUBLE_EQ(edits[0].level.fadeOut, 0.5);
}

TEST_F(SoundLaneTest, ALostReleaseLeavesNothingForTheNextPress) {
    show(soundAt(1, 0, 4), false);
    lane.handlePointer({Phase::began, {64, 20}, {64, 20}});
    lane.handlePointer({Phase::changed, {64, 20}, {200, 20}});
    ASSERT_TRUE(lane.preview());
    // Discards the move instead of committing it; the empty edits below cover this call as well as
    // the next press.
    lane.endGesture();  // the grab was lost
    EXPECT_FALSE(lane.preview());
    // The next press is off the clip: its release seeks and edits nothing.
    lane.handlePointer({Phase::began, {500, 20}, {500, 20}});
    // The release is 20 pt from the press, so a drag left over from the lost gesture would show up
    // here as an edit.
    lane.handlePointer({Phase::ended, {500, 20}, {520, 20}});
    EXPECT_TRUE(edits.empty());
    EXPECT_EQ(seeks.size(), 1u);
}

}  // namespace
}  // namespace kelmo
