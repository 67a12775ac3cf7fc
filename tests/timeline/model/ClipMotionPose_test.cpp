/*
 * Exercises poseAt over the three situations a ClipMotion can be in: no keys, one key and a list
 * of keys. The static pose is returned when there are no keys; otherwise the time picks a
 * neighbouring pair of keys, and the smooth flag bends the fraction between them. Times outside
 * the keys hold the first or last pose.
 */
#include "timeline/model/ClipMotion.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelmo {
namespace {

LayerPose poseWith(double x, double rotation = 0) {
    LayerPose p;
    p.x = x;
    p.rotation = rotation;
    return p;
}

ClipMotion keyed(std::vector<LayerKey> keys, bool smooth) {
    ClipMotion m;
    // A static pose unlike the key poses used below, so a result that falls back to it while keys
    // exist fails the comparison.
    m.pose = poseWith(0.9, 45);
    m.keys = std::move(keys);
    m.smooth = smooth;
    return m;
}

TEST(ClipMotionPose, WithoutKeysTheStaticPoseAndWithOneKeyThatKey) {
    ClipMotion none;
    none.pose = poseWith(0.3, 12);
    for (double t : {-5.0, 0.0, 3.7, 1e9}) EXPECT_EQ(none.poseAt(t), none.pose) << t;

    const ClipMotion one = keyed({{2, poseWith(0.1, 7)}}, true);
    for (double t : {-5.0, 2.0, 3.7}) EXPECT_EQ(one.poseAt(t), poseWith(0.1, 7)) << t;
}

TEST(ClipMotionPose, LinearAndSmoothBetweenTwoKeys) {
    struct Case {
        double time;
        bool smooth;
        double x;
    };
    // Time 0.5 is a quarter of the way. Linear gives 0.25; smooth gives 3 × 0.25² − 2 × 0.25³ =
    // 0.15625. At the middle both curves meet at 0.5.
    const Case cases[] = {
        {1.0, false, 0.5}, {1.0, true, 0.5},  {0.5, false, 0.25}, {0.5, true, 0.15625},
        {-1, false, 0},    {-1, true, 0},     {3, false, 1},      {3, true, 1},
        {0, true, 0},      {2, false, 1},
    };
    for (const Case& c : cases) {
        const ClipMotion m = keyed({{0, poseWith(0)}, {2, poseWith(1)}}, c.smooth);
        EXPECT_DOUBLE_EQ(m.poseAt(c.time).x, c.x) << c.time << (c.smooth ? " smooth" : " linear");
    }
}

TEST(ClipMotionPose, AnInnerKeyGivesItsOwnPoseAndTheSearchFindsTheRightPair) {
    std::vector<LayerKey> keys;
    for (int i = 0; i <= 1000; i += 1) keys.push_back({double(i), poseWith(i % 2 == 0 ? 0 : 1)});
    // Drops the key at 1000, leaving 1,000 keys at 0 to 999.
    keys.resize(1000);
    const ClipMotion m = keyed(keys, false);
    EXPECT_EQ(m.poseAt(1).x, 1);
    EXPECT_EQ(m.poseAt(998).x, 0);
    EXPECT_DOUBLE_EQ(m.poseAt(500.25).x, 0.25);
    EXPECT_DOUBLE_EQ(m.poseAt(777.5).x, 0.5);

    const ClipMotion three = keyed({{0, poseWith(0)}, {1, poseWith(0.7)}, {2, poseWith(0.2)}}, true);
    EXPECT_EQ(three.poseAt(1), poseWith(0.7));
}

TEST(ClipMotionPose, RotationMixesAsPlainDegreesAndEveryFieldFollows) {
    // Halfway from 350 to 10 is 180: the mix doesn't take the short way through 0.
    const ClipMotion turn = keyed({{0, poseWith(0, 350)}, {2, poseWith(0, 10)}}, true);
    EXPECT_DOUBLE_EQ(turn.poseAt(1).rotation, 180);

    const LayerPose a{0, 0, 1, 0, 1};
    const LayerPose b{1, 0.5, 3, 90, 0};
    const ClipMotion all = keyed({{0, a}, {4, b}}, false);
    EXPECT_EQ(all.poseAt(1), (LayerPose{0.25, 0.125, 1.5, 22.5, 0.75}));
}

}  // namespace
}  // namespace kelmo
