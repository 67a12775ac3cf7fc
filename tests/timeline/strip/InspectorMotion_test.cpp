/*
 * Checks the motion inspector: stepping between keyframes, adding and removing them, presets,
 * holding a frame, and pose and crop values. Each test builds a target, which is a cut seen at a
 * playhead position, reads its state through KeyframeNavigation and gets a new ClipMotion from the
 * InspectorMotion functions. Nothing is written to the target or a draft along the way; a test
 * that wants to go on from a result puts it into a target itself. Key times are in source seconds,
 * so they do not start at 0 when the cut does.
 */
#include "timeline/strip/InspectorMotion.h"

#include <gtest/gtest.h>

#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::cutOf;
using test::draftOf;
namespace IM = InspectorMotion;

// A cut of source seconds 10 … 14 of a 25 fps clip, its timeline start 0.
TimelineTarget targetAt(double playhead, ClipMotion motion = {}, double start = 10, double end = 14) {
    // With the cut at timeline 0, the key time is start + playhead: playhead 1 gives 11. Near the
    // end it is held at the start of the last frame.
    TimelineCut cut = cutOf("a.mov", start, end);
    cut.motion = motion;
    const TimelineDraft draft = draftOf({clipMedia("a.mov", 20, 25)}, {cut});
    return *draft.target(playhead, std::nullopt);
}

LayerPose poseWith(double x, double scale, double opacity = 1) {
    LayerPose p;
    p.x = x;
    p.scale = scale;
    p.opacity = opacity;
    return p;
}

// The times must be given in ascending order, since they are stored as they come.
ClipMotion keyed(std::vector<double> times) {
    ClipMotion motion;
    for (double t : times) motion.keys.push_back({t, LayerPose{}});
    return motion;
}

TEST(InspectorMotion, PresetTable) {
    struct Case {
        const char* name;
        LayerPose current;
        LayerPose first;
        LayerPose last;
    };
    // The values sit near the limits. Scale stops at 10: growing 9 by the 1.18 seen in Pull back
    // would give 10.62. Pan right moves x by 0.09 to each side, and −1.95 − 0.09 = −2.04 is held
    // at −2; it also raises the scale to 1.2. An unknown name acts like Fade out.
    const Case cases[] = {
        {"Push in", poseWith(0.5, 9), poseWith(0.5, 9), poseWith(0.5, 10)},
        {"Pull back", poseWith(0.5, 2), poseWith(0.5, 2 * 1.18), poseWith(0.5, 2)},
        {"Pan right", poseWith(-1.95, 1), poseWith(-2, 1.2), poseWith(-1.95 + 0.09, 1.2)},
        {"Fade in", poseWith(0.5, 1, 0.8), poseWith(0.5, 1, 0), poseWith(0.5, 1, 0.8)},
        {"Fade out", poseWith(0.5, 1, 0.8), poseWith(0.5, 1, 0.8), poseWith(0.5, 1, 0)},
        {"Anything else", poseWith(0.5, 1, 0.8), poseWith(0.5, 1, 0.8), poseWith(0.5, 1, 0)},
    };
    for (const Case& c : cases) {
        ClipMotion motion;
        // Pose, timing and crop get values of their own so that a preset which reset one of them
        // would be noticed.
        motion.pose = c.current;
        motion.smooth = false;
        motion.crop = Framing{16.0 / 9.0, 2, 0, 0.5, 0.5};
        const ClipMotion result = IM::applyPreset(targetAt(1, motion), c.name);
        ASSERT_EQ(result.keys.size(), 2u) << c.name;
        EXPECT_EQ(result.keys[0].time, 10) << c.name;
        // The last key sits on the start of the last frame, 14 − 0.04, because the end of the
        // range is no longer part of it.
        EXPECT_DOUBLE_EQ(result.keys[1].time, 13.96) << c.name;
        for (auto [got, want] : {std::pair{result.keys[0].pose, c.first}, std::pair{result.keys[1].pose, c.last}}) {
            EXPECT_DOUBLE_EQ(got.x, want.x) << c.name;
            EXPECT_DOUBLE_EQ(got.scale, want.scale) << c.name;
            EXPECT_DOUBLE_EQ(got.opacity, want.opacity) << c.name;
        }
        // Only the keys change.
        EXPECT_EQ(result.pose, motion.pose);
        EXPECT_EQ(result.smooth, false);
        EXPECT_EQ(result.crop, motion.crop);
    }
}

TEST(InspectorMotion, ClipWithoutKeys) {
    const TimelineTarget target = targetAt(1);
    const auto nav = KeyframeNavigation::of(target);
    EXPECT_FALSE(nav.previous);
    EXPECT_FALSE(nav.next);
    EXPECT_EQ(nav.toggleTitle(), "Add key");
    EXPECT_TRUE(nav.presetsEnabled);
    EXPECT_FALSE(nav.hasKeys);
    EXPECT_EQ(IM::motionPresets().size(), 5u);
    // The first key takes the static pose; the static pose is left as it was.
    ClipMotion motion;
    motion.pose = poseWith(0.3, 2);
    const ClipMotion added = IM::toggleKey(targetAt(1, motion));
    ASSERT_EQ(added.keys.size(), 1u);
    EXPECT_DOUBLE_EQ(added.keys[0].time, 11);
    EXPECT_EQ(added.keys[0].pose, motion.pose);
    EXPECT_EQ(added.pose, motion.pose);
}

TEST(InspectorMotion, KeyAtThePlayheadWithinHalfAFrame) {
    // Frame 0.04 s: 0.49 × 0.04 = 0.0196 s of tolerance around key time 11.
    const ClipMotion motion = keyed({10.5, 11.019, 12});
    const TimelineTarget near = targetAt(1, motion);  // key time 11
    const auto nav = KeyframeNavigation::of(near);
    // The key at 11.019 is 0.019 s away, just inside the tolerance. Previous and next step over it
    // to its neighbours.
    ASSERT_EQ(nav.atPlayhead, 1u);
    EXPECT_EQ(nav.toggleTitle(), "Remove key");
    // These are optional indices, so 0 is a key that was found and not the same as none.
    EXPECT_EQ(nav.previous, 0u);
    EXPECT_EQ(nav.next, 2u);
    // The toggle removes the key that was found near the playhead, although its time is not
    // exactly 11.
    const ClipMotion removed = IM::toggleKey(near);
    EXPECT_EQ(removed.keys, keyed({10.5, 12}).keys);

    // 0.02 s is just beyond 0.0196 s, so the key counts as the next one and a toggle adds a second
    // key beside it.
    const TimelineTarget outside = targetAt(0.98, keyed({11.0}));  // key time 10.98, 0.02 s off
    EXPECT_FALSE(KeyframeNavigation::of(outside).atPlayhead);
    EXPECT_EQ(KeyframeNavigation::of(outside).next, 0u);
    EXPECT_EQ(IM::toggleKey(outside).keys.size(), 2u);
    // Key 2 is at source second 12 and the cut starts at 10, which puts it at 2 on the timeline.
    EXPECT_DOUBLE_EQ(IM::keyTimelineTime(near, 2), 2);
}

TEST(InspectorMotion, KeysOutsideTheTrimmedRange) {
    const ClipMotion motion = keyed({2, 11, 16});  // 2 and 16 lie outside 10 … 14
    const TimelineTarget target = targetAt(2, motion);  // key time 12
    const auto nav = KeyframeNavigation::of(target);
    EXPECT_EQ(nav.inRange, 1u);
    EXPECT_EQ(nav.rangeText(), "1 in range");
    // The index counts the keys outside the range too: 11 is the second key in the list. The key
    // at 16 is not offered as next because it lies past the cut's end.
    EXPECT_EQ(nav.previous, 1u);
    EXPECT_FALSE(nav.next);
    EXPECT_TRUE(nav.hasKeys);  // the menu only offers holding the frame
    // A key exactly at the end of the range is outside it.
    EXPECT_EQ(KeyframeNavigation::of(targetAt(2, keyed({14}))).inRange, 0u);
}

TEST(InspectorMotion, OneFrameClipAndTheLastFrame) {
    // In a one-frame cut both preset keys would land on second 10. Two frames are the least that
    // keeps them apart, at 10 and 10.04.
    EXPECT_FALSE(KeyframeNavigation::of(targetAt(0, {}, 10, 10.04)).presetsEnabled);
    EXPECT_TRUE(KeyframeNavigation::of(targetAt(0, {}, 10, 10.08)).presetsEnabled);

    // The playhead in the last frame: the key time is clamped to 13.96 and a key added
    // there is found again by the next toggle.
    TimelineTarget last = targetAt(3.99);
    EXPECT_DOUBLE_EQ(last.time, 13.96);
    // The result goes back into the same target, so the second toggle looks for the key at the
    // very time the first one used.
    last.motion = IM::toggleKey(last);
    ASSERT_EQ(last.motion.keys.size(), 1u);
    EXPECT_TRUE(KeyframeNavigation::of(last).atPlayhead);
    EXPECT_TRUE(IM::toggleKey(last).keys.empty());
}

TEST(InspectorMotion, HoldFrameHalfwayBetweenKeys) {
    ClipMotion motion;
    motion.smooth = false;
    motion.keys = {{10, poseWith(0, 1)}, {12, poseWith(1, 3)}};
    // Key time 11 is midway between the keys, so x becomes 0.5 and scale 2. That pose becomes the
    // static one and the keys go.
    const ClipMotion held = IM::holdFrame(targetAt(1, motion));  // key time 11
    EXPECT_TRUE(held.keys.empty());
    EXPECT_DOUBLE_EQ(held.pose.x, 0.5);
    EXPECT_DOUBLE_EQ(held.pose.scale, 2);
    EXPECT_FALSE(KeyframeNavigation::of(targetAt(1, held)).hasKeys);
    EXPECT_EQ(IM::withTiming(targetAt(1, motion), true).smooth, true);
}

TEST(InspectorMotion, ThousandKeys) {
    ClipMotion motion;
    // The keys run from 10 to 10.999, inside the cut and well before the key time 13.5 used below.
    for (int i = 0; i < 1000; ++i) motion.keys.push_back({10 + i * 0.001, LayerPose{}});
    const TimelineTarget full = targetAt(3.5, motion);  // key time 13.5, no key there
    const auto nav = KeyframeNavigation::of(full);
    EXPECT_FALSE(nav.atPlayhead);
    EXPECT_FALSE(nav.canToggle);
    EXPECT_TRUE(IM::withinKeyLimit(motion));
    // Removing stays possible at the limit.
    EXPECT_TRUE(KeyframeNavigation::of(targetAt(0.5, motion)).canToggle);

    // A 1,001st key is refused and the draft stays as it was.
    const ClipMotion over = IM::toggleKey(full);
    // toggleKey does not enforce the limit and returns 1,001 keys. A caller has to ask
    // withinKeyLimit, and setMotion refuses such a motion on its own.
    ASSERT_EQ(over.keys.size(), 1001u);
    EXPECT_FALSE(IM::withinKeyLimit(over));
    EXPECT_EQ(IM::kKeyLimitMessage, "This clip has reached 1,000 keyframes.");
    TimelineCut cut = cutOf("a.mov", 10, 14);
    cut.motion = motion;
    TimelineDraft draft = draftOf({clipMedia("a.mov", 20, 25)}, {cut});
    const TimelineDraft before = draft;
    EXPECT_FALSE(draft.setMotion(over, 0, true, 3.5));
    EXPECT_EQ(draft.cuts, before.cuts);
    EXPECT_TRUE(draft.undo.empty());
}

TEST(InspectorMotion, PoseValueAddsOrReplacesAKey) {
    // Without keys the static pose changes.
    const ClipMotion plain = IM::setPoseValue(targetAt(1), PoseField::scale, 150, 100);
    EXPECT_TRUE(plain.keys.empty());
    EXPECT_DOUBLE_EQ(plain.pose.scale, 1.5);
    // With keys: a new key at the key time, or the key on this frame replaced.
    const ClipMotion added = IM::setPoseValue(targetAt(1, keyed({10, 12})), PoseField::rotation, 30, 1);
    ASSERT_EQ(added.keys.size(), 3u);
    // The new key goes between 10 and 12, so the list stays in time order.
    EXPECT_DOUBLE_EQ(added.keys[1].time, 11);
    EXPECT_EQ(added.keys[1].pose.rotation, 30);
    // The key at 11.01 is 0.01 s from the key time, within the half-frame tolerance, so it is
    // changed and no third key appears.
    const ClipMotion replaced = IM::setPoseValue(targetAt(1, keyed({10, 11.01})), PoseField::opacity, 40, 100);
    ASSERT_EQ(replaced.keys.size(), 2u);
    EXPECT_DOUBLE_EQ(replaced.keys[1].pose.opacity, 0.4);
}

TEST(InspectorMotion, CropValueAndReset) {
    const TimelineTarget target = targetAt(1);
    ClipMotion zoomed = IM::setCropValue(target, CropField::zoom, 2);
    ASSERT_TRUE(zoomed.crop);
    EXPECT_EQ(zoomed.crop->zoom, 2);
    // Back to the neutral values: no crop at all.
    EXPECT_FALSE(IM::setCropValue(targetAt(1, zoomed), CropField::zoom, 1).crop);
    // Setting a neutral value on a clip without a crop must not create one either.
    EXPECT_FALSE(IM::setCropValue(target, CropField::centerX, 0.5).crop);

    ClipMotion busy = keyed({10, 12});
    busy.fill = true;
    busy.blend = LayerBlend::screen;
    busy.crop = zoomed.crop;
    // Keys, fill and blend return to their defaults but the crop stays, as withoutCrop below
    // handles that part and in turn leaves the keys alone.
    const ClipMotion reset = IM::resetMotion(targetAt(1, busy));
    ClipMotion expected;
    expected.crop = zoomed.crop;
    EXPECT_EQ(reset, expected);
    EXPECT_FALSE(IM::withoutCrop(targetAt(1, busy)).crop);
    EXPECT_EQ(IM::withoutCrop(targetAt(1, busy)).keys, busy.keys);
}

}  // namespace
}  // namespace kelmo
