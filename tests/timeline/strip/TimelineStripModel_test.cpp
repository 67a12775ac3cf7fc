// The strip's gestures over the ruler and the cut lane with a fake player: scrubbing,
// clicks that snap to keyframes, trims in whole frames, reorder drags, the menu, and
// the strip's own geometry and scrolling.
#include <gtest/gtest.h>

#include "timeline/strip/StripFixtures.h"
#include "timeline/strip/TimelineStripModel.h"

namespace kelmo {
namespace {

using Phase = TimelinePointerPhase;
using Kind = TimelineDraft::Action::Kind;

// One cutAction callback as it arrived, with the index of the cell it applies to.
struct SentAction {
    TimelineDraft::Action action;
    std::size_t index;
};

// Wires a strip to a fake player and logs each callback in order. The actions are recorded but not
// applied, so the draft stays as it is until a test changes it. Where the player's time lies
// matters: only the cut under the playhead can be trimmed, so the same press near a cell's edge
// trims or moves depending on player.now.
struct StripModelTest : ::testing::Test {
    // Three 4 s cuts (source 1 … 5 each) at 100 pt per second: cells 400 pt wide.
    std::shared_ptr<TimelineDraft> draft = test::stripDraft({4, 4, 4});
    // Declared before the strip, which is given its address, and therefore destroyed after it.
    test::FakePlayer player;
    TimelineStripModel strip;
    std::vector<SentAction> actions;
    // An empty entry means the peek was taken away, so tests look at the last one to see whether a
    // trim has been cleared.
    std::vector<std::optional<TimelinePeek>> peeks;
    std::vector<std::optional<Uuid>> layerSelections;
    std::vector<std::optional<Uuid>> soundWrites;
    std::vector<double> scrolls;

    StripModelTest() {
        player.now = 10;  // in the last cut, away from the cells the tests press
        strip.setPlayer(&player);
        strip.setCallbacks({
            .cutAction = [this](const TimelineDraft::Action& a, std::size_t i) { actions.push_back({a, i}); },
            .selectLayer = [this](const std::optional<Uuid>& id) { layerSelections.push_back(id); },
            .peekChanged = [this](const std::optional<TimelinePeek>& p) { peeks.push_back(p); },
            .selectedSoundChanged = [this](const std::optional<Uuid>& id) { soundWrites.push_back(id); },
            .scrollTo = [this](double x) { scrolls.push_back(x); },
        });
        strip.setDraft(draft);
    }

    // The strip keeps 12 pt of its width for itself, so 1,212 leaves 1,200 for 12 s of cuts.
    TimelineLayout layout() { return strip.layout(1212); }  // 1,200 pt available

    // Asks for the layout anew with each event, so a draft or zoom set in between is taken into
    // account.
    void send(Phase phase, StripPoint start, StripPoint current, bool alt = false) {
        strip.handlePointer({phase, start, current, alt}, layout());
    }
    void gesture(StripPoint start, StripPoint end, bool alt = false) {
        send(Phase::began, start, start, alt);
        send(Phase::changed, start, end, alt);
        send(Phase::ended, start, end, alt);
    }
    // Replaces the motion of one cut with keys at the given source seconds. The shared draft is
    // edited in place, so it is handed to the strip again afterwards.
    void keys(std::size_t cut, std::vector<double> times) {
        ClipMotion motion;
        for (double t : times) motion.keys.push_back({t, {}});
        draft->cuts.update(cut, [&](TimelineCut& c) { c.motion = motion; });
        strip.setDraft(draft);
    }
};

TEST_F(StripModelTest, TheRulerBandEndsAtTwentyEightPoints) {
    // The press position alone decides between ruler and lane: y 27.9 starts a scrub, and the drag
    // down to 60 doesn't end it. Press and drag scrub to x / 100 seconds, and the release turns
    // the last position into a seek.
    gesture({300, 27.9}, {650, 60});
    EXPECT_EQ(player.calls, (std::vector<std::string>{"scrub 3", "scrub 6.5", "seek 6.5"}));
    EXPECT_TRUE(actions.empty());
    EXPECT_TRUE(layerSelections.empty());
    player.calls.clear();
    // The same press 0.1 pt lower belongs to the lane, where a click doesn't scrub and only seeks
    // on release.
    gesture({300, 28}, {300, 28});
    EXPECT_EQ(player.calls, (std::vector<std::string>{"seek 3"}));
    EXPECT_EQ(layerSelections.size(), 1u);  // a press in the lane clears the layer selection
    EXPECT_EQ(soundWrites, (std::vector<std::optional<Uuid>>{std::nullopt}));
}

TEST_F(StripModelTest, ClicksSnapToTheNearestKeyframeOfTheirOwnCut) {
    struct Case {
        const char* name;
        std::vector<double> keys;  // source seconds of cut 1 (timeline 4 … 8 s)
        double x;
        bool alt;
        double seek;
    };
    // Cut 1 shows its source from 1 s at timeline 4 s, so a key appears at its time plus 3: key
    // 3.03 is at 6.03 s, x 603. The two tied keys are multiples of 1/32 s, which doubles hold
    // exactly, so both really are 3.125 pt from the click. The out point is excluded: key 5 would
    // be at 800, 3 pt from the click, but that is where cut 2 begins.
    const std::vector<Case> cases = {
        {"a key 3 pt away", {3.03}, 600, false, 6.03},
        {"not with Alt", {3.03}, 600, true, 6},
        {"the nearer of 2 and 4 pt", {2.98, 3.04}, 600, false, 5.98},
        {"a tie goes to the earlier", {2.96875, 3.03125}, 600, false, 5.96875},
        {"7 pt is too far", {3.07}, 600, false, 6},
        {"a key before the cut's in point never attracts", {0.97}, 400, false, 4},
        {"nor one at its out point", {5}, 797, false, 7.97},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        keys(1, c.keys);
        player.now = 10;  // seeks move it: keep it out of cut 1, where the press would trim
        player.calls.clear();
        gesture({c.x, 60}, {c.x, 60}, c.alt);
        ASSERT_EQ(player.calls.size(), 1u);
        EXPECT_EQ(player.calls[0], "seek " + test::FakePlayer::format(c.seek));
    }
    // Keys of another cut never attract, even within 6 pt.
    keys(1, {});
    keys(0, {4.98});  // timeline 3.98 s, x 398
    player.now = 10;
    player.calls.clear();
    // The key is 3 pt away but across the boundary at 400 pt, so the seek stays at the clicked
    // 4.01 s.
    gesture({401, 60}, {401, 60});
    EXPECT_EQ(player.calls, (std::vector<std::string>{"seek 4.01"}));
}

TEST_F(StripModelTest, ABoundaryBelongsToTheCellOnItsRight) {
    // Both ends lie exactly on a boundary: the press at 400 grabs cell 1 and the drop at 800
    // counts as cell 2. The playhead is in cut 2, which is why a press on the edge of cell 1 moves
    // it instead of trimming.
    gesture({400, 60}, {800, 60});
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].index, 1u);
    EXPECT_EQ(actions[0].action.kind, Kind::move);
    EXPECT_EQ(actions[0].action.destination, 2u);
}

TEST_F(StripModelTest, TrimsOfTheCurrentCutRoundToWholeFrames) {
    // A trim starts from the edge's source time, 1 s or 5 s, and adds the travel at 100 pt per
    // second. 2 pt gives 1.02 s, exactly 25.5 frames, which rounds up to 26 or 1.04 s; 1.99 pt
    // falls just short and rounds down to 25. The start can't go beyond 5 - 0.04 = 4.96. The last
    // case asks for 5 + 8.99 = 13.99 s, 0.01 s from the clip's end at 14.
    struct Case {
        const char* name;
        double press, drag;  // x of the press in cut 1 (400 … 800), travel in points
        bool isStart;
        double time;
    };
    // 25 fps: a frame is 0.04 s; the cell shows 4 s in 400 pt.
    const std::vector<Case> cases = {
        {"1.02 s becomes 1.04 s", 405, 2, true, 1.04},
        {"just below 1.02 s becomes 1.0 s", 405, 1.99, true, 1.0},
        {"the start past the end stops one frame before it", 405, 900, true, 4.96},
        {"the start before the clip stops at 0", 405, -300, true, 0},
        {"the end 15 pt from the right edge", 785, -100, false, 4},
        {"the end within half a frame of the clip's end takes all of it", 795, 899, false, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions.clear();
        peeks.clear();
        player.now = 5;  // in cut 1
        send(Phase::began, {c.press, 60}, {c.press, 60});
        send(Phase::changed, {c.press, 60}, {c.press + c.drag, 60});
        ASSERT_TRUE(strip.trimPeek());
        // The peek names the cut, the edge and the rounded source time, the same time the release
        // will commit.
        EXPECT_EQ(*strip.trimPeek(), (TimelinePeek{1, c.isStart, c.time}));
        EXPECT_FALSE(strip.playheadVisible());
        EXPECT_EQ(strip.pinned(), 1);
        ASSERT_FALSE(peeks.empty());
        EXPECT_EQ(peeks.back(), strip.trimPeek());
        send(Phase::ended, {c.press, 60}, {c.press + c.drag, 60});
        // The changed event only updates the peek; the draft action goes out once, on release.
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].action.kind, Kind::trim);
        EXPECT_EQ(actions[0].action.startEdge, c.isStart);
        EXPECT_DOUBLE_EQ(actions[0].action.time, c.time);
        EXPECT_EQ(actions[0].index, 1u);
        EXPECT_FALSE(strip.trimPeek());
        EXPECT_EQ(peeks.back(), std::nullopt);
        EXPECT_TRUE(strip.playheadVisible());
    }
}

TEST_F(StripModelTest, OnlyTheCurrentCutTrimsAndAMoveStartsBeyondFivePoints) {
    // The playhead is in cut 2: a press 5 pt inside cut 1 is no trim.
    gesture({405, 60}, {410, 60});
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(player.calls.back(), "seek 4.1");
    // The seek has just moved the playhead to 4.1 s, into cut 1. Left there, the next press at 405
    // would trim.
    player.now = 10;
    gesture({405, 60}, {411, 60});
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action.kind, Kind::move);
    EXPECT_EQ(actions[0].action.destination, 1u);
    // Once moving it stays a move when the pointer comes back.
    actions.clear();
    send(Phase::began, {500, 60}, {500, 60});
    send(Phase::changed, {500, 60}, {900, 60});
    EXPECT_EQ(strip.dragIndex(), 1u);
    // The offset is the pointer's raw travel, not rounded to cells.
    EXPECT_DOUBLE_EQ(strip.dragOffset(), 400);
    EXPECT_FALSE(strip.playheadVisible());
    // Dragged to a later cell, the bar goes to that cell's far edge: cell 2 starts at 800 and is
    // 400 wide, less 2 pt.
    EXPECT_EQ(strip.dropIndicatorX(layout()), 800 + 400 - 2);
    // 2 pt is below the move threshold, but the threshold only decides how a drag begins.
    send(Phase::changed, {500, 60}, {502, 60});
    EXPECT_EQ(strip.dragIndex(), 1u);
    EXPECT_EQ(strip.dropIndicatorX(layout()), std::nullopt);  // on its own slot
    send(Phase::ended, {500, 60}, {502, 60});
    ASSERT_EQ(actions.size(), 1u);
    // A drop on its own slot sends a move the draft turns down.
    TimelineDraft copy = *draft;
    EXPECT_EQ(copy.apply(actions[0].action, actions[0].index, 0), std::nullopt);
    EXPECT_TRUE(copy.undo.empty());
}

TEST_F(StripModelTest, DroppingEarlierMarksTheSlotBeforeTheTarget) {
    // This cut is under the playhead, yet the press is 100 pt from its edge, well outside the trim
    // zone, so it moves.
    send(Phase::began, {900, 60}, {900, 60});
    send(Phase::changed, {900, 60}, {100, 60});
    // For an earlier target the bar goes to the near edge instead, 2 pt before the cell's origin
    // at 0.
    EXPECT_EQ(strip.dropIndicatorX(layout()), -2);
    send(Phase::ended, {900, 60}, {100, 60});
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action.destination, 0u);
    EXPECT_EQ(actions[0].index, 2u);
}

TEST_F(StripModelTest, AfterALostGrabAPressOnAnotherCutSendsNoTrim) {
    // A grab can end with or without endGesture being called. In the second round the new press
    // itself has to drop the old trim, or its release would commit a trim of cut 1.
    for (bool lostReported : {true, false}) {
        SCOPED_TRACE(lostReported ? "the loss reported" : "the loss never reported");
        actions.clear();
        // Set in each round, since the click at the end of the first one seeks to 10 s, out of cut
        // 1.
        player.now = 5;
        send(Phase::began, {405, 60}, {405, 60});
        send(Phase::changed, {405, 60}, {430, 60});
        ASSERT_TRUE(strip.trimPeek());
        if (lostReported) strip.endGesture();
        player.calls.clear();
        gesture({1000, 60}, {1000, 60});  // a click on cut 2
        EXPECT_TRUE(actions.empty());
        EXPECT_EQ(player.calls, (std::vector<std::string>{"seek 10"}));
        EXPECT_FALSE(strip.trimPeek());
        EXPECT_EQ(peeks.back(), std::nullopt);
    }
}

TEST_F(StripModelTest, APressStopsPlaybackAndShowsTheStill) {
    player.isPlaying = true;
    gesture({100, 60}, {100, 60});
    // The order matters here: playback stops before the still is shown, and the seek comes last,
    // on release.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"stop", "still", "seek 1"}));
}

TEST_F(StripModelTest, TheCutMenuEnablesWhatApplies) {
    // Flattens the items to titles and marks disabled ones. The separator has an empty title and
    // is disabled, so it appears as " (off)".
    auto titles = [](const std::vector<TimelineStripModel::MenuItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.title + (item.enabled ? "" : " (off)"));
        return out;
    };
    EXPECT_EQ(titles(strip.cutMenu(0)), (std::vector<std::string>{"Move earlier (off)", "Move later", "Duplicate",
                                                                 "Restore full clip", "Mute", " (off)",
                                                                 "Remove from timeline"}));
    // Cut 2 is the last one, so it has nothing later to move to. Muting changes the title of item
    // 4 but not its position.
    draft->cuts.update(2, [](TimelineCut& c) { c.muted = true; });
    strip.setDraft(draft);
    EXPECT_EQ(titles(strip.cutMenu(2))[1], "Move later (off)");
    EXPECT_EQ(titles(strip.cutMenu(2))[4], "Unmute");
    // A clip without sound has no mute item.
    auto silent = std::make_shared<TimelineDraft>(*draft);
    // Changes the copy's media, so the fixture's draft still has sound. Without the mute item the
    // list is one shorter, and what follows it moves up by one.
    silent->media.at(silent->cuts[1].source).hasAudio = false;
    strip.setDraft(silent);
    EXPECT_EQ(titles(strip.cutMenu(1)), (std::vector<std::string>{"Move earlier", "Move later", "Duplicate",
                                                                 "Restore full clip", " (off)", "Remove from timeline"}));
    // Items send their action for the cell; disabled ones send nothing.
    strip.runMenuItem(strip.cutMenu(0)[0], 0);
    EXPECT_TRUE(actions.empty());
    // The first item of cell 1 is enabled and moves the cut to slot 0.
    strip.runMenuItem(strip.cutMenu(1)[0], 1);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action.destination, 0u);
}

TEST_F(StripModelTest, TheLengthLabelNeedsMoreThan150Points) {
    // The limit is exclusive: exactly 150 pt still hides the label.
    EXPECT_FALSE(TimelineStripModel::showsLength(150));
    EXPECT_TRUE(TimelineStripModel::showsLength(150.5));
}

TEST_F(StripModelTest, HeightsFollowTheRows) {
    EXPECT_EQ(strip.stripHeight(), 125);
    EXPECT_EQ(strip.playheadHeight(), 109);
    auto withSounds = std::make_shared<TimelineDraft>(*draft);
    // Default sounds are enough, as only their number matters to the heights. Four of them add 138
    // pt to both heights, and the playhead stays 16 pt shorter than the strip.
    withSounds->sounds.resize(4);
    strip.setDraft(withSounds);
    EXPECT_EQ(strip.rowsExtent(), 184);
    EXPECT_EQ(strip.stripHeight(), 263);
    EXPECT_EQ(strip.playheadHeight(), 247);
}

TEST_F(StripModelTest, FollowingAndCentringThePlayhead) {
    strip.followPlayhead(5, layout());
    EXPECT_TRUE(scrolls.empty());  // the visible part is not known yet
    strip.setVisibleRect({0, 0, 600, 230});
    // The playhead is drawn 6 pt right of its place in the cells: 590 + 6 = 596.
    strip.followPlayhead(5.9, layout());  // x 596: inside
    EXPECT_TRUE(scrolls.empty());
    strip.followPlayhead(5.93, layout());  // x 599, within 2 pt of the right edge
    ASSERT_EQ(scrolls.size(), 1u);
    // The view turns a page, leaving the playhead 15 % from its left edge: 599 - 90 = 509.
    EXPECT_DOUBLE_EQ(scrolls[0], 599 - 0.15 * 600);
    player.now = 2;
    strip.centrePlayhead(layout());
    // Centring 2 s in a 600 pt view would need a negative scroll position.
    EXPECT_DOUBLE_EQ(scrolls.back(), 0);  // clamped at the start
    player.now = 9;
    strip.centrePlayhead(layout());
    EXPECT_DOUBLE_EQ(scrolls.back(), 900 - 300);
}

TEST_F(StripModelTest, ZoomMakesTheSpacingForAWiderStrip) {
    const TimelineLayout one = layout();
    // While nothing changes, layout() returns the same spacing object, not just an equal one.
    EXPECT_EQ(layout().spacing, one.spacing);
    strip.setZoom(16);
    const TimelineLayout sixteen = layout();
    EXPECT_NE(sixteen.spacing, one.spacing);
    // The zoom multiplies the 1,200 pt available to the cells, not the full 1,212.
    EXPECT_DOUBLE_EQ(sixteen.spacing->width, 1200 * 16);
}

// Cuts that fill the strip make content exactly as wide as the strip at every width,
// whatever their lengths' sums round to; wider content rounds up to whole pixels.
TEST_F(StripModelTest, ContentThatFillsTheStripIsAsWideAsTheStrip) {
    TimelineStripModel trimmed;
    trimmed.setDraft(test::stripDraft({3.7, 4, 13.35}, 30));
    // The offered width less 12 is at least 388 pt here, more than the 300 that three minimum
    // cells need, so the cuts always fill the strip. A sum that comes out a hair above the
    // available width must not be rounded up to another pixel.
    for (int offered = 400; offered <= 2000; ++offered)
        ASSERT_EQ(TimelineStripModel::contentWidth(*trimmed.layout(offered).spacing), offered) << offered;
    // 12 pt are added before rounding up: 1200.25 + 12 = 1212.25 becomes 1213, and no cells at all
    // still leave 12.
    struct Case {
        double spacingWidth;
        int content;
    } cases[] = {{1200, 1212}, {1200.25, 1213}, {1200.999, 1213}, {0, 12}};
    for (const Case& c : cases) {
        TimelineSpacing spacing;
        spacing.width = c.spacingWidth;
        EXPECT_EQ(TimelineStripModel::contentWidth(spacing), c.content) << c.spacingWidth;
    }
}

TEST_F(StripModelTest, AutoScrollDuringADrag) {
    // The view shows 400 … 1000. Being 10 pt from either edge scrolls by 18 pt: 400 - 18 = 382 and
    // 400 + 18 = 418. Both count from 400 because the callback only records and the visible rect
    // isn't updated between the events.
    strip.setVisibleRect({400, 0, 600, 230});
    send(Phase::began, {500, 60}, {500, 60});
    send(Phase::changed, {500, 60}, {410, 60});
    EXPECT_EQ(scrolls, (std::vector<double>{382}));
    send(Phase::changed, {500, 60}, {990, 60});
    EXPECT_EQ(scrolls, (std::vector<double>{382, 418}));
}

TEST_F(StripModelTest, TheCurrentCutIsWrittenOnlyWhenItChanges) {
    // Returns whether the current cut changed. 1, 2 and 3.99 s all lie in cut 0, so just the first
    // reports a change; 4 s already belongs to cut 1.
    EXPECT_TRUE(strip.playheadMoved(1));
    EXPECT_FALSE(strip.playheadMoved(2));
    EXPECT_FALSE(strip.playheadMoved(3.99));
    EXPECT_TRUE(strip.playheadMoved(4));
    EXPECT_EQ(strip.currentCut(), 1u);
    EXPECT_TRUE(strip.cellSelected(1));
    strip.setSelectedLayer(Uuid::random());
    // The current cut is still 1, but a selected layer takes the highlight away from its cell.
    EXPECT_FALSE(strip.cellSelected(1));
}

TEST_F(StripModelTest, ANewDraftPutsTheCurrentCutUnderTheUnmovedPlayhead) {
    // The playhead at 5 s in cut 1; cut 0 then splits at 2 s, so 5 s lies in cut 2.
    player.now = 5;
    strip.playheadMoved(5);
    ASSERT_EQ(strip.currentCut(), 1u);
    auto split = std::make_shared<TimelineDraft>(*draft);
    TimelineCut second = split->cuts[0];
    split->cuts.update(0, [](TimelineCut& c) { c.end = 3; });
    // The copied half needs an id of its own, since it still carries that of cut 0. Timeline 2 s
    // is source second 3, so the halves show 1 … 3 and 3 … 5.
    second.id = Uuid::random();
    second.start = 3;
    split->cuts.insert(split->cuts.begin() + 1, second);
    // Must run after the insert and before the strip sees the draft, so that the cuts start at 0,
    // 2, 4 and 8 s.
    split->reindex();
    strip.setDraft(split);
    // No playheadMoved call is needed in between: setDraft looks up the cut for the player's 5 s
    // itself.
    EXPECT_EQ(strip.currentCut(), 2u);
    EXPECT_TRUE(strip.cellSelected(2));
    EXPECT_FALSE(strip.cellSelected(1));
}

TEST_F(StripModelTest, AccessibilitySteps) {
    player.now = 0.4;
    // Neither this step nor the one from 11.5 s leaves the timeline of 0 … 12 s.
    strip.stepRuler(false);
    EXPECT_EQ(player.calls.back(), "seek 0");
    player.now = 11.5;
    strip.stepRuler(true);
    EXPECT_EQ(player.calls.back(), "seek 12");
    // Moves the start of cut 1 one frame later, from 1 s to 1.04, and sends the trim at once
    // without a pointer gesture.
    strip.stepTrim(true, 1, true);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_DOUBLE_EQ(actions[0].action.time, 1.04);
    // Selecting a cut seeks to its first second and clears the layer selection, as a click in the
    // lane does.
    strip.selectCut(2);
    EXPECT_EQ(player.calls.back(), "seek 8");
    EXPECT_EQ(layerSelections.back(), std::nullopt);
}

}  // namespace
}  // namespace kelmo
