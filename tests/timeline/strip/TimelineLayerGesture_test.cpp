/*
 * Drives a layer row's gesture with made-up pointer events and checks which requests come out:
 * select, seek or edit. RowFixture builds a draft with one cut and one layer, hands both to the
 * gesture and has the callbacks append each request to `sent` as text, so a test checks order and
 * number as well as values. A press selects at once, and the release then decides between a seek
 * for a click and an edit for a drag. The callbacks record an edit without applying it, so later
 * actions in a test still start from the layer last given to setLayer.
 */
#include "timeline/strip/TimelineLayerGesture.h"

#include <gtest/gtest.h>

#include "timeline/strip/StripFixtures.h"

namespace kelmo {
namespace {

using Mode = TimelineLayerEdit::Mode;
using Phase = TimelinePointerPhase;

// One 10 s cut over 1,000 pt: 100 pt per second. The layer shows source 0 … length
// of a 20 s clip from timeline second `offset`.
struct RowFixture {
    std::shared_ptr<TimelineDraft> draft = test::stripDraft({10});
    VideoLayer layer;
    // 9 s is x 900, far enough from the edges dragged in these tests that it never takes part in a
    // snap.
    double playhead = 9;
    std::vector<std::string> sent;
    TimelineLayerGesture gesture;

    // With `media` false the layer still names layer.mov but the draft has no entry for it, which
    // is the missing-media case.
    RowFixture(double offset, double length, bool selected, bool media = true) {
        if (media) draft->addMedia(test::stripMedia("layer.mov", 20));
        layer.source = test::stripClip("layer.mov");
        layer.offset = offset;
        layer.start = 0;
        layer.end = length;
        // The draft gets its own copy, so a test that changes `layer` afterwards must call
        // setLayer again for the gesture to see it.
        draft->canvas.layers = {layer};
        // This lambda and the callbacks below capture `this`, so a fixture must stay where it was
        // built; copying or moving one would leave them pointing at the old object.
        gesture.setLayer(layer, test::stripLayout(draft, 1000), selected, [this] { return playhead; });
        // The callbacks go in the order select, seek, edit. An edit is recorded as offset, in
        // point and out point, so "edit 2.5 0 4" is a layer at 2.5 s showing source 0 to 4 s.
        gesture.setCallbacks({[this] { sent.push_back("select"); },
                              [this](double t) { sent.push_back("seek " + test::FakePlayer::format(t)); },
                              [this](const VideoLayer& l) {
                                  sent.push_back("edit " + test::FakePlayer::format(l.offset) + " " +
                                                 test::FakePlayer::format(l.start) + " " +
                                                 test::FakePlayer::format(l.end));
                              }});
    }
    // Every event carries the press point as well as the current one. Here they are equal; the two
    // helpers below take the press point as `sx`, and the drag distance is x − sx.
    void press(double x) { gesture.handlePointer({Phase::began, {x, 10}, {x, 10}, false}); }
    void move(double sx, double x, bool alt = false) { gesture.handlePointer({Phase::changed, {sx, 10}, {x, 10}, alt}); }
    void release(double sx, double x, bool alt = false) { gesture.handlePointer({Phase::ended, {sx, 10}, {x, 10}, alt}); }
};

TEST(TimelineLayerGesture, PressZones) {
    struct Case {
        double length;   // bar of length × 100 pt from x 200
        bool selected;
        double x;
        std::optional<Mode> mode;
    };
    // All bars start at x 200. An edge zone is a third of the bar, at most 11 pt: a 30 pt bar
    // splits at 210 and 220, while a 60 pt bar would have 20 pt zones but splits at 211 and 249.
    const Case cases[] = {
        {4, false, 198, Mode::move},          // 2 pt left of the bar still takes it
        {4, false, 196, std::nullopt},        // 4 pt left: only selects
        {4, false, 603, Mode::move},
        {0.3, true, 209.9, Mode::trimStart},  // 30 pt bar: 10 pt zones
        {0.3, true, 210.1, Mode::move},
        {0.3, true, 220.1, Mode::trimEnd},
        {0.6, true, 210.9, Mode::trimStart},  // 60 pt bar: the 11 pt cap
        {0.6, true, 249.1, Mode::trimEnd},
        {0.6, true, 248.9, Mode::move},
        {0.3, false, 201, Mode::move},        // unselected: no edge zones
    };
    for (const Case& c : cases) {
        RowFixture row(2, c.length, c.selected);
        row.press(c.x);
        EXPECT_EQ(row.gesture.mode(), c.mode) << c.length << " at " << c.x;
        // The row is selected even when the press misses the bar and no mode is set.
        EXPECT_EQ(row.sent, std::vector<std::string>{"select"});
    }
}

TEST(TimelineLayerGesture, ClickSeeksSnappedAndClamped) {
    struct Case {
        double x;
        bool alt;
        std::vector<double> keys;  // source seconds
        std::string seek;
    };
    // Key times are in source seconds, so a key at 1.0 in a layer at 2 s lies at timeline 3 s, x
    // 300. With keys at 0.99 and 1.03, x 302 is 3 pt from the first and 1 pt from the second.
    const Case cases[] = {
        {300, false, {}, "seek 3"},
        {304, false, {1.0}, "seek 3"},           // a key 4 pt away (timeline 3 s)
        {306.5, false, {1.0}, "seek 3.065"},    // 6.5 pt: too far
        {304, true, {1.0}, "seek 3.04"},         // Alt: no key snap
        {302, false, {0.99, 1.03}, "seek 3.03"},  // the nearer key
        {302, false, {1.0, 1.04}, "seek 3"},      // a tie keeps the first
        {602, false, {}, "seek 6"},              // clamped into the layer's span (6 − 0.00001)
        {196, false, {}, "seek 1.96"},           // away from the bar: unclamped
    };
    for (const Case& c : cases) {
        RowFixture row(2, 4, false);
        for (double k : c.keys) row.layer.motion.keys.push_back({k, LayerPose{}});
        // The keys were added after the fixture handed its layer over, so it is handed over again.
        row.gesture.setLayer(row.layer, test::stripLayout(row.draft, 1000), false, [] { return 9.0; });
        row.press(c.x);
        row.move(c.x, c.x + 2, c.alt);  // within 3 pt: still a click
        row.release(c.x, c.x, c.alt);
        ASSERT_EQ(row.sent.size(), 2u) << c.x;
        EXPECT_EQ(row.sent[1], c.seek) << c.x;
        EXPECT_FALSE(row.gesture.mode());
    }
}

TEST(TimelineLayerGesture, ClickClampsToJustBeforeTheEnd) {
    // The layer's span ends at 12 s, so here the movie's end at 10 s is the limit that counts.
    RowFixture row(8, 4, false);  // runs past the 10 s movie
    row.press(999);
    row.release(999, 999);
    EXPECT_EQ(row.sent.back(), "seek 9.99");
    row.sent.clear();
    row.press(1000);
    row.release(1000, 1000);
    EXPECT_EQ(row.sent.back(), "seek " + test::FakePlayer::format(10 - 0.00001));
}

TEST(TimelineLayerGesture, DragPreviewsAndHandsOverOnce) {
    RowFixture row(2, 4, false);
    row.press(400);
    row.move(400, 402);
    EXPECT_FALSE(row.gesture.preview());  // not yet beyond 3 pt
    // 50 pt at 100 pt per second is 0.5 s, which takes the offset from 2 to 2.5.
    row.move(400, 450);
    ASSERT_TRUE(row.gesture.preview());
    EXPECT_DOUBLE_EQ(row.gesture.shown().offset, 2.5);
    // Once a drag has begun, the 3 pt threshold no longer applies: 1 pt moves the layer by 0.01 s.
    row.move(400, 401);  // back within 3 pt still follows
    EXPECT_DOUBLE_EQ(row.gesture.shown().offset, 2.01);
    row.release(400, 450);
    EXPECT_EQ(row.sent, (std::vector<std::string>{"select", "edit 2.5 0 4"}));
    EXPECT_FALSE(row.gesture.preview());
}

TEST(TimelineLayerGesture, ReleaseAtTheStartSendsNothing) {
    RowFixture row(2, 4, false);
    row.press(400);
    row.move(400, 450);
    // The drag had already begun, so this release is not a click and does not seek; the layer is
    // back where it was, so there is no edit either.
    row.release(400, 400);
    EXPECT_EQ(row.sent, std::vector<std::string>{"select"});
}

TEST(TimelineLayerGesture, AltMidDragTurnsSnappingOffAndOn) {
    RowFixture row(2, 4, false);
    row.press(400);
    // The pointer moves 195 pt left, or 1.95 s, which puts the start at 0.05 s, within snapping
    // distance of 0.
    row.move(400, 205);  // offset 0.05: 5 pt from the timeline's start
    EXPECT_DOUBLE_EQ(row.gesture.shown().offset, 0);
    row.move(400, 205, true);
    EXPECT_NEAR(row.gesture.shown().offset, 0.05, 1e-12);
    row.move(400, 205);
    EXPECT_DOUBLE_EQ(row.gesture.shown().offset, 0);
    // The release works out the layer again with its own Alt state, so 0.05 is sent although the
    // last preview showed 0.
    row.release(400, 205, true);
    EXPECT_EQ(row.sent.back(), "edit 0.05 0 4");
}

TEST(TimelineLayerGesture, NewPressOrLostGrabClearsTheGesture) {
    RowFixture row(2, 4, false);
    row.press(400);
    row.move(400, 450);
    row.gesture.endGesture();  // the grab was lost
    EXPECT_FALSE(row.gesture.preview());
    EXPECT_FALSE(row.gesture.mode());
    // With no drag left, the release counts as a click and seeks to x 450, 4.5 s, although it is
    // 50 pt from the press.
    row.release(400, 450);  // a stray release after it edits nothing
    EXPECT_EQ(row.sent, (std::vector<std::string>{"select", "seek 4.5"}));

    row.sent.clear();
    row.press(400);
    row.move(400, 450);
    row.press(196);  // a press away from the bar starts clean
    EXPECT_FALSE(row.gesture.preview());
    EXPECT_FALSE(row.gesture.mode());
}

TEST(TimelineLayerGesture, NudgesAndMenuActions) {
    RowFixture row(2, 4, true);
    EXPECT_DOUBLE_EQ(row.gesture.frameStep(), 0.04);
    row.gesture.nudge(Mode::move, 0.04);
    // The start trim adds 0.04 to both offset and in point, so the layer's end stays at 2.04 + (4
    // − 0.04) = 6 s.
    row.gesture.nudge(Mode::trimStart, 0.04);
    row.gesture.nudge(Mode::trimEnd, -0.04);
    // Each step starts from the stored layer; a start trim moves offset and in point.
    EXPECT_EQ(row.sent, (std::vector<std::string>{"select", "edit 2.04 0 4", "select", "edit 2.04 0.04 4", "select",
                                                  "edit 2 0 3.96"}));
    row.sent.clear();
    // Hiding changes none of the three recorded numbers, so its edit reads like the stored layer.
    row.gesture.toggleHidden();
    row.gesture.moveToStart();
    EXPECT_EQ(row.sent, (std::vector<std::string>{"select", "edit 2 0 4", "select", "edit 0 0 4", "seek 0"}));
    // Still true because the recorded edit was never applied and the layer remains at 2 s.
    EXPECT_TRUE(row.gesture.canMoveToStart());
}

TEST(TimelineLayerGesture, MissingMediaOnlySelects) {
    RowFixture row(2, 4, true, false);
    row.gesture.nudge(Mode::move, 0.04);
    row.press(400);
    row.move(400, 450);
    row.release(400, 450);
    EXPECT_EQ(row.sent, (std::vector<std::string>{"select", "select"}));
    row.sent.clear();
    // Moving to the start changes just the offset, which needs nothing from the clip.
    row.gesture.moveToStart();  // still works
    EXPECT_EQ(row.sent, (std::vector<std::string>{"select", "edit 0 0 4", "seek 0"}));
}

TEST(TimelineLayerGesture, MoveToStartAtZeroOnlySelectsAndSeeks) {
    RowFixture row(0, 4, false);
    EXPECT_FALSE(row.gesture.canMoveToStart());
    row.gesture.moveToStart();
    EXPECT_EQ(row.sent, (std::vector<std::string>{"select", "seek 0"}));
}

TEST(TimelineLayerGesture, OutsideMovieAndBarParts) {
    EXPECT_TRUE(RowFixture(10, 4, false).gesture.outsideMovie());
    // The last 0.01 s of the movie still shows this layer, so it is not outside.
    EXPECT_FALSE(RowFixture(9.99, 4, false).gesture.outsideMovie());

    auto draft = test::stripDraft({10});
    const TimelineLayout layout = test::stripLayout(draft, 1000);
    VideoLayer layer;
    layer.source = test::stripClip("layer.mov");
    layer.offset = 7;
    layer.end = 5;  // runs 2 s past the end
    // The layer covers 7 to 12 s, and the bar is cut at the movie's end: x 700 to 1000.
    TimelineLayerBar bar = TimelineLayerBar::of(layer, false, layout, true, true);
    EXPECT_DOUBLE_EQ(bar.startX, 700);
    EXPECT_DOUBLE_EQ(bar.width, 300);
    EXPECT_TRUE(bar.chevron);
    EXPECT_TRUE(bar.poster);
    EXPECT_EQ(bar.timeText, "00:03.00");  // the visible length
    EXPECT_EQ(TimelineLayerBar::of(layer, true, layout, true, false).timeText, "00:07.00 – 00:10.00");
    // The accessible value gives the layer's own length, the bar the part inside the movie.
    EXPECT_EQ(TimelineLayerText::value(layer), "00:07.00, 00:05.00 long, visible");
    EXPECT_EQ(TimelineLayerText::label(layer), "Video layer, layer.mov");

    struct Case {
        double length;
        bool label, grips, name, poster, time;
    };
    // At 100 pt per second these bars are 38, 39, 63, 129, 171 and 13 pt wide. As a bar narrows it
    // loses the time first, then the poster, the name, the label and last the grips.
    const Case widths[] = {
        {0.38, false, true, false, false, false}, {0.39, true, true, false, false, false},
        {0.63, true, true, true, false, false},   {1.29, true, true, true, true, false},
        {1.71, true, true, true, true, true},     {0.13, false, false, false, false, false},
    };
    for (const Case& c : widths) {
        layer.offset = 0;
        layer.end = c.length;
        bar = TimelineLayerBar::of(layer, false, layout, true, true);
        EXPECT_EQ(bar.label, c.label) << c.length;
        EXPECT_EQ(bar.grips, c.grips) << c.length;
        EXPECT_EQ(bar.name, c.name) << c.length;
        EXPECT_EQ(bar.poster, c.poster) << c.length;
        EXPECT_EQ(!bar.timeText.empty(), c.time) << c.length;
    }
    EXPECT_NE(TimelineLayerText::help().find("Hold Alt to turn off snapping."), std::string::npos);
}

}  // namespace
}  // namespace kelmo
