/*
 * Drives the edits of a timeline draft that concern sounds, the audio mix, replaced recordings and
 * picture layers. Most tests start from the same ten-second draft, apply an action by id, then
 * look at the returned id, the changed element and the depth of the undo stack. That depth tells a
 * real edit from a refusal or an edit that changes nothing. The steps inside a test build on each
 * other, so later numbers depend on the edits before them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Problem.h"
#include "timeline/model/TimelineDraft.h"
#include "timeline/model/TimelineDraftFixtures.h"

namespace kelmo {
namespace {

using test::clipMedia;
using test::clipUrl;
using test::cutOf;
using test::draftOf;
using test::soundOf;
using test::soundUrl;
using Sound = TimelineDraft::SoundAction;
using SoundKind = TimelineDraft::SoundAction::Kind;
using Layer = TimelineDraft::LayerAction;

// The cuts last 4 s and 6 s, so the draft ends at 10. The song plays source seconds 1 to 5 from
// time 2, so it is heard from 2 to 6, and the expected values below follow from these numbers.
TimelineDraft tenSeconds() {
    TimelineDraft draft = draftOf({clipMedia("a.mov", 20, 25), clipMedia("quiet.mov", 20, 25, false)},
                                  {cutOf("a.mov", 0, 4), cutOf("a.mov", 4, 10)});
    TimelineSound song = soundOf("song.m4a", 2, 1, 5);
    song.level = TimelineLevel{0.8, 1, 1};
    draft.sounds = {song};
    return draft;
}

TEST(TimelineSoundActions, MovesClampAndRefusals) {
    // The latest place a sound may begin is 1 ms before the end, here 9.999.
    const double end = 10 - 0.001;
    const struct {
        const char* name;
        Sound action;
        double playhead;
        bool changes;
        double offset;
    } cases[] = {
        {"move before 0", Sound::move(-3), 0, true, 0},
        {"move past the end", Sound::move(50), 0, true, end},
        {"split 0.005 s after its start", Sound::of(SoundKind::split), 2.005, false, 2},
        {"split 0.005 s before its end", Sound::of(SoundKind::split), 5.995, false, 2},
        {"trim an already shorter sound", Sound::of(SoundKind::trimToEnd), 0, false, 2},
        {"move to where it is", Sound::move(2), 0, false, 2},
    };
    // A fresh draft for each case keeps the undo count at exactly one or zero. The last move asks
    // for the offset the sound already has, so it leaves no undo step either.
    for (const auto& c : cases) {
        TimelineDraft draft = tenSeconds();
        const auto id = draft.sounds[0].id;
        const auto result = draft.applySound(c.action, id, c.playhead);
        EXPECT_EQ(result.has_value(), c.changes) << c.name;
        EXPECT_EQ(draft.undo.size(), c.changes ? 1u : 0u) << c.name;
        EXPECT_EQ(draft.sounds[0].offset, c.offset) << c.name;
    }
    // With no cuts the duration is zero, and the latest start must then be 0 rather than minus 1
    // ms.
    TimelineDraft empty;
    empty.sounds = {soundOf("song.m4a", 2, 0, 1)};
    ASSERT_TRUE(empty.applySound(Sound::move(5), empty.sounds[0].id, 0));
    EXPECT_EQ(empty.sounds[0].offset, 0);
    EXPECT_EQ(tenSeconds().applySound(Sound::move(1), Uuid::random(), 0), std::nullopt);
}

TEST(TimelineSoundActions, SplitDuplicateTrimRestoreRemove) {
    TimelineDraft draft = tenSeconds();
    const Uuid id = draft.sounds[0].id;
    // Time 4 is 2 s into the sound, so the source is divided at 1 + 2 = 3. The first piece keeps
    // the old id and source seconds 1 to 3, while the returned id belongs to the tail with 3 to 5.
    // The fades at the join are dropped on both sides, so that the two pieces play on without a
    // dip.
    const auto tail = draft.applySound(Sound::of(SoundKind::split), id, 4);
    ASSERT_TRUE(tail && *tail != id);
    ASSERT_EQ(draft.sounds.size(), 2u);
    EXPECT_EQ(draft.sounds[0].end, 1 + (4 - 2.0));
    EXPECT_EQ(draft.sounds[0].level, (TimelineLevel{0.8, 1, 0}));
    EXPECT_EQ(draft.sounds[1].id, *tail);
    EXPECT_EQ(draft.sounds[1].offset, 4);
    EXPECT_EQ(draft.sounds[1].start, 3);
    EXPECT_EQ(draft.sounds[1].level, (TimelineLevel{0.8, 0, 1}));

    // The copy goes directly behind its original: the tail starts at 4 and lasts 2 s, so the copy
    // starts at 6.
    const auto copy = draft.applySound(Sound::of(SoundKind::duplicate), *tail, 0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(draft.sounds[2].offset, 4 + 2.0);
    // A copy that would begin at or after the end less 1 ms is refused.
    draft.sounds[2].offset = 8;
    // At offset 8 with a length of 2 s, the next copy would begin at 10, which is past 9.999.
    EXPECT_EQ(draft.applySound(Sound::of(SoundKind::duplicate), *copy, 0), std::nullopt);
    EXPECT_EQ(draft.sounds.size(), 3u);

    // From 9 only one second is left, so the source end moves from 5 to 3 + 1 = 4. The fade out of
    // 1 s still fits that length and stays whole.
    draft.sounds[2].offset = 9;
    const auto trimmed = draft.applySound(Sound::of(SoundKind::trimToEnd), *copy, 0);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(draft.sounds[2].end, 10 - 9.0 + 3);
    EXPECT_EQ(draft.sounds[2].level.fadeOut, 1);

    // Restoring takes the length of the recording, sets the source end to it and puts the sound
    // back at time 0, whatever trim it had.
    EXPECT_EQ(draft.applySound(Sound::restoreFull(30), id, 0), id);
    EXPECT_EQ(draft.sounds[0].end, 30);
    EXPECT_EQ(draft.sounds[0].offset, 0);
    // A restored end beyond the allowed range fails the mix check.
    EXPECT_EQ(draft.applySound(Sound::restoreFull(40'000'000), id, 0), std::nullopt);

    EXPECT_EQ(draft.applySound(Sound::of(SoundKind::toggleMute), id, 0), id);
    EXPECT_TRUE(draft.sounds[0].muted);
    EXPECT_EQ(draft.applySound(Sound::of(SoundKind::remove), id, 0), id);
    EXPECT_EQ(draft.sounds.size(), 2u);
}

TEST(TimelineSoundActions, ApplyMixRecordFlag) {
    TimelineDraft draft = tenSeconds();
    const TimelineMix mix = draft.mix();
    // An unchanged mix is reported as no edit even when recording is asked for, so it leaves no
    // undo step.
    EXPECT_FALSE(draft.applyMix(mix.levels, mix.sounds, mix.master, true, 0));
    EXPECT_FALSE(draft.applyMix({TimelineLevel{}}, mix.sounds, mix.master, true, 0));  // one level too few
    EXPECT_TRUE(draft.undo.empty());

    EXPECT_TRUE(draft.applyMix(mix.levels, mix.sounds, 0.5, false, 0));  // empty undo: pushes
    EXPECT_EQ(draft.undo.size(), 1u);
    EXPECT_TRUE(draft.applyMix(mix.levels, mix.sounds, 0.4, false, 0));  // joins
    EXPECT_EQ(draft.undo.size(), 1u);
    // The two unrecorded edits share one step, so a single undo takes the master from 0.4 back to
    // 1, past 0.5.
    ASSERT_TRUE(draft.undoRedo(true, 0));
    EXPECT_EQ(draft.master, 1);
    EXPECT_TRUE(draft.applyMix(mix.levels, mix.sounds, 0.3, false, 0));  // redo waiting: pushes
    EXPECT_EQ(draft.undo.size(), 1u);

    // A changed level is fitted into its cut; an unchanged plain one stays none.
    std::vector<TimelineLevel> levels = mix.levels;
    // Fades of 3 + 3 s cannot fit the 4 s cut and come out as 2 + 2. The second cut was given the
    // plain level it already had in effect, so it must not gain a stored one.
    levels[0] = TimelineLevel{1, 3, 3};
    EXPECT_TRUE(draft.applyMix(levels, mix.sounds, 0.3, true, 0));
    EXPECT_EQ(draft.cuts[0].sound, (TimelineLevel{1, 2, 2}));
    EXPECT_EQ(draft.cuts[1].sound, std::nullopt);
}

// The level edit and the detach both change cut 1, the one whose motion is indexed. The index must
// still give that motion afterwards, for the draft and for its plan.
TEST(TimelineSoundActions, LevelAndMuteEditsKeepTheMotionIndex) {
    TimelineDraft draft = tenSeconds();
    ClipMotion moved;
    moved.pose.x = 0.3;
    ASSERT_TRUE(draft.setMotion(moved, 1, true, 0));
    std::vector<TimelineLevel> levels = draft.mix().levels;
    levels[1] = TimelineLevel{0.5, 0, 0};
    ASSERT_TRUE(draft.applyMix(levels, draft.sounds, 1, false, 0));
    ASSERT_TRUE(draft.detachAudio(5));
    draft.undo.clear();  // nothing but the draft's own cuts holds the elements now
    EXPECT_EQ(draft.motions.at(1), moved);
    EXPECT_EQ(draft.plan()->motion(1), moved);
    const TimelineDraft copy = draft;
    // Emptying the original shows that the copy's index does not lean on elements held by the
    // draft it was copied from.
    draft = TimelineDraft{};
    EXPECT_EQ(copy.motions.at(1), moved);
}

TEST(TimelineSoundActions, ReplaceRecordingMessagesLeaveTheDraft) {
    const Url song = soundUrl("song.m4a");
    // The song uses its recording up to second 5, so a replacement must reach that far. A
    // shortfall of 0.0002 s is refused and one of 0.00005 s is let through.
    const struct {
        Url replacement;
        double length;
        std::string message;
    } cases[] = {
        {soundUrl("new.m4a"), 0, "Check the length of the replacement file."},
        {soundUrl("new.m4a"), std::nan(""), "Check the length of the replacement file."},
        {soundUrl("new.m4a"), 5 - 0.0002, "The replacement is shorter than your edit. Choose the original recording."},
        {soundUrl("new.txt"), 10, "Choose a supported local recording."},
    };
    for (const auto& c : cases) {
        TimelineDraft draft = tenSeconds();
        const auto before = draft.sounds;
        // A refusal arrives as an exception, so the lines after the catch check that sounds and
        // undo steps are as they were. Without a throw, the failure call reports the case.
        try {
            draft.replaceRecording(song, c.replacement, c.length, 0);
            ADD_FAILURE() << c.message;
        } catch (const Problem& problem) {
            EXPECT_EQ(std::string(problem.what()), c.message);
        }
        EXPECT_EQ(draft.sounds, before);
        EXPECT_TRUE(draft.undo.empty());
    }
    TimelineDraft draft = tenSeconds();
    draft.replaceRecording(song, soundUrl("new.m4a"), 5 - 0.00005, 0);
    EXPECT_EQ(draft.sounds[0].source, soundUrl("new.m4a"));
    EXPECT_EQ(draft.undo.size(), 1u);
    draft.replaceRecording(soundUrl("other.m4a"), soundUrl("x.m4a"), 5, 0);  // no such sound: no change
    EXPECT_EQ(draft.undo.size(), 1u);
}

TEST(TimelineSoundActions, DetachAudio) {
    TimelineDraft draft = tenSeconds();
    // Time 5 falls in the second cut, which runs from 4 to 10 both in the clip and on the
    // timeline. The new sound copies those times and the cut is muted, so its audio is not heard
    // twice.
    const auto first = draft.detachAudio(5);
    const auto second = draft.detachAudio(5);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);  // detaching twice adds a second sound
    ASSERT_EQ(draft.sounds.size(), 3u);
    EXPECT_EQ(draft.sounds[1].role, TimelineRole::voice);
    EXPECT_EQ(draft.sounds[1].offset, 4);
    EXPECT_EQ(draft.sounds[1].start, 4);
    EXPECT_EQ(draft.sounds[1].end, 10);
    EXPECT_TRUE(draft.cuts[1].muted);
    EXPECT_EQ(draft.undo.size(), 2u);

    // The last argument gives the clip no audio, so there is nothing to detach.
    TimelineDraft quiet = draftOf({clipMedia("quiet.mov", 20, 25, false)}, {cutOf("quiet.mov", 0, 4)});
    EXPECT_EQ(quiet.detachAudio(1), std::nullopt);
    EXPECT_EQ(TimelineDraft{}.detachAudio(0), std::nullopt);
}

TEST(TimelineLayerActions, NewLayerIsAPictureInPicture) {
    // The scale is 0.34 unless wide bars leave less room. Bars of 0.45 at both edges leave 0.1 of
    // the picture, and 0.85 of that is 0.085.
    const struct {
        double bars;
        double scale;
    } cases[] = {{0, 0.34}, {0.45, 0.85 * (1 - 2 * 0.45)}};
    for (const auto& c : cases) {
        TimelineDraft draft = tenSeconds();
        draft.canvas.width = 1920;
        draft.canvas.height = 1080;
        draft.canvas.bars = c.bars;
        const auto id = draft.addVideoLayer(clipUrl("a.mov"), 3);
        ASSERT_TRUE(id) << c.bars;
        const VideoLayer& layer = draft.canvas.layers.back();
        EXPECT_EQ(layer.id, *id);
        EXPECT_EQ(layer.motion.pose.scale, c.scale);
        EXPECT_EQ(layer.offset, 3);
        // The layer runs from its offset to the end of the draft: 10 - 3 = 7 s. The 20 s clip is
        // long enough not to limit it.
        EXPECT_EQ(layer.end, 10 + 0 - 3.0);
        if (c.bars == 0) {
            EXPECT_NEAR(layer.motion.pose.x, 0.78, 1e-12);
            EXPECT_NEAR(layer.motion.pose.y, 0.79, 1e-12);
        }
    }
    // The scale above is compared exactly, so the expected value is written as the formula. This
    // line ties the formula to a readable number.
    EXPECT_NEAR(0.85 * (1 - 2 * 0.45), 0.085, 1e-12);

    // Eight layers are the limit. Beyond it, adding gives no id, while duplicate and split give
    // back the id they were handed and change nothing, so the returned id alone does not show that
    // a layer was made.
    TimelineDraft full = tenSeconds();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(full.addVideoLayer(clipUrl("a.mov"), 0)) << i;
    EXPECT_EQ(full.addVideoLayer(clipUrl("a.mov"), 0), std::nullopt);
    EXPECT_EQ(full.undo.size(), 8u);
    const Uuid last = full.canvas.layers.back().id;
    const auto before = full.canvas;
    EXPECT_EQ(full.applyLayer(Layer::duplicate, last, 1), last);
    EXPECT_EQ(full.applyLayer(Layer::split, last, 1), last);
    EXPECT_EQ(full.canvas, before);
    EXPECT_EQ(full.undo.size(), 8u);

    TimelineDraft empty = draftOf({clipMedia("a.mov", 20, 25)}, {});
    EXPECT_EQ(empty.addVideoLayer(clipUrl("a.mov"), 0), std::nullopt);  // zero length
    EXPECT_EQ(tenSeconds().addVideoLayer(clipUrl("gone.mov"), 0), std::nullopt);
}

TEST(TimelineLayerActions, ActionsAndRefusals) {
    TimelineDraft draft = tenSeconds();
    const Uuid bottom = *draft.addVideoLayer(clipUrl("a.mov"), 1);
    const Uuid top = *draft.addVideoLayer(clipUrl("a.mov"), 2);
    const std::size_t depth = draft.undo.size();

    // The top layer cannot go higher nor the bottom one lower. Both calls return the id but must
    // not add an undo step.
    EXPECT_EQ(draft.applyLayer(Layer::bringForward, top, 0), top);
    EXPECT_EQ(draft.applyLayer(Layer::sendBackward, bottom, 0), bottom);
    EXPECT_EQ(draft.undo.size(), depth);

    // With the playhead at the very end the layer goes to 0, since at 10 none of it would show.
    EXPECT_EQ(draft.applyLayer(Layer::moveToPlayhead, bottom, draft.duration), bottom);
    EXPECT_EQ(draft.canvas.layers[0].offset, 0);
    EXPECT_EQ(draft.undo.size(), depth + 1);

    // Later list entries lie on top, so this swaps the two layers and leaves the one called top at
    // index 0 for the steps below.
    EXPECT_EQ(draft.applyLayer(Layer::bringForward, bottom, 0), bottom);
    EXPECT_EQ(draft.canvas.layers[1].id, bottom);

    // The layer starts at 2, so a split at 4 leaves it source seconds 0 to 2. The new piece takes
    // over from second 2 and is inserted right behind it in the list.
    const auto piece = draft.applyLayer(Layer::split, top, 4);
    ASSERT_TRUE(piece && *piece != top);
    EXPECT_EQ(draft.canvas.layers[0].end, 0 + (4 - 2.0));
    EXPECT_EQ(draft.canvas.layers[1].start, 2);
    EXPECT_EQ(draft.canvas.layers[1].offset, 4);

    EXPECT_EQ(draft.applyLayer(Layer::toggleHidden, top, 0), top);
    EXPECT_TRUE(draft.canvas.layers[0].hidden);
    // Time 3 is in the middle of this piece, which runs from 2 to 4, so only its being hidden
    // rules out the split.
    EXPECT_FALSE(draft.canSplitLayer(draft.canvas.layers[0], 3));
    // Removing leaves no layer to select, so success returns nothing, just as an unknown id does.
    EXPECT_EQ(draft.applyLayer(Layer::remove, top, 0), std::nullopt);
    EXPECT_EQ(draft.applyLayer(Layer::remove, Uuid::random(), 0), std::nullopt);
}

TEST(TimelineLayerActions, CanSplitLayerEdges) {
    TimelineDraft draft = tenSeconds();
    VideoLayer layer;
    layer.source = clipUrl("a.mov");
    layer.offset = 1;
    layer.start = 0;
    layer.end = 2;
    // The layer covers 1 to 3 and its clip runs at 25 frames per second. A split must leave at
    // least one frame of 0.04 s on both sides, so 1.04 and 2.96 pass while 1.02 and 2.98 do not.
    const double f = 1.0 / 25;
    const struct {
        double time;
        bool can;
    } cases[] = {
        {1, false},          {1 + f, true}, {1 + 0.5 * f, false}, {3 - f, true},
        {3 - 0.5 * f, false}, {3, false},   {0.5, false},          {std::nan(""), false},
    };
    for (const auto& c : cases) EXPECT_EQ(draft.canSplitLayer(layer, c.time), c.can) << c.time;
    VideoLayer stray = layer;
    stray.source = clipUrl("gone.mov");
    EXPECT_FALSE(draft.canSplitLayer(stray, 2));
}

}  // namespace
}  // namespace kelmo
