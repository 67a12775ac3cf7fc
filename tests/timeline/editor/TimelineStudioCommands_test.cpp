/*
 * Checks what editing commands do to the draft, the undo history, the selection and the player.
 * Each test opens three clips under one long song, places the playhead, issues commands on the
 * editor and compares the draft or the fake player's records before and after. An edit reaches the
 * player in one of three ways, a newly prepared program, a new plan or a new mix, and the central
 * table fixes which edit takes which. The commands take effect during the call, so these tests
 * need no settle() after the opening.
 */
#include <gtest/gtest.h>

#include "timeline/editor/TimelineEditorFixtures.h"

namespace kelmo {
namespace {

using test::Editor;
using test::clipUrl;
using test::soundOf;
using Command = TimelineStudio::SelectionCommand;

// An editor on three clips (10, 8 and 6 s) and one 30 s song at the start.
struct Open : Editor {
    // Id of the song, kept because selectSound() needs it.
    Uuid song;
    // Opens the editor itself, so the mix and the analysis must be in place before make(). The
    // hits are the beat times the analysis reports. The clips end at 10, 18 and 24 s, and the song
    // runs past the last of them.
    explicit Open(std::vector<double> hits = {}) {
        addClip("a.mov", 10);
        addClip("b.mov", 8);
        addClip("c.mov", 6);
        TimelineMix mix;
        TimelineSound s = soundOf("song.wav", 0, 0, 30);
        song = s.id;
        mix.sounds = {s};
        host.session.audioMix = mix;
        addSound("song.wav", 30, std::move(hits));
        make();
    }
    // How each route shows on the player.
    struct Routes {
        // Totals since the player was made, not since the last edit, so a test takes the
        // difference of two readings.
        std::size_t programs, plans, mixes;
    };
    Routes routes() const { return {player.prepared.size(), player.plans.size(), player.mixes.size()}; }
};

TEST(TimelineStudioCommands, EachTakesItsRouteAndRefusesDuringAnExport) {
    // refresh prepares a new program, canvas sends a plan and mix sends a mix. An edit that takes
    // two of them, or a different one, fails its row.
    enum Route { refresh, canvas, mix };
    struct Case {
        const char* name;
        std::function<void(Open&)> arrange;
        std::function<void(Open&)> act;
        Route route;
    };
    const std::vector<Case> cases = {
        {"split the cut", {}, [](Open& f) { f.editor->applyToSelection(Command::split); }, refresh},
        {"duplicate the cut", {}, [](Open& f) { f.editor->applyToSelection(Command::duplicate); }, refresh},
        {"move a cut", {}, [](Open& f) { f.editor->applyCutAction(TimelineDraft::Action::move(2), 0); }, refresh},
        {"split the sound", [](Open& f) { f.editor->selectSound(f.song); },
         [](Open& f) { f.editor->applyToSelection(Command::split); }, refresh},
        {"move the sound", {},
         [](Open& f) {
             // The draft can only be read from outside, so an edit works on a copy and hands it
             // back.
             TimelineSound s = f.draft().sounds[0];
             s.offset = 1;
             f.editor->updateSound(s);
         },
         refresh},
        {"a level from the mixer", {},
         [](Open& f) {
             TimelineMix m = f.draft().mix();
             m.master = 0.5;
             f.editor->applyMix(m.levels, m.sounds, true, m.master);
         },
         mix},
        {"the canvas size", {},
         [](Open& f) {
             TimelineCanvas c = f.draft().canvas;
             c.width = 1080;
             c.height = 1920;
             f.editor->setCanvas(c, true);
         },
         canvas},
        {"a motion of the cut", {},
         [](Open& f) {
             ClipMotion m;
             m.pose.scale = 2;
             f.editor->applyMotion(m, true);
         },
         canvas},
        {"a video layer", {}, [](Open& f) { f.editor->addVideoLayer(clipUrl("b.mov")); }, canvas},
    };
    for (bool exporting : {false, true}) {
        for (const Case& c : cases) {
            Open f;
            // Well inside the first clip and inside the song, so both can be split here.
            f.player.now = 3;
            if (c.arrange) c.arrange(f);
            if (exporting) {
                f.host.folder = Url::fromFilePath("/exports", true);
                // Left unsettled, so the export is still running when the edit is tried.
                f.editor->startExport(f.editor->exportDestination(), false);
                ASSERT_TRUE(f.editor->exporting());
            }
            // Copied after arrange and the start of the export, so that neither of them counts as
            // part of the edit.
            const TimelineDraft before = f.draft();
            const auto was = f.routes();
            c.act(f);
            const auto now = f.routes();
            const std::string name = std::string(c.name) + (exporting ? " while exporting" : "");
            if (exporting) {
                EXPECT_EQ(f.draft().cuts.toVector(), before.cuts.toVector()) << name;
                EXPECT_EQ(f.draft().sounds, before.sounds) << name;
                EXPECT_EQ(f.draft().canvas, before.canvas) << name;
                EXPECT_EQ(f.draft().undo.size(), before.undo.size()) << name;
                // The lists only grow, so equal sums mean that none of the three has changed.
                EXPECT_EQ(now.programs + now.plans + now.mixes, was.programs + was.plans + was.mixes) << name;
                continue;
            }
            // Every accepted edit is exactly one undo step.
            EXPECT_EQ(f.draft().undo.size(), before.undo.size() + 1) << name;
            EXPECT_EQ(now.programs - was.programs, c.route == refresh ? 1u : 0u) << name;
            EXPECT_EQ(now.plans - was.plans, c.route == canvas ? 1u : 0u) << name;
            EXPECT_EQ(now.mixes - was.mixes, c.route == mix ? 1u : 0u) << name;
        }
    }
}

TEST(TimelineStudioCommands, SplittingClearsBothSelectionsAndRebuildsAtTheDraftsPlayhead) {
    Open f;
    f.editor->selectSound(f.song);
    f.editor->toggleMixer();  // hide it again
    f.player.now = 4;
    // A sound is selected, so go through the cut action directly.
    f.editor->applyCutAction(TimelineDraft::Action::of(TimelineDraft::Action::Kind::split));
    // Splitting a cut drops the selected sound even though the song itself is not changed.
    EXPECT_FALSE(f.editor->selectedSound());
    EXPECT_FALSE(f.editor->selectedLayer());
    // The first clip becomes two parts, 0 to 4 and 4 to 10 s, and the player is prepared again at
    // 4 s instead of at the start.
    EXPECT_EQ(f.draft().cuts.size(), 4u);
    EXPECT_DOUBLE_EQ(f.player.prepared.back().time, 4);
}

TEST(TimelineStudioCommands, EditsOfTheSelectedSoundLeaveThePanelsAsTheyAre) {
    // (Duplicating the 30 s song of a 24 s timeline would place the copy past the end.)
    for (Command command : {Command::split, Command::mute, Command::remove}) {
        SCOPED_TRACE(int(command));
        Open f;
        f.editor->selectSound(f.song);  // shows the mixer
        // Closing the mixer must not drop the selection, or the command below would act on the cut
        // instead of the song.
        f.editor->closeMixer();
        ASSERT_EQ(f.editor->selectedSound(), f.song);
        f.player.now = 3;
        const auto undo = f.draft().undo.size();
        f.editor->applyToSelection(command);
        EXPECT_EQ(f.draft().undo.size(), undo + 1);
        EXPECT_FALSE(f.editor->showsMixer());  // the command sets the selected sound only
        EXPECT_FALSE(f.editor->showsCanvas());
        // A split or muted song stays selected. A removed one cannot.
        EXPECT_EQ(f.editor->selectedSound().has_value(), command != Command::remove);
    }
}

TEST(TimelineStudioCommands, BeatTrimCountsItsCuts) {
    struct Case {
        std::vector<double> hits;
        std::string notice;
    };
    // The clips meet at 10 and 18 s. The hit at 9.6 is 0.4 s before the first meeting point, so
    // that cut is trimmed to it. Adding 17.2 brings in the second cut too. A hit at 3.0 is 7 s
    // from the nearest one, too far to use.
    const std::vector<Case> cases = {
        {{9.6}, "Aligned 1 cut to the beat   \u00b7   Ctrl+Z to undo"},
        {{9.6, 17.2}, "Aligned 2 cuts to the beat   \u00b7   Ctrl+Z to undo"},
        {{3.0}, "No nearby beats to trim to. Try another track or change its timing."},
    };
    for (const Case& c : cases) {
        Open f(c.hits);
        f.editor->selectSound(f.song);
        // The trim reads its hits from the kept analysis of the selected sound, so the opening
        // must have stored it.
        ASSERT_TRUE(f.editor->analyses().contains(test::soundUrl("song.wav")));
        const std::size_t undo = f.draft().undo.size();
        f.editor->trimToBeats();
        EXPECT_EQ(f.editor->notice(), c.notice);
        // However many cuts are aligned, they are undone together. Without a match there is no
        // step to undo.
        EXPECT_EQ(f.draft().undo.size(), undo + (c.notice.starts_with("Aligned") ? 1 : 0));
    }
}

TEST(TimelineStudioCommands, BeatTrimWithoutAnAnalysisDoesNothing) {
    Open f({9.6});
    f.sounds.clear();
    TimelineSound other = soundOf("new.wav", 0, 0, 5);
    TimelineMix mix = f.draft().mix();
    mix.sounds.push_back(other);
    // Adds the new sound straight to the mix, past the import, so it has no analysis. Nothing is
    // settled afterwards, so none can arrive before the trim.
    f.editor->applyMix(mix.levels, mix.sounds, true, mix.master);
    f.editor->selectSound(other.id);
    const auto undo = f.draft().undo.size();
    f.editor->trimToBeats();
    // Stays silent, unlike the case of an analysis without nearby beats, which gives a notice.
    EXPECT_FALSE(f.editor->notice());
    EXPECT_EQ(f.draft().undo.size(), undo);
}

TEST(TimelineStudioCommands, AThousandKeysAreStoredAndOneMoreGivesTheNotice) {
    for (std::size_t count : {std::size_t(1000), std::size_t(1001)}) {
        Open f;
        ClipMotion motion;
        for (std::size_t i = 0; i < count; ++i) {
            LayerKey key;
            // The keys run from 0 to 4.995 s, and the extra one falls at 5 s, still inside the 10
            // s clip. Only their number separates the two cases.
            key.time = double(i) * 0.005;
            motion.keys.push_back(key);
        }
        f.editor->applyMotion(motion, true);
        const bool stored = f.draft().cuts[0].motion.has_value();
        // One key too many refuses the whole motion; it is not cut down to the first 1,000.
        EXPECT_EQ(stored, count == 1000) << count;
        EXPECT_EQ(f.editor->notice().has_value(), count == 1001) << count;
        if (count == 1001) EXPECT_EQ(*f.editor->notice(), "This clip has reached 1,000 keyframes.");
    }
}

TEST(TimelineStudioCommands, UndoFollowsTheFrontMostLayerSpanningThePlayhead) {
    Open f;
    f.player.now = 1;
    f.editor->addVideoLayer(clipUrl("b.mov"));
    // A new layer becomes the selected one, which is how the test learns its id.
    const Uuid first = *f.editor->selectedLayer();
    f.editor->addVideoLayer(clipUrl("b.mov"));
    const Uuid second = *f.editor->selectedLayer();
    ASSERT_NE(first, second);
    // Undoing the second layer's addition takes the selection to the first layer of
    // the same clip that spans the playhead.
    f.editor->undoRedo(false);
    // The second layer no longer exists after the undo, so its id cannot stay selected.
    EXPECT_EQ(f.editor->selectedLayer(), first);
    // Redo brings the second back; the selection stays where it is.
    f.editor->undoRedo(true);
    EXPECT_EQ(f.editor->selectedLayer(), first);
}

TEST(TimelineStudioCommands, ARefusedLayerShowsTheAlert) {
    Open f;
    f.player.now = 1;
    // Eight layers from the same clip at the same time are allowed, so the refusal below comes
    // from the number alone.
    for (int i = 0; i < 8; ++i) f.editor->addVideoLayer(clipUrl("c.mov"));
    ASSERT_EQ(f.draft().canvas.layers.size(), 8u);
    ASSERT_FALSE(f.editor->alertMessage());
    f.editor->addVideoLayer(clipUrl("c.mov"));
    EXPECT_EQ(f.editor->alertMessage(), "Move the playhead earlier or free a video layer first.");
    EXPECT_EQ(f.draft().canvas.layers.size(), 8u);
}

TEST(TimelineStudioCommands, SoloWithoutASelectionSetsNothing) {
    Open f;
    f.editor->toggleSolo();
    EXPECT_FALSE(f.editor->soloSound());
    ASSERT_FALSE(f.player.mixes.empty());
    // With no sound to single out, the last mix the player received must be the full one.
    EXPECT_EQ(f.player.mixes.back(), f.draft().mix());
}

TEST(TimelineStudioCommands, PickingAHiddenLayerSeeksToItsStart) {
    Open f;
    f.player.now = 2;
    f.editor->addVideoLayer(clipUrl("b.mov"));
    const Uuid id = *f.editor->selectedLayer();
    // Read from the layer itself, so the test does not depend on where exactly the layer was
    // placed.
    const double offset = f.editor->currentLayer()->offset;
    f.editor->applyLayerAction(TimelineDraft::LayerAction::toggleHidden);
    // The playhead is already within the layer, so only its being hidden explains the jump back to
    // its start.
    f.player.now = offset + 1;  // inside it
    f.editor->pickLayer(id);
    EXPECT_DOUBLE_EQ(f.player.now, offset);
    EXPECT_TRUE(f.editor->showsCanvas());
    EXPECT_EQ(f.editor->inspectorTab(), TimelineTab::transform);
}

}  // namespace
}  // namespace kelmo
