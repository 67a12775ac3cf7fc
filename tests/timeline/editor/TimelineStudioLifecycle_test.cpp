/*
 * Checks how an editing session ends and what survives on the way: the playhead after a reload,
 * the solo, keeping, cancelling and tearing down. Edits stay in the draft until keepTimeline
 * offers it to the host; an accepted draft appears in host.updates, and each closing adds to
 * dismissals. The host, player and worker are fakes whose fields the tests set directly before
 * they call the editor. Imports and exports wait until settle(), so a test can change things while
 * one is pending.
 */
#include <gtest/gtest.h>

#include "timeline/editor/TimelineEditorFixtures.h"

namespace kelmo {
namespace {

using test::Editor;
using test::clipUrl;
using test::cutOf;
using test::soundOf;

// An editor open on two clips (10 s and 8 s) and two sounds.
struct Open : Editor {
    // Ids of the two sounds, kept because the tests select a sound by id.
    Uuid first, second;
    Open() {
        addClip("a.mov", 10);
        addClip("b.mov", 8);
        TimelineMix mix;
        TimelineSound s1 = soundOf("one.wav", 0, 0, 4), s2 = soundOf("two.wav", 2, 0, 4);
        first = s1.id;
        second = s2.id;
        mix.sounds = {s1, s2};
        // The saved mix has to be in the session before make(), which opens the draft from it.
        host.session.audioMix = mix;
        addSound("one.wav", 6);
        addSound("two.wav", 6);
        make();
    }
};

TEST(TimelineStudioLifecycle, ReloadClampsThePlayhead) {
    struct Case {
        double asked, expected;
    };
    // The two clips last 10 + 8 = 18 seconds, so 30 becomes 18 and -2 becomes 0. Infinity goes to
    // 0 and not to the end, as a time that is not finite counts as no time at all. NaN compares
    // false with everything, so a plain clamp would let it through.
    for (const Case& c : {Case{30, 18}, Case{-2, 0}, Case{std::nan(""), 0}, Case{INFINITY, 0}, Case{5, 5}}) {
        Open f;
        f.editor->reloadProgram(f.draft(), c.asked);
        // Stops the test here if nothing was prepared, since back() on an empty list is undefined.
        ASSERT_FALSE(f.player.prepared.empty());
        EXPECT_DOUBLE_EQ(f.player.prepared.back().time, c.expected) << c.asked;
        EXPECT_DOUBLE_EQ(f.player.prepared.back().duration, 18);
    }
}

TEST(TimelineStudioLifecycle, TheSoloEnds) {
    struct Case {
        const char* name;
        std::function<void(Open&)> act;
        bool soloAfter;
    };
    const std::vector<Case> cases = {
        {"muting the soloed sound", [](Open& f) { f.editor->toggleMute(); }, false},
        {"selecting another sound", [](Open& f) { f.editor->selectSound(f.second); }, false},
        {"selecting the soloed sound again", [](Open& f) { f.editor->selectSound(f.first); }, true},
        {"hiding the mixer", [](Open& f) { f.editor->toggleMixer(); }, false},
        {"moving the playhead", [](Open& f) { f.editor->stepFrames(1); }, true},
    };
    for (const Case& c : cases) {
        Open f;
        f.editor->selectSound(f.first);
        // The mixer is open at this point, so the toggleMixer() case hides it.
        ASSERT_TRUE(f.editor->showsMixer());
        f.editor->toggleSolo();
        ASSERT_EQ(f.editor->soloSound(), f.first);
        // The preview hears only the soloed sound.
        const TimelineMix& heard = f.player.mixes.back();
        EXPECT_EQ(heard.sounds[0].level.volume, 1) << c.name;
        EXPECT_EQ(heard.sounds[1].level.volume, 0) << c.name;
        // The sound of the clips themselves is silenced too, not just the other added sound.
        for (const TimelineLevel& level : heard.levels) EXPECT_EQ(level.volume, 0) << c.name;
        // The reference heard points into the player's list and is not used after this, because
        // the action may add a mix and move the storage.
        c.act(f);
        EXPECT_EQ(f.editor->soloSound().has_value(), c.soloAfter) << c.name;
        // The draft always keeps the full mix.
        EXPECT_EQ(f.draft().sounds[1].level.volume, 1) << c.name;
    }
}

TEST(TimelineStudioLifecycle, AFailedKeepStaysOpen) {
    Open f;
    // Three seconds falls inside the first clip, so the split turns two cuts into three.
    f.player.now = 3;
    f.editor->applyToSelection(TimelineStudio::SelectionCommand::split);
    // Makes the host turn the draft down. The editor has to stay open with the draft intact, or
    // the edits would be lost.
    f.host.refusal = "The project changed. Reopen the timeline to use the current clips.";
    f.editor->keepTimeline();
    EXPECT_EQ(f.editor->alertMessage(), "The project changed. Reopen the timeline to use the current clips.");
    EXPECT_EQ(f.dismissals, 0);
    ASSERT_TRUE(f.editor->draft());
    f.editor->acknowledgeAlert();  // only clears the text while a draft exists
    EXPECT_EQ(f.dismissals, 0);
    EXPECT_FALSE(f.editor->alertMessage());
    f.host.refusal.reset();
    // The same draft is offered again and now accepted, with the earlier split in it.
    f.editor->keepTimeline();
    EXPECT_EQ(f.dismissals, 1);
    ASSERT_EQ(f.host.updates.size(), 1u);
    EXPECT_EQ(f.host.updates[0].cuts.size(), 3u);
    EXPECT_EQ(f.host.updates[0].sounds.size(), 2u);
    // There is one level per cut, so splitting a cut has to add a level as well.
    EXPECT_EQ(f.host.updates[0].levels.size(), 3u);
}

TEST(TimelineStudioLifecycle, CancelAsksOnlyWithUndoSteps) {
    struct Case {
        const char* name;
        int edits, undos;
        bool asks;
    };
    for (const Case& c : {Case{"no edits", 0, 0, false}, Case{"one edit", 1, 0, true},
                          Case{"every edit undone", 1, 1, false}}) {
        Open f;
        f.player.now = 3;
        for (int i = 0; i < c.edits; ++i) f.editor->applyToSelection(TimelineStudio::SelectionCommand::split);
        // Undoing the one split empties the undo list, and closing then needs no question although
        // the draft was once changed.
        for (int i = 0; i < c.undos; ++i) f.editor->undoRedo(false);
        f.player.isPlaying = true;
        EXPECT_EQ(f.editor->mayDismiss(), !c.asks) << c.name;
        f.editor->cancelEditing();
        EXPECT_EQ(f.editor->confirmsDiscard(), c.asks) << c.name;
        EXPECT_EQ(f.dismissals, c.asks ? 0 : 1) << c.name;
        if (c.asks) {
            EXPECT_FALSE(f.player.isPlaying) << c.name;  // paused before asking
            // Answering no keeps the editor open; the yes below closes it.
            f.editor->answerDiscard(false);
            EXPECT_EQ(f.dismissals, 0) << c.name;
            f.editor->answerDiscard(true);
            EXPECT_EQ(f.dismissals, 1) << c.name;
        }
        EXPECT_TRUE(f.host.updates.empty()) << c.name;  // closing never writes the draft back
    }
}

TEST(TimelineStudioLifecycle, KeepAndCancelAreInertDuringAnExport) {
    Open f;
    f.host.folder = Url::fromFilePath("/exports", true);
    f.player.now = 3;
    // Leaves an undo step, so cancelling would normally ask. Without it the missing question would
    // prove nothing about the export.
    f.editor->applyToSelection(TimelineStudio::SelectionCommand::split);
    ASSERT_EQ(f.draft().undo.size(), 1u);
    f.editor->startExport(f.editor->exportDestination(), false);
    // The queues are not run after this, so the export stays under way for all the checks below.
    ASSERT_TRUE(f.editor->exporting());
    f.editor->keepTimeline();
    f.editor->cancelEditing();
    EXPECT_TRUE(f.host.updates.empty());
    EXPECT_FALSE(f.editor->confirmsDiscard());
    EXPECT_EQ(f.dismissals, 0);
    EXPECT_FALSE(f.editor->mayDismiss());
}

TEST(TimelineStudioLifecycle, RemovingTheLastCutEndsCanvasModeAndTheImport) {
    Editor f;
    f.addClip("a.mov", 10);
    f.addSound("slow.wav", 3);
    auto& e = f.make();
    e.toggleCanvas();
    ASSERT_TRUE(e.showsCanvas());
    e.addAudio({test::soundUrl("slow.wav")});
    ASSERT_TRUE(e.importing());
    // The import waits on the worker; the cut goes meanwhile.
    e.applyToSelection(TimelineStudio::SelectionCommand::remove);
    EXPECT_FALSE(e.showsCanvas());
    EXPECT_FALSE(e.selectedLayer());
    f.settle();
    EXPECT_FALSE(e.importing());
    // The sound file itself is fine, but its import was called off, so the result is dropped
    // without an alert.
    EXPECT_TRUE(e.draft()->sounds.empty());
    EXPECT_FALSE(e.alertMessage());
}

TEST(TimelineStudioLifecycle, TearDownCancelsAndUnloads) {
    Open f;
    f.host.folder = Url::fromFilePath("/exports", true);
    bool sawCancel = false;
    f.exporter = [&](const TimelineMovieOrder&, const std::function<void(double)>&, const CancellationToken& token) {
        sawCancel = token.isCancelled();
    };
    f.editor->startExport(f.editor->exportDestination(), false);
    // Counted just before the teardown, because opening or exporting may already have unloaded the
    // player.
    const int unloads = f.player.unloads;
    f.editor->tearDown();
    EXPECT_EQ(f.player.unloads, unloads + 1);
    // Runs whatever was still queued. The editor object is still there after tearDown(), so its
    // state can be checked for late results.
    f.settle();
    EXPECT_FALSE(f.editor->exportedURL());
    EXPECT_FALSE(f.editor->alertMessage());
    // The cancelled job never reached the exporter, or reached it cancelled.
    EXPECT_TRUE(f.exports.empty() || sawCancel);
}

}  // namespace
}  // namespace kelmo
