/*
 * Checks the logic of the sound mixer on plain data. A TimelineMixerSnapshot holds the draft,
 * playhead, selection, analysis and solo state; TimelineMixerModel turns it into texts, ranges and
 * enabled states; TimelineMixerEdits takes a model and returns a changed TimelineMix.
 * TimelineMixerDrag follows one drag and its undo step, and previewMix works out what is heard
 * during a solo. A selected sound takes precedence over the cut, and a pinned cut over the one
 * under the playhead.
 */
#include "timeline/player/TimelineMixerModel.h"

#include "timeline/model/TimelineDraftFixtures.h"
#include "timeline/player/TimelineMixerEdits.h"
#include "timeline/player/TimelineMixerHost.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelmo {
namespace {

using test::clipMedia;
using test::cutOf;
using test::draftOf;
using Kind = TimelineDraft::SoundAction::Kind;

// a.mov 12 s with sound, quiet.mov 2 s without; the draft's cuts as given.
TimelineMixerSnapshot snapshotOf(const std::vector<TimelineCut>& cuts, double playhead = 0) {
    TimelineMixerSnapshot s;
    s.draft = draftOf({clipMedia("a.mov", 12, 25), clipMedia("b.mov", 2, 25), clipMedia("quiet.mov", 2, 30, false)}, cuts);
    // cutIndex and playhead are separate fields, so both are set from the same argument to keep
    // them in step.
    s.cutIndex = s.draft.cutIndex(playhead);
    s.playhead = playhead;
    return s;
}

TimelineSound selected(TimelineMixerSnapshot& s, TimelineSound sound) {
    s.draft.sounds.push_back(sound);
    // The selection is a copy beside the sound in the draft, so clearing draft.sounds later leaves
    // a selection that no longer matches anything.
    s.selectedSound = sound;
    return sound;
}

// Returns null for a label the menu lacks, so a test can tell a missing entry from a disabled one.
const MixerTimingEntry* entry(const std::vector<MixerTimingEntry>& menu, const std::string& label) {
    for (const MixerTimingEntry& e : menu)
        if (e.label == label) return &e;
    return nullptr;
}

// make builds a new snapshot when its case runs, and check sees just the model built from it, so
// cases share no state.
struct Case {
    const char* name;
    std::function<TimelineMixerSnapshot()> make;
    std::function<void(const TimelineMixerModel&)> check;
};

TEST(MixerModel, EdgeCases) {
    const std::vector<Case> cases{
        {"an empty timeline",
         [] { return snapshotOf({}); },
         [](const TimelineMixerModel& m) {
             // With no cut and no selected sound the model falls back to fixed values instead of
             // failing: the title Camera, a length of 0 and the default level.
             EXPECT_EQ(m.title(), "Camera");
             EXPECT_EQ(m.trackSymbol(), "video.fill");
             EXPECT_EQ(m.tint(), TimelineMixerModel::kCameraTint);
             EXPECT_FALSE(m.muteEnabled());
             EXPECT_FALSE(m.hasSound());
             EXPECT_FALSE(m.editedCutIndex());
             EXPECT_FALSE(m.soloShown());
             EXPECT_EQ(m.audibleLength(), 0);
             EXPECT_EQ(m.currentLevel(), TimelineLevel{});
         }},
        {"a cut without sound",
         [] { return snapshotOf({cutOf("quiet.mov", 0, 2)}); },
         [](const TimelineMixerModel& m) {
             EXPECT_EQ(m.title(), "quiet");
             EXPECT_FALSE(m.hasSound());
             EXPECT_FALSE(m.muteEnabled());
         }},
        {"a camera sound without a level of its own",
         [] { return snapshotOf({cutOf("a.mov", 0, 12)}); },
         [](const TimelineMixerModel& m) {
             EXPECT_TRUE(m.hasSound());
             // Row 0 is the volume, row 1 the fade in and row 2 the fade out.
             const auto rows = m.levelRows();
             EXPECT_EQ(rows[0].label, "Volume");
             EXPECT_EQ(rows[0].value, 1);
             EXPECT_EQ(rows[1].valueText, "0.00 s");
             EXPECT_EQ(rows[2].valueText, "0.00 s");
             EXPECT_EQ(rows[1].accessibilityValue, "0.00 seconds");
             EXPECT_EQ(m.muteSymbol(), "speaker.wave.2.fill");
             EXPECT_EQ(m.muteAccessibilityLabel(), "Mute");
             EXPECT_TRUE(m.detachEnabled());
         }},
        {"a muted cut",
         [] {
             TimelineCut cut = cutOf("a.mov", 0, 12);
             cut.muted = true;
             return snapshotOf({cut});
         },
         [](const TimelineMixerModel& m) {
             // Muting blocks detaching but leaves the level rows usable, so a level can be set
             // while the cut is silent.
             EXPECT_TRUE(m.isMuted());
             EXPECT_FALSE(m.detachEnabled());
             EXPECT_EQ(m.muteSymbol(), "speaker.slash.fill");
             EXPECT_EQ(m.muteAccessibilityLabel(), "Unmute");
             for (const MixerLevelRow& row : m.levelRows()) EXPECT_TRUE(row.enabled) << row.label;
         }},
        {"a muted sound",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 12)});
             TimelineSound sound = test::soundOf("song.m4a", 0, 0, 30);
             sound.muted = true;
             selected(s, sound);
             return s;
         },
         [](const TimelineMixerModel& m) {
             EXPECT_TRUE(m.soloShown());
             // A muted sound cannot be soloed, but it can still be unmuted.
             EXPECT_FALSE(m.soloEnabled());
             EXPECT_TRUE(m.muteEnabled());
             // With a sound selected, the title and symbol come from it and no cut is edited.
             EXPECT_EQ(m.title(), "song");
             EXPECT_EQ(m.trackSymbol(), "music.note");
             EXPECT_FALSE(m.editedCutIndex());
         }},
        {"fades of a 12 s clip with a 1 s fade out",
         [] {
             TimelineCut cut = cutOf("a.mov", 0, 12);
             // The fields are volume, fade in and fade out. Beside the other fade, 12 - 1 = 11 s
             // and 12 - 2 = 10 s would be free, but the range of a fade stops at 5 s.
             cut.sound = TimelineLevel{1, 2, 1};
             return snapshotOf({cut});
         },
         [](const TimelineMixerModel& m) {
             EXPECT_DOUBLE_EQ(m.levelRows()[1].maximum, 5);
             EXPECT_DOUBLE_EQ(m.levelRows()[2].maximum, 5);
         }},
        {"fades of a 2 s clip with a 1.5 s fade out",
         [] {
             TimelineCut cut = cutOf("b.mov", 0, 2);
             cut.sound = TimelineLevel{1, 0.2, 1.5};
             return snapshotOf({cut});
         },
         [](const TimelineMixerModel& m) {
             // The fade in gets what the fade out leaves: 2 - 1.5 = 0.5.
             EXPECT_DOUBLE_EQ(m.levelRows()[1].maximum, 0.5);
             EXPECT_TRUE(m.levelRows()[1].enabled);
             // The fade out's own range: 2 − 0.2.
             EXPECT_DOUBLE_EQ(m.levelRows()[2].maximum, 1.8);
         }},
        {"a stored fade larger than the allowed maximum",
         [] {
             TimelineCut cut = cutOf("b.mov", 0, 2);
             // The fade out leaves 2 - 1.5 = 0.5 s, yet 0.9 is stored; the maximum grows to 0.9 so
             // that the range still contains the stored value.
             cut.sound = TimelineLevel{1, 0.9, 1.5};
             return snapshotOf({cut});
         },
         [](const TimelineMixerModel& m) { EXPECT_DOUBLE_EQ(m.levelRows()[1].maximum, 0.9); }},
        {"a sound wholly after the movie's end",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("b.mov", 0, 2)});
             selected(s, test::soundOf("late.wav", 3, 0, 4));
             return s;
         },
         [](const TimelineMixerModel& m) {
             EXPECT_EQ(m.audibleLength(), 0);
             for (int i : {1, 2}) {
                 // The maximum stays just above 0, which keeps the range from being empty, and the
                 // row is disabled instead.
                 EXPECT_DOUBLE_EQ(m.levelRows()[i].maximum, 0.001);
                 EXPECT_FALSE(m.levelRows()[i].enabled);
             }
             // The end shown is the start plus the audible length, 3 + 0, not the 7 at which the
             // source would run out.
             EXPECT_EQ(m.timingText(), "00:03.00 \u2013 00:03.00");
             EXPECT_FALSE(entry(m.timingMenu(), "Trim to movie end")->enabled);
         }},
        {"a tempo of 119.5",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 6), cutOf("a.mov", 6, 12)});
             selected(s, test::soundOf("song.m4a", 0, 0, 30));
             s.analysis = AudioAnalysis{30, {}, {1, 2, 3}, 119.5};
             return s;
         },
         [](const TimelineMixerModel& m) {
             // The tempo is rounded to a whole number, so 119.5 reads as 120, and it takes
             // precedence over the count of three onsets.
             EXPECT_EQ(m.beatText(), "120 BPM");
             EXPECT_TRUE(m.cutToBeatEnabled());
             EXPECT_TRUE(m.duckingShown());
         }},
        {"12 onsets without a tempo",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 6), cutOf("a.mov", 6, 12)});
             selected(s, test::soundOf("song.m4a", 0, 0, 30));
             // Without a tempo the text gives the number of onsets; that they are all at 1.0 makes
             // no difference to it.
             s.analysis = AudioAnalysis{30, {}, std::vector<double>(12, 1.0), std::nullopt};
             return s;
         },
         [](const TimelineMixerModel& m) { EXPECT_EQ(m.beatText(), "12 beats"); }},
        {"no onsets",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 6), cutOf("a.mov", 6, 12)});
             selected(s, test::soundOf("song.m4a", 0, 0, 30));
             s.analysis = AudioAnalysis{30, {}, {}, std::nullopt};
             return s;
         },
         [](const TimelineMixerModel& m) {
             // An analysis that found nothing reads "No beats"; no analysis at all, as in the next
             // case, reads "No markers".
             EXPECT_EQ(m.beatText(), "No beats");
             EXPECT_FALSE(m.cutToBeatEnabled());
         }},
        {"no analysis, a voice sound",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 6), cutOf("a.mov", 6, 12)});
             TimelineSound voice = test::soundOf("talk.wav", 1, 0, 4);
             voice.role = TimelineRole::voice;
             selected(s, voice);
             return s;
         },
         [](const TimelineMixerModel& m) {
             EXPECT_EQ(m.beatText(), "No markers");
             EXPECT_FALSE(m.duckingShown());
             EXPECT_EQ(m.trackSymbol(), "mic.fill");
             EXPECT_EQ(m.tint(), (MixerColor{0.31, 0.82, 0.83}));
             EXPECT_FALSE(entry(m.timingMenu(), "Restore full audio at start"));
         }},
        {"one cut, with onsets",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 12)});
             selected(s, test::soundOf("song.m4a", 0, 0, 30));
             s.analysis = AudioAnalysis{30, {}, {1, 2, 3}, 120.0};
             return s;
         },
         [](const TimelineMixerModel& m) {
             // Onsets alone are not enough: the same three enable this with two cuts above, but a
             // single cut has no join to put on a beat.
             EXPECT_FALSE(m.cutToBeatEnabled());
             const MixerTimingEntry* restore = entry(m.timingMenu(), "Restore full audio at start");
             ASSERT_TRUE(restore);
             EXPECT_EQ(restore->action.kind, Kind::restoreFull);
             EXPECT_EQ(restore->action.value, 30);
             // 30 s from 0 over a 12 s movie.
             EXPECT_TRUE(entry(m.timingMenu(), "Trim to movie end")->enabled);
         }},
        {"the playhead at the movie's end",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 12)}, 12);
             selected(s, test::soundOf("song.m4a", 2, 0, 4));
             return s;
         },
         [](const TimelineMixerModel& m) {
             const auto menu = m.timingMenu();
             // Moved to 12, the sound would start where the movie ends and nothing of it would be
             // heard.
             EXPECT_FALSE(entry(menu, "Move to playhead")->enabled);
             EXPECT_TRUE(entry(menu, "Move to start")->enabled);
             EXPECT_TRUE(entry(menu, "One frame earlier")->enabled);
             // The cut under the playhead runs at 25 fps.
             EXPECT_DOUBLE_EQ(entry(menu, "One frame later")->action.value, 2 + 1.0 / 25);
             // 2 … 6 ends before the movie does.
             EXPECT_FALSE(entry(menu, "Trim to movie end")->enabled);
             EXPECT_EQ(menu.back().kind, MixerTimingEntry::Kind::reconnect);
             EXPECT_EQ(menu.back().label, "Reconnect recording…");
         }},
        {"no cut under the playhead",
         [] {
             TimelineMixerSnapshot s = snapshotOf({});
             selected(s, test::soundOf("song.m4a", 0, 0, 4));
             return s;
         },
         [](const TimelineMixerModel& m) {
             const auto menu = m.timingMenu();
             // The sound is already at 0, so it cannot go earlier, and moving it to the start
             // would change nothing.
             EXPECT_FALSE(entry(menu, "One frame earlier")->enabled);
             EXPECT_FALSE(entry(menu, "Move to start")->enabled);
             // Without a cut there is no frame rate to take, so a frame counts as 1/30 s.
             EXPECT_DOUBLE_EQ(entry(menu, "One frame later")->action.value, 1.0 / 30);
         }},
        {"a solo of another sound",
         [] {
             TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 12)});
             s.draft.sounds.push_back(test::soundOf("other.wav", 0, 0, 4));
             TimelineSound fx = test::soundOf("fx.wav", 0, 0, 1);
             fx.role = TimelineRole::effect;
             selected(s, fx);
             s.soloActive = true;
             return s;
         },
         [](const TimelineMixerModel& m) {
             // soloActive is enough for the tint, whichever sound is selected; this one is not
             // muted, so solo stays enabled.
             EXPECT_TRUE(m.soloTinted());
             EXPECT_TRUE(m.soloEnabled());
             EXPECT_EQ(m.tint(), (MixerColor{1.0, 0.69, 0.37}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(TimelineMixerModel(c.make()));
    }
}

TEST(MixerModel, APinnedCutStaysEditedWhileThePlayheadMovesOn) {
    TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 6), cutOf("b.mov", 0, 2)}, 7);
    // The cuts last 6 s and 2 s, so the playhead at 7 is in the second one, index 1.
    EXPECT_EQ(TimelineMixerModel(s).editedCutIndex(), 1u);
    const Uuid first = s.draft.cuts[0].id;
    EXPECT_EQ(TimelineMixerModel(s, first).editedCutIndex(), 0u);
    // A pinned cut that is gone: the cut under the playhead.
    EXPECT_EQ(TimelineMixerModel(s, Uuid::random()).editedCutIndex(), 1u);
}

TEST(MixerEdits, LevelsGoToTheSelectedSoundElseTheEditedCut) {
    TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 6), cutOf("b.mov", 0, 2)}, 7);
    const TimelineMix cutMix = TimelineMixerEdits::level(TimelineMixerModel(s), MixerLevelField::fadeIn, 0.5);
    EXPECT_EQ(cutMix.levels[0], TimelineLevel{});
    // The fade in changes on the cut at index 1 alone; its volume of 1 and fade out of 0 stay as
    // they were.
    EXPECT_EQ(cutMix.levels[1], (TimelineLevel{1, 0.5, 0}));
    EXPECT_EQ(TimelineMixerEdits::master(TimelineMixerModel(s), 0.25).master, 0.25);

    const TimelineSound sound = selected(s, test::soundOf("song.m4a", 0, 0, 4));
    const TimelineMixerModel m(s);
    const TimelineMix soundMix = TimelineMixerEdits::level(m, MixerLevelField::volume, 0.5);
    EXPECT_EQ(soundMix.sounds[0].level.volume, 0.5);
    EXPECT_EQ(soundMix.levels, s.draft.mix().levels);
    EXPECT_EQ(TimelineMixerEdits::role(m, TimelineRole::voice)->sounds[0].role, TimelineRole::voice);
    EXPECT_TRUE(TimelineMixerEdits::ducking(m, true)->sounds[0].ducking);

    // A selected sound no longer in the draft changes nothing.
    s.draft.sounds.clear();
    // s.selectedSound still holds the removed sound. level then returns the mix unchanged rather
    // than turning to the cut, and role returns nothing, so a caller must check its result before
    // using it.
    const TimelineMixerModel stale(s);
    EXPECT_EQ(TimelineMixerEdits::level(stale, MixerLevelField::volume, 0.5), s.draft.mix());
    EXPECT_FALSE(TimelineMixerEdits::role(stale, TimelineRole::voice));
}

TEST(MixerEdits, OneDragAsksForOneUndoStep) {
    TimelineMixerSnapshot s = snapshotOf({cutOf("a.mov", 0, 6), cutOf("b.mov", 0, 2)});
    TimelineMixerDrag drag;
    drag.beginLevel(TimelineMixerModel(s));
    EXPECT_EQ(drag.pinnedCut, s.draft.cuts[0].id);
    // The first call in a drag gives true and the following ones false, so many changes make a
    // single undo step. end() resets this and drops the pin.
    EXPECT_TRUE(drag.takePushUndo());
    EXPECT_FALSE(drag.takePushUndo());
    EXPECT_FALSE(drag.takePushUndo());
    drag.end();
    EXPECT_FALSE(drag.pinnedCut);
    EXPECT_TRUE(drag.takePushUndo());
    // The master level belongs to no cut, so nothing is pinned.
    drag.beginMaster();
    EXPECT_FALSE(drag.pinnedCut);
}

TEST(MixerPreview, ASoloSilencesEverythingElseUnlessItIsMutedOrGone) {
    TimelineSound a = test::soundOf("a.wav", 0, 0, 1);
    TimelineSound b = test::soundOf("b.wav", 0, 0, 1);
    const TimelineMix mix{{TimelineLevel{0.8, 0, 0}}, {a, b}, 0.9};
    EXPECT_EQ(previewMix(mix, std::nullopt), mix);
    // Soloing works through the volumes: the camera level goes from 0.8 to 0 and b to 0, while a
    // keeps its 1 and the master of 0.9 still applies.
    const TimelineMix solo = previewMix(mix, a.id);
    EXPECT_EQ(solo.levels[0].volume, 0);
    EXPECT_EQ(solo.sounds[0].level.volume, 1);
    EXPECT_EQ(solo.sounds[1].level.volume, 0);
    EXPECT_EQ(solo.master, 0.9);
    // An unknown id leaves the mix as it was, and so does a muted sound below; silencing the rest
    // in these cases would leave nothing to hear.
    EXPECT_EQ(previewMix(mix, Uuid::random()), mix);
    TimelineMix muted = mix;
    muted.sounds[0].muted = true;
    EXPECT_EQ(previewMix(muted, a.id), muted);
}

}  // namespace
}  // namespace kelmo
