#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "timeline/model/TimelineDraftFixtures.h"
#include "timeline/strip/TimelineHandleBox.h"
#include "timeline/strip/TimelineHandleDrag.h"

namespace kelmo {
namespace {

using Grip = TimelineHandleBox::Grip;

LayerPose poseAt(double x, double y, double scale = 0.2, double rotation = 0) {
    LayerPose p;
    p.x = x;
    p.y = y;
    p.scale = scale;
    p.rotation = rotation;
    return p;
}

// A 1000 × 500 overlay with a picture that fits it exactly: at the default scale 0.2
// the item is 200 × 100 pt.
TimelineHandleBox boxOf(const LayerPose& pose, HandleSize view = {1000, 500}) {
    return TimelineHandleBox::make(pose, false, {1000, 500}, view);
}

TEST(TimelineHandleBox, FitFillAndTurnedBounds) {
    const TimelineHandleBox fit = TimelineHandleBox::make(poseAt(0.5, 0.5, 1), false, {1920, 1080}, {400, 400});
    EXPECT_DOUBLE_EQ(fit.halfSize.width, 200);
    EXPECT_DOUBLE_EQ(fit.halfSize.height, 112.5);
    const TimelineHandleBox fill = TimelineHandleBox::make(poseAt(0.5, 0.5, 1), true, {1920, 1080}, {400, 400});
    EXPECT_NEAR(fill.halfSize.width, 355.56, 0.01);
    EXPECT_DOUBLE_EQ(fill.halfSize.height, 200);
    const TimelineHandleBox turned = TimelineHandleBox::make(poseAt(0.5, 0.5, 1, 90), false, {1920, 1080}, {400, 400});
    EXPECT_NEAR(turned.halfExtent.width, 112.5, 1e-9);
    EXPECT_NEAR(turned.halfExtent.height, 200, 1e-9);
    // A picture without pixels fits the overlay itself.
    const TimelineHandleBox empty = TimelineHandleBox::make(poseAt(0.5, 0.5, 1), false, {0, 0}, {400, 300});
    EXPECT_DOUBLE_EQ(empty.halfSize.width, 0);
    EXPECT_EQ(empty.center, (HandlePoint{200, 150}));
    const auto corners = boxOf(poseAt(0.5, 0.5)).corners();
    EXPECT_EQ(corners[0], (HandlePoint{400, 200}));
    EXPECT_EQ(corners[2], (HandlePoint{600, 300}));
}

TEST(TimelineHandleBox, OutlineRunsInsideThePictureWhileGripsKeepItsCorners) {
    // The drawn outline moves half its widest stroke (1.5 pt) in from every side; the
    // corners, grips and hits stay on the picture itself.
    constexpr double in = TimelineHandleBox::kOutlineInset;
    struct Case {
        LayerPose pose;
        HandlePoint topLeft, bottomRight;  // of the inset outline
    };
    const Case cases[] = {
        {poseAt(0.5, 0.5, 1), {in, in}, {1000 - in, 500 - in}},               // fills the overlay
        {poseAt(0.5, 0.5), {400 + in, 200 + in}, {600 - in, 300 - in}},        // inside it
        {poseAt(0.1, 0.1), {in, in}, {200 - in, 100 - in}},                   // at its top-left corner
        {poseAt(0.5, 0.5, 0.002), {500, 250}, {500, 250}},                     // 2 × 1 pt: folds to the centre
        {poseAt(0.5, 0.5, 1, 180), {1000 - in, 500 - in}, {in, in}},           // turned half round
    };
    for (const Case& c : cases) {
        const TimelineHandleBox box = boxOf(c.pose);
        const auto outline = box.insetCorners(in);
        EXPECT_NEAR(outline[0].x, c.topLeft.x, 1e-9) << c.pose.scale << " " << c.pose.rotation;
        EXPECT_NEAR(outline[0].y, c.topLeft.y, 1e-9) << c.pose.scale << " " << c.pose.rotation;
        EXPECT_NEAR(outline[2].x, c.bottomRight.x, 1e-9) << c.pose.scale << " " << c.pose.rotation;
        EXPECT_NEAR(outline[2].y, c.bottomRight.y, 1e-9) << c.pose.scale << " " << c.pose.rotation;
        EXPECT_EQ(box.insetCorners(0), box.corners());
    }
    // A picture filling the overlay: the whole 3 pt stroke lies inside it, while the
    // corners stay on its edges and the grips and hits are those of the corners.
    const TimelineHandleBox full = boxOf(poseAt(0.5, 0.5, 1));
    for (const HandlePoint& p : full.insetCorners(in)) {
        EXPECT_GE(p.x - in, 0);
        EXPECT_LE(p.x + in, 1000);
        EXPECT_GE(p.y - in, 0);
        EXPECT_LE(p.y + in, 500);
    }
    EXPECT_EQ(full.corners()[0], (HandlePoint{0, 0}));
    EXPECT_EQ(full.cornerGrips()[0], (HandlePoint{9, 9}));
    EXPECT_EQ(full.gripAt({9, 20}), Grip::scale);
    // A turned picture keeps its centre and angle; each side of the outline is 3 pt
    // shorter than the picture's.
    const TimelineHandleBox turned = boxOf(poseAt(0.5, 0.5, 0.2, 30));
    const auto outer = turned.corners();
    const auto inner = turned.insetCorners(in);
    const double side = std::hypot(outer[1].x - outer[0].x, outer[1].y - outer[0].y);
    EXPECT_NEAR(std::hypot(inner[1].x - inner[0].x, inner[1].y - inner[0].y), side - 2 * in, 1e-9);
    EXPECT_NEAR((inner[0].x + inner[2].x) / 2, turned.center.x, 1e-9);
    EXPECT_NEAR((inner[0].y + inner[2].y) / 2, turned.center.y, 1e-9);
}

TEST(TimelineHandleBox, GripsAndTheirFallbacks) {
    // A picture larger than the overlay: the corner grips sit 9 pt inside its edges.
    const auto big = boxOf(poseAt(0.5, 0.5, 10)).cornerGrips();
    EXPECT_EQ(big[0], (HandlePoint{9, 9}));
    EXPECT_EQ(big[2], (HandlePoint{991, 491}));
    // Room above: 25 pt over the top edge.
    EXPECT_EQ(boxOf(poseAt(0.5, 0.5)).rotateGrip(), (HandlePoint{500, 175}));
    // Top edge near the canvas top: inside the picture, 25 pt below the edge.
    EXPECT_EQ(boxOf(poseAt(0.5, 0.11)).rotateGrip(), (HandlePoint{500, 29}));
    // A small picture whose inside spot would crowd the centre: below the bottom edge.
    const TimelineHandleBox small = boxOf(poseAt(0.5, 0.02, 0.02));  // 20 × 10 pt at y 10
    EXPECT_EQ(small.rotateGrip(), (HandlePoint{500, 40}));

    const TimelineHandleBox box = boxOf(poseAt(0.5, 0.5));
    EXPECT_EQ(box.gripAt({500, 176}), Grip::rotate);
    EXPECT_EQ(box.gripAt({401, 201}), Grip::scale);
    EXPECT_EQ(box.gripAt({700, 400}), Grip::move);  // anywhere else moves
    // Within 7 pt of the centre moves even though a corner grip is within 12 pt.
    const TimelineHandleBox tiny = TimelineHandleBox::make(poseAt(0.5, 0.5, 0.02), false, {10, 10}, {1000, 500});
    EXPECT_EQ(tiny.gripAt({503, 250}), Grip::move);
}

TEST(TimelineHandleDrag, MoveSnapsWithinFivePoints) {
    struct Case {
        double centreX;  // where the pointer puts the centre
        bool snapping;
        double x;        // resulting centre in points
        std::optional<double> guide;
    };
    const Case cases[] = {
        {103, true, 100, 0}, {106, true, 106, std::nullopt}, {103, false, 103, std::nullopt},
        {897, true, 900, 1000}, {503, true, 500, 500},
    };
    for (const Case& c : cases) {
        auto drag = TimelineHandleDrag::begin(boxOf(poseAt(0.3, 0.3)), {700, 150});
        ASSERT_EQ(drag.grip, Grip::move);
        const auto change = drag.update({700 + c.centreX - 300, 150}, c.snapping);
        ASSERT_TRUE(change) << c.centreX;
        EXPECT_NEAR(change->pose.x * 1000, c.x, 1e-9) << c.centreX;
        EXPECT_EQ(drag.guideX, c.guide) << c.centreX;
    }
    // The centre line wins a tie with an edge: a 1008 pt wide item on 1024 pt puts its
    // near-edge target at 504, as far from 508 as the centre line at 512.
    const TimelineHandleBox wide =
        TimelineHandleBox::make(poseAt(520.0 / 1024, 0.5, 63.0 / 64), false, {1024, 512}, {1024, 512});
    auto drag = TimelineHandleDrag::begin(wide, {700, 400});
    ASSERT_EQ(drag.grip, Grip::move);
    const auto change = drag.update({700 - 12, 400}, true);
    ASSERT_TRUE(change);
    EXPECT_DOUBLE_EQ(change->pose.x, 0.5);
    EXPECT_EQ(drag.guideX, 512);
}

TEST(TimelineHandleDrag, ScaleLimitsAndSnap) {
    const TimelineHandleBox box = boxOf(poseAt(0.5, 0.5));
    // Through the centre: a negative projection stops at 0.02.
    auto through = TimelineHandleDrag::begin(box, {400, 200});
    ASSERT_EQ(through.grip, Grip::scale);
    EXPECT_DOUBLE_EQ(through.update({600, 300}, true)->pose.scale, 0.02);
    auto beyond = TimelineHandleDrag::begin(box, {400, 200});
    EXPECT_DOUBLE_EQ(beyond.update({-100000, -50000}, false)->pose.scale, 10);
    // At scale 1 the bounds touch all four edges; 0.999 (0.5 pt short) snaps, and the
    // left edge wins the four-way tie.
    auto snap = TimelineHandleDrag::begin(box, {400, 200});
    const auto snapped = snap.update({500 - 100 * 4.995, 250 - 50 * 4.995}, true);
    ASSERT_TRUE(snapped);
    EXPECT_DOUBLE_EQ(snapped->pose.scale, 1);
    EXPECT_EQ(snap.guideX, 0);
    EXPECT_FALSE(snap.guideY);
    auto loose = TimelineHandleDrag::begin(box, {400, 200});
    EXPECT_NEAR(loose.update({500 - 100 * 4.995, 250 - 50 * 4.995}, false)->pose.scale, 0.999, 1e-12);
    // 0.98 is 10 pt short of the edges: no snap.
    auto far = TimelineHandleDrag::begin(box, {400, 200});
    EXPECT_NEAR(far.update({500 - 100 * 4.9, 250 - 50 * 4.9}, true)->pose.scale, 0.98, 1e-12);
    EXPECT_FALSE(far.guideX);
}

TEST(TimelineHandleDrag, RotateSnapsToFifteenDegrees) {
    const TimelineHandleBox box = boxOf(poseAt(0.5, 0.5));
    const HandlePoint grip = box.rotateGrip();  // straight above the centre
    const auto pointerAt = [&](double degrees) {
        // The grip's direction (−90° on screen) turned by `degrees`, 75 pt out.
        const double a = (degrees - 90) * std::numbers::pi / 180;
        return HandlePoint{box.center.x + 75 * std::cos(a), box.center.y + 75 * std::sin(a)};
    };
    struct Case {
        double degrees;
        bool snapping;
        double shown;
    };
    for (const Case& c : {Case{46.5, true, 45}, Case{47.5, true, 47.5}, Case{46.5, false, 46.5}}) {
        auto drag = TimelineHandleDrag::begin(box, grip);
        ASSERT_EQ(drag.grip, Grip::rotate);
        const auto change = drag.update(pointerAt(c.degrees), c.snapping);
        ASSERT_TRUE(change);
        EXPECT_NEAR(change->pose.rotation, c.shown, 1e-9) << c.degrees;
    }
    // More than three clockwise turns stop at 1080°; the unsnapped turn is kept.
    auto drag = TimelineHandleDrag::begin(box, grip);
    std::optional<HandleChange> last;
    for (int step = 1; step <= 4 * 36; ++step)
        if (auto change = drag.update(pointerAt(step * 10), true)) last = change;
    ASSERT_TRUE(last);
    EXPECT_DOUBLE_EQ(last->pose.rotation, 1080);
    EXPECT_DOUBLE_EQ(drag.turn, 1080);
    // Within 4 pt of the centre the angle means nothing: no pose.
    EXPECT_FALSE(drag.update({box.center.x + 3, box.center.y}, true));
}

TEST(TimelineHandleDrag, NothingFromBadPointsOrAnEmptyOverlay) {
    auto drag = TimelineHandleDrag::begin(boxOf(poseAt(0.5, 0.5)), {700, 100});
    EXPECT_FALSE(drag.update({std::numeric_limits<double>::quiet_NaN(), 10}, true));
    EXPECT_FALSE(drag.update({std::numeric_limits<double>::infinity(), 10}, true));
    auto empty = TimelineHandleDrag::begin(boxOf(poseAt(0.5, 0.5), {0, 0}), {0, 0});
    EXPECT_FALSE(empty.update({10, 10}, true));
}

TEST(TimelineHandleGesture, AClickSendsNothingAndADragIsOneStep) {
    const TimelineHandleBox box = boxOf(poseAt(0.5, 0.3));
    TimelineHandleGesture gesture;
    gesture.began(box, {700, 150});
    EXPECT_FALSE(gesture.ended({700, 150}, true, box.pose));
    EXPECT_FALSE(gesture.drag());

    gesture.began(box, {700, 150});
    std::vector<HandleChange> sent;
    for (double dx : {10.0, 20.0, 30.0})
        if (auto change = gesture.changed({700 + dx, 150}, true)) sent.push_back(*change);
    // Back to the start: the start pose is sent as the last change.
    LayerPose shown = sent.back().pose;
    if (auto change = gesture.ended({700, 150}, true, shown)) sent.push_back(*change);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_TRUE(sent[0].first);
    for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_FALSE(sent[i].first);
    EXPECT_EQ(sent.back().pose, box.pose);
    EXPECT_FALSE(gesture.drag());  // the guides go with it
    EXPECT_FALSE(gesture.changed({900, 150}, true));

    // A lost grab ends the gesture without sending.
    gesture.began(box, {700, 150});
    gesture.cancel();
    EXPECT_FALSE(gesture.ended({800, 150}, true, box.pose));
}

TEST(TimelineHandleGesture, OneDragIsOneUndoStepInTheDraft) {
    // The editor applies each change at the playhead and records a step for `first`.
    TimelineDraft draft = test::draftOf({test::clipMedia("a.mov", 20, 25)}, {test::cutOf("a.mov", 0, 10)});
    const TimelineTarget target = *draft.target(1, std::nullopt);
    TimelineHandleGesture gesture;
    const TimelineHandleBox box = TimelineHandleBox::make(target.motion.pose, false,
                                                          handlePictureSize(target.media, target.motion), {640, 360});
    gesture.began(box, {500, 300});
    std::vector<HandleChange> changes;
    for (double dx : {10.0, 20.0, 30.0})
        if (auto change = gesture.changed({500 + dx, 300}, false)) changes.push_back(*change);
    if (auto change = gesture.ended({540, 300}, false, changes.back().pose)) changes.push_back(*change);
    for (const HandleChange& change : changes) {
        const TimelineTarget now = *draft.target(1, std::nullopt);
        ASSERT_TRUE(draft.setMotion(now.applyingPose(change.pose), 0, change.first, 1));
    }
    EXPECT_EQ(changes.size(), 4u);
    EXPECT_EQ(draft.undo.size(), 1u);
    ASSERT_TRUE(draft.undoRedo(true, 1));
    EXPECT_FALSE(draft.cuts[0].motion);
}

TEST(TimelineHandleBox, PictureSizeFollowsTheCrop) {
    const TimelineMedia media = test::clipMedia("a.mov", 20, 25);
    EXPECT_EQ(handlePictureSize(media, ClipMotion{}), (HandleSize{1920, 1080}));
    ClipMotion square;
    square.crop = Framing{1, 1, 0, 0.5, 0.5};
    EXPECT_EQ(handlePictureSize(media, square), (HandleSize{1080, 1080}));
}

TEST(TimelineHandleAccess, ActionsStayInRange) {
    using A = TimelineHandleAccess::Action;
    using TimelineHandleAccess::perform;
    ASSERT_EQ(TimelineHandleAccess::actions().size(), 7u);
    EXPECT_EQ(TimelineHandleAccess::actions()[5].second, "Rotate clockwise");
    EXPECT_EQ(TimelineHandleAccess::value(poseAt(0.5, 0.25, 1.5, 12.25)),
              "X 50%, Y 25%, scale 150%, rotation 12.2 degrees");
    EXPECT_NE(TimelineHandleAccess::help().find("Hold Alt to turn off snapping."), std::string::npos);

    EXPECT_FALSE(perform(A::center, poseAt(0.5, 0.5)));
    EXPECT_EQ(perform(A::center, poseAt(0.2, 0.5))->x, 0.5);
    EXPECT_FALSE(perform(A::moveLeft, poseAt(-1.995, 0.5)));
    EXPECT_DOUBLE_EQ(perform(A::moveLeft, poseAt(0.5, 0.5))->x, 0.49);
    EXPECT_DOUBLE_EQ(perform(A::moveDown, poseAt(0.5, 0.5))->y, 0.51);
    EXPECT_FALSE(perform(A::rotateClockwise, poseAt(0.5, 0.5, 1, 1080)));
    EXPECT_EQ(perform(A::rotateCounterclockwise, poseAt(0.5, 0.5, 1, 1080))->rotation, 1079);
    EXPECT_DOUBLE_EQ(TimelineHandleAccess::adjust(true, poseAt(0.5, 0.5, 1))->scale, 1.05);
    EXPECT_DOUBLE_EQ(TimelineHandleAccess::adjust(false, poseAt(0.5, 0.5, 0.05))->scale, 0.02);
    EXPECT_FALSE(TimelineHandleAccess::adjust(true, poseAt(0.5, 0.5, 10)));
}

}  // namespace
}  // namespace kelmo
