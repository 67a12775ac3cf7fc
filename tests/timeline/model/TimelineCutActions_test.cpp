/*
 * Runs edits on a TimelineDraft through apply() and checks the cuts, the undo stack and the
 * playhead it returns. fittedLevel and snapToFrame come first, because the trim cases expect their
 * results. In the tables of actions each row gets a fresh draft, one action, an optional cut index
 * and a playhead. apply() returns the playhead to land on, or nothing when it refuses, and a
 * refusal must leave cuts and undo as they were.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "timeline/model/TimelineDraft.h"
#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::clipUrl;
using test::cutOf;
using test::draftOf;
using Action = TimelineDraft::Action;
using Kind = TimelineDraft::Action::Kind;

TEST(TimelineCutActions, FadeFitAndFrameSnap) {
    // Fades of 2 and 2 take 4 seconds but only 3 are there, so the fade in becomes 2 / 4 * 3 = 1.5
    // and the fade out gets the rest, 3 - 1.5. Full volume without fades is stored as no level at
    // all; half volume without fades stays a level.
    const struct {
        TimelineLevel level;
        double length;
        std::optional<TimelineLevel> expected;
    } fits[] = {
        {{1, 2, 2}, 3, TimelineLevel{1, 2.0 / 4 * 3, 3 - 2.0 / 4 * 3}},
        {{1, 0, 0}, 3, std::nullopt},
        {{0.5, 0, 0}, 3, TimelineLevel{0.5, 0, 0}},
        {{1, 1, 1}, 3, TimelineLevel{1, 1, 1}},
        {{1, 1, 1}, -1, TimelineLevel{1, 1, 1}},  // a negative length shares nothing out
    };
    for (const auto& c : fits) EXPECT_EQ(fittedLevel(c.level, c.length), c.expected) << c.length;
    EXPECT_EQ(fittedLevel({1, 2, 2}, 3)->fadeIn, 1.5);

    const double f = 1.0 / 30;
    // At 30 frames a second, half a frame is about 0.0167. 10.0 lies 0.01 before the end and goes
    // to the end itself, off the frame grid; 9.9 is 0.11 away and goes to frame 297.
    const struct {
        double time, duration;
        double expected;
    } snaps[] = {
        {10.0, 10.01, 10.01},  // within half a frame of the end: the end itself
        {9.9, 10.01, std::round(9.9 / f) * f},
        {-1, 10, 0},
        {0.5 * f, 10, 1 * f},  // halves away from zero
    };
    for (const auto& c : snaps) EXPECT_EQ(snapToFrame(c.time, c.duration, f), c.expected) << c.time;
}

TEST(TimelineCutActions, TrimsSnapAndKeepOneFrame) {
    const TimelineMedia media = clipMedia("a.mov", 10.01, 30);
    const double f = media.frameDuration;
    TimelineCut faded = cutOf("a.mov", 0, 6);
    faded.sound = TimelineLevel{1, 2, 2};
    // A trim stops one frame short of the opposite edge, so one frame is left: start 8 becomes 5 -
    // f, end 1 becomes 2 + f. Trimming the start lands on the cut's first frame, trimming the end
    // on its last, which is the length less f.
    const struct {
        const char* name;
        TimelineCut cut;
        Action action;
        double start, end;
        std::optional<TimelineLevel> level;
        double playhead;
    } cases[] = {
        {"end near the clip end", cutOf("a.mov", 2, 5), Action::trim(false, 10.0), 2, 10.01, std::nullopt,
         10.01 - 2 - f},
        {"start past the end", cutOf("a.mov", 2, 5), Action::trim(true, 8), 5 - f, 5, std::nullopt, 0},
        {"end before the start", cutOf("a.mov", 2, 5), Action::trim(false, 1), 2, 2 + f, std::nullopt, 0},
        {"fades shared out", faded, Action::trim(false, 3), 0, std::round(3 / f) * f,
         fittedLevel({1, 2, 2}, std::round(3 / f) * f), std::round(3 / f) * f - f},
    };
    for (const auto& c : cases) {
        TimelineDraft draft = draftOf({media}, {c.cut});
        const auto landing = draft.apply(c.action, 0, 0);
        ASSERT_TRUE(landing) << c.name;
        EXPECT_EQ(draft.cuts[0].start, c.start) << c.name;
        EXPECT_EQ(draft.cuts[0].end, c.end) << c.name;
        EXPECT_EQ(draft.cuts[0].sound, c.level) << c.name;
        EXPECT_EQ(*landing, c.playhead) << c.name;
        EXPECT_EQ(draft.undo.size(), 1u) << c.name;
    }
    TimelineDraft draft = draftOf({media}, {faded});
    ASSERT_TRUE(draft.apply(Action::trim(false, 3), 0, 0));
    // The trimmed length is round(3 / f) * f, which may miss 3 by a last bit, hence the tolerance.
    EXPECT_NEAR(draft.cuts[0].sound->fadeIn, 1.5, 1e-9);
    EXPECT_NEAR(draft.cuts[0].sound->fadeOut, 1.5, 1e-9);
}

TEST(TimelineCutActions, SplitKeepsFadesIdsAndMotion) {
    const TimelineMedia media = clipMedia("a.mov", 20, 25);
    const double f = media.frameDuration;
    TimelineCut cut = cutOf("a.mov", 0, 10);
    cut.sound = TimelineLevel{1, 1, 1};
    cut.motion = ClipMotion{};
    cut.motion->pose.scale = 2;
    TimelineDraft draft = draftOf({media}, {cut});
    // Without an index the cut under the playhead is taken. 5.01 / 0.04 = 125.25 rounds to frame
    // 125, so the split falls at 5.0.
    const auto landing = draft.apply(Action::of(Kind::split), std::nullopt, 5.01);
    ASSERT_TRUE(landing);
    const double p = 0 + std::round(5.01 / f) * f;
    EXPECT_EQ(*landing, p);
    ASSERT_EQ(draft.cuts.size(), 2u);
    EXPECT_EQ(draft.cuts[0].id, cut.id);
    EXPECT_NE(draft.cuts[1].id, cut.id);
    EXPECT_EQ(draft.cuts[0].end, p);
    EXPECT_EQ(draft.cuts[1].start, p);
    // The fade in stays with the left half and the fade out with the right. The sides that meet at
    // the split get no fade, so the sound does not dip there.
    EXPECT_EQ(draft.cuts[0].sound, (TimelineLevel{1, 1, 0}));
    EXPECT_EQ(draft.cuts[1].sound, (TimelineLevel{1, 0, 1}));
    EXPECT_EQ(draft.cuts[1].motion, cut.motion);
    EXPECT_EQ(draft.motions.size(), 2u);

    // Volume 1 with a fade on one side only: the side left plain keeps no level.
    TimelineCut fadeIn = cutOf("a.mov", 0, 10);
    fadeIn.sound = TimelineLevel{1, 1, 0};
    TimelineDraft one = draftOf({media}, {fadeIn});
    ASSERT_TRUE(one.apply(Action::of(Kind::split), 0, 5));
    EXPECT_EQ(one.cuts[0].sound, (TimelineLevel{1, 1, 0}));
    EXPECT_EQ(one.cuts[1].sound, std::nullopt);
}

TEST(TimelineCutActions, RefusalsRecordNoUndo) {
    const TimelineMedia media = clipMedia("a.mov", 10, 25, true);
    const TimelineMedia silent = clipMedia("quiet.mov", 10, 25, false);
    const double f = media.frameDuration;
    // The cuts last 4, 10 and 2 seconds and start at 0, 4 and 14. So playhead 5 lies in cut 1
    // while index 0 is named, 3 is one past the last index, and cut 1 already covers its whole
    // clip.
    const struct {
        const char* name;
        Action action;
        std::optional<std::size_t> index;
        double playhead;
    } cases[] = {
        {"split within a frame of the start", Action::of(Kind::split), 0, 0.4 * f},
        {"split within a frame of the end", Action::of(Kind::split), 0, 4 - 0.5 * f},
        {"split over another cut", Action::of(Kind::split), 0, 5},
        {"move to its own index", Action::move(1), 1, 0},
        {"move past the end", Action::move(3), 1, 0},
        {"mute without sound", Action::of(Kind::toggleMute), 2, 0},
        {"restore a whole cut", Action::of(Kind::restore), 1, 0},
        {"no cut at the index", Action::of(Kind::remove), 3, 0},
        {"add without media", Action::add(clipUrl("gone.mov")), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        TimelineDraft draft =
            draftOf({media, silent}, {cutOf("a.mov", 0, 4), cutOf("a.mov", 0, 10), cutOf("quiet.mov", 0, 2)});
        const auto before = draft.cuts;
        EXPECT_EQ(draft.apply(c.action, c.index, c.playhead), std::nullopt) << c.name;
        EXPECT_EQ(draft.cuts, before) << c.name;
        EXPECT_TRUE(draft.undo.empty()) << c.name;
    }
    TimelineDraft empty;
    EXPECT_EQ(empty.apply(Action::of(Kind::remove), std::nullopt, 0), std::nullopt);
}

TEST(TimelineCutActions, MoveAddDuplicateRemoveMuteRestore) {
    TimelineMedia trimmed = clipMedia("t.mov", 10, 25);
    // The trim on the frame decides what an added cut covers: 2 to 5 here, the whole clip when
    // there is no trim.
    trimmed.frame.trim = ClipRange{2, 5};
    const TimelineMedia media = clipMedia("a.mov", 10, 25);
    const auto fresh = [&] {
        return draftOf({media, trimmed}, {cutOf("a.mov", 0, 1), cutOf("a.mov", 1, 3), cutOf("a.mov", 3, 6)});
    };
    // The cuts start at 0, 1 and 3 and end at 6. A move, add, duplicate or restore lands on the
    // start of the cut it made or changed; mute leaves the playhead at 2.5. A removal lands on the
    // start of the cut that takes the free index, or of the new last cut: with the 3 second cut
    // gone, that is 1.
    const struct {
        const char* name;
        Action action;
        std::optional<std::size_t> index;
        double playhead;
        std::vector<double> lengths;
        double landing;
    } cases[] = {
        {"move the first to the end", Action::move(2), 0, 0, {2, 3, 1}, 5},
        {"add a trimmed clip", Action::add(clipUrl("t.mov")), std::nullopt, 0, {1, 2, 3, 3}, 6},
        {"add a whole clip", Action::add(clipUrl("a.mov")), std::nullopt, 0, {1, 2, 3, 10}, 6},
        {"duplicate the middle", Action::of(Kind::duplicate), 1, 0, {1, 2, 2, 3}, 3},
        {"remove the last", Action::of(Kind::remove), 2, 0, {1, 2}, 1},
        {"remove the first", Action::of(Kind::remove), 0, 0, {2, 3}, 0},
        {"remove under the playhead", Action::of(Kind::remove), std::nullopt, 2, {1, 3}, 1},
        {"mute", Action::of(Kind::toggleMute), 1, 2.5, {1, 2, 3}, 2.5},
        {"restore", Action::of(Kind::restore), 1, 0, {1, 10, 3}, 1},
    };
    for (const auto& c : cases) {
        TimelineDraft draft = fresh();
        EXPECT_EQ(draft.apply(c.action, c.index, c.playhead), c.landing) << c.name;
        std::vector<double> lengths;
        for (const TimelineCut& cut : draft.cuts) lengths.push_back(cut.end - cut.start);
        EXPECT_EQ(lengths, c.lengths) << c.name;
        EXPECT_EQ(draft.undo.size(), 1u) << c.name;
        EXPECT_EQ(draft.starts.size(), draft.cuts.size()) << c.name;
    }
    TimelineDraft draft = fresh();
    ASSERT_TRUE(draft.apply(Action::add(clipUrl("t.mov")), std::nullopt, 0));
    EXPECT_EQ(draft.cuts.back().start, 2);
    ASSERT_TRUE(draft.apply(Action::of(Kind::toggleMute), 0, 0));
    EXPECT_TRUE(draft.cuts[0].muted);

    TimelineDraft single = draftOf({media}, {cutOf("a.mov", 0, 1)});
    // Removing the only cut succeeds and lands on 0, which differs from the empty result of a
    // refusal.
    EXPECT_EQ(single.apply(Action::of(Kind::remove), 0, 0), 0.0);
    EXPECT_TRUE(single.cuts.empty());
}

}  // namespace
}  // namespace kelmo
