/*
 * Drives a real editor into a state and checks what its bars would offer: which controls are
 * enabled or shown, their labels and help, the title summaries and the hint. A test fills the
 * Editor fixture with clips and sounds, opens it with make(), acts on f.editor or sets
 * f.player.now, then asks timelineControls(), summaryCandidates() or hintBar() again, because a
 * table describes only the moment it was asked for. Work the editor posts waits until settle(),
 * which is how a test holds an import or an export open while it looks.
 */
#include <gtest/gtest.h>

#include "timeline/editor/TimelineControls.h"
#include "timeline/editor/TimelineEditorFixtures.h"

namespace kelmo {
namespace {

using test::Editor;
using test::clipUrl;
using C = TimelineControl;

// The control's value is its index in the table. The reference points into the table passed in, so
// with a temporary table it must be read within the same expression, as the calls below do.
const ControlState& at(const ControlTable& t, C c) { return t[std::size_t(c)]; }

// The photo is in the project but gives no clip, so the timeline opens with a draft and no cuts.
TEST(TimelineControls, AnEmptyTimelineLeavesOnlyTheMixerAddClipAndTheWayOut) {
    Editor f;
    f.addPhoto("p.jpg");
    f.make();
    const ControlTable t = timelineControls(*f.editor);
    for (C c : {C::canvas, C::exportMovie, C::goToStart, C::previousFrame, C::playPause, C::nextFrame, C::nextClip,
                C::addAudio, C::split, C::duplicate, C::mute, C::remove, C::zoomIn, C::undo, C::redo})
        EXPECT_FALSE(at(t, c).enabled) << at(t, c).label;
    for (C c : {C::mixer, C::addClip, C::cancel, C::done}) EXPECT_TRUE(at(t, c).enabled) << at(t, c).label;
    // With nothing to duplicate, the help is the same sentence as for a sound that has no room
    // behind it.
    EXPECT_EQ(at(t, C::duplicate).help, "No room after this audio. Trim the end first.");
}

TEST(TimelineControls, BeforeTheDraftOnlyCancelWorks) {
    Editor f;
    f.addClip("a.mov", 4);
    // Without the opening there is no draft yet, so f.draft() must not be called in this test.
    f.make(false);
    const ControlTable t = timelineControls(*f.editor);
    // Walking the whole table by index also covers controls added later. cancelImport is passed
    // over without a check.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (C(i) != C::cancel && C(i) != C::cancelImport) EXPECT_FALSE(t[i].enabled) << t[i].label;
    EXPECT_TRUE(at(t, C::cancel).enabled);
    EXPECT_EQ(summaryCandidates(*f.editor), std::vector<std::string>{"Untitled project"});
}

TEST(TimelineControls, SummaryCandidatesNarrowToNothing) {
    struct Case {
        std::vector<std::pair<std::string, double>> clips;
        std::vector<std::string> expected;
    };
    // Each row runs from the widest text to the narrowest, dropping first the title and then the
    // length. The second row adds 4 and 4500 s to 4504 s, shown as 75:04.00: minutes run past 59
    // and do not turn into hours.
    const std::vector<Case> cases = {
        {{{"a.mov", 4}}, {"Trip  \u00b7  1 clip  \u00b7  00:04.00", "1 clip  \u00b7  00:04.00", "1 clip"}},
        {{{"a.mov", 4}, {"b.mov", 4500}},
         {"Trip  \u00b7  2 clips  \u00b7  75:04.00", "2 clips  \u00b7  75:04.00", "2 clips"}},
        {{}, {"Trip  \u00b7  0 clips  \u00b7  00:00.00", "0 clips  \u00b7  00:00.00", "0 clips"}},
    };
    for (const Case& c : cases) {
        Editor f;
        f.host.title = "Trip";
        for (const auto& [name, length] : c.clips) f.addClip(name, length);
        f.make();
        EXPECT_EQ(summaryCandidates(*f.editor), c.expected);
    }
}

TEST(TimelineControls, FrameStepsUseTheClipUnderThePlayhead) {
    Editor f;
    f.addClip("a.mov", 2, 25);
    f.addClip("b.mov", 2, 30);
    f.make();
    struct Case {
        double from, count, to;
    };
    // At 1.96 s the playhead is in the 25 fps clip, so one frame is 0.04 s and lands on 2.0. At
    // 2.5 s it is in the 30 fps clip and goes back by 1/30 s. The last two cases stay at the ends,
    // 0 and 4, where the fake player's seek clamps as well.
    for (const Case& c : {Case{2 - 0.04, 1, 2.0}, Case{2.5, -1, 2.5 - 1.0 / 30}, Case{0, -1, 0}, Case{4, 1, 4}}) {
        f.player.now = c.from;
        f.editor->stepFrames(c.count);
        EXPECT_NEAR(f.player.now, c.to, 1e-9) << c.from << " " << c.count;
    }
    f.player.now = 0.5;
    f.editor->goToNextClip();
    EXPECT_DOUBLE_EQ(f.player.now, 2);
    // From inside the last clip there is no next start, so the playhead goes to the end of the
    // timeline.
    f.player.now = 3;
    f.editor->goToNextClip();
    EXPECT_DOUBLE_EQ(f.player.now, 4);
    f.editor->goToStart();
    EXPECT_EQ(f.player.now, 0);
}

TEST(TimelineControls, ZoomStepsBetweenOneAndSixteen) {
    Editor f;
    f.addClip("a.mov", 4);
    f.make();
    EXPECT_FALSE(at(timelineControls(*f.editor), C::zoomOut).enabled);
    // Each step doubles the zoom. The fifth call finds it at 16 and must leave it there.
    for (double expected : {2.0, 4.0, 8.0, 16.0, 16.0}) {
        f.editor->zoomIn();
        EXPECT_EQ(f.editor->zoom(), expected);
    }
    ControlTable t = timelineControls(*f.editor);
    EXPECT_FALSE(at(t, C::zoomIn).enabled);
    EXPECT_TRUE(at(t, C::fit).enabled);
    f.editor->zoomOut();
    EXPECT_EQ(f.editor->zoom(), 8);
    f.editor->zoomToFit();
    t = timelineControls(*f.editor);
    EXPECT_EQ(f.editor->zoom(), 1);
    EXPECT_FALSE(at(t, C::fit).enabled);
    EXPECT_FALSE(at(t, C::zoomOut).enabled);
}

// The target is the selected layer, else the selected sound, else the cut under the playhead. The
// test goes through them from the last to the first on one timeline of 20 s.
TEST(TimelineControls, TheTargetDecidesTheEditButtons) {
    Editor f;
    f.addClip("a.mov", 10, 25, true);
    f.addClip("quiet.mov", 10, 25, false);
    TimelineMix mix;
    // Offset 0 and source range 0 to 20 s fill the timeline exactly, so a copy placed after the
    // sound would begin at its end.
    TimelineSound s = test::soundOf("song.wav", 0, 0, 20);
    mix.sounds = {s};
    f.host.session.audioMix = mix;
    f.make();
    f.player.now = 3;
    ControlTable t = timelineControls(*f.editor);
    EXPECT_EQ(at(t, C::mute).label, "Mute");
    EXPECT_TRUE(at(t, C::mute).enabled);  // the clip has sound
    EXPECT_EQ(at(t, C::duplicate).help, "Duplicate after selection  Ctrl+D");
    f.player.now = 13;
    EXPECT_FALSE(at(timelineControls(*f.editor), C::mute).enabled);  // a clip without sound

    // A sound ending at the end of the timeline: no room to duplicate.
    f.editor->selectSound(s.id);
    t = timelineControls(*f.editor);
    EXPECT_FALSE(at(t, C::duplicate).enabled);
    EXPECT_EQ(at(t, C::duplicate).help, "No room after this audio. Trim the end first.");
    // A split at 0.005 s is too close to the start of the sound, while 0.01 s is far enough.
    f.player.now = 0.005;
    EXPECT_FALSE(at(timelineControls(*f.editor), C::split).enabled);
    f.player.now = 0.01;
    EXPECT_TRUE(at(timelineControls(*f.editor), C::split).enabled);
    f.editor->applyToSelection(TimelineStudio::SelectionCommand::mute);
    EXPECT_EQ(at(timelineControls(*f.editor), C::mute).label, "Unmute");

    // A layer wins over the sound.
    f.player.now = 1;
    f.editor->addVideoLayer(clipUrl("a.mov"));
    t = timelineControls(*f.editor);
    EXPECT_EQ(at(t, C::mute).label, "Hide");
    EXPECT_EQ(at(t, C::mute).symbol, "eye");
    EXPECT_EQ(at(t, C::duplicate).help, "Duplicate video layer  Ctrl+D");
    f.editor->applyToSelection(TimelineStudio::SelectionCommand::mute);
    EXPECT_TRUE(f.editor->currentLayer()->hidden);
    // The sound was muted before the layer came, so a command that reached both would have turned
    // this back to false.
    EXPECT_TRUE(f.draft().sounds[0].muted);  // M on a layer leaves the sound alone
    EXPECT_EQ(at(timelineControls(*f.editor), C::mute).label, "Show");
}

TEST(TimelineControls, ImportAndExportDisableWhatWouldChangeTheDraft) {
    Editor f;
    f.addClip("a.mov", 10);
    f.addSound("song.wav", 4);
    f.make();
    // The analysis is only queued on the hand-run worker, so the import stays open until settle()
    // below.
    f.editor->addAudio({test::soundUrl("song.wav")});
    ControlTable t = timelineControls(*f.editor);
    EXPECT_FALSE(at(t, C::done).enabled);
    EXPECT_FALSE(at(t, C::exportMovie).enabled);
    EXPECT_FALSE(at(t, C::addClip).enabled);
    EXPECT_FALSE(at(t, C::addAudio).shown);
    EXPECT_TRUE(at(t, C::cancelImport).shown);
    EXPECT_TRUE(at(t, C::cancel).enabled);
    f.settle();

    f.host.folder = Url::fromFilePath("/exports", true);
    // Not settled either, so the export is still running when the table is read. Unlike during an
    // import, even cancel is disabled now.
    f.editor->startExport(f.editor->exportDestination(), false);
    t = timelineControls(*f.editor);
    for (std::size_t i = 0; i < t.size(); ++i) EXPECT_FALSE(t[i].enabled) << t[i].label;
}

TEST(TimelineControls, HintsInTheirOrder) {
    Editor f;
    f.addClip("a.mov", 10);
    TimelineMix mix;
    TimelineSound s = test::soundOf("song.wav", 0, 0, 5);
    mix.sounds = {s};
    f.host.session.audioMix = mix;
    // Gives the opening analysis a result for the sound in the mix. Without it the recording would
    // count as unavailable and leave a notice.
    f.addSound("song.wav", 5);
    f.make();
    EXPECT_EQ(hintBar(*f.editor).kind, HintBar::Kind::strip);
    EXPECT_EQ(hintBar(*f.editor).text,
              "Drag the ruler to scrub   \u00b7   Drag clips to reorder   \u00b7   Drag blue edges to trim");
    f.editor->selectSound(s.id);
    EXPECT_EQ(hintBar(*f.editor).kind, HintBar::Kind::sound);
    // Solo takes precedence over the hint for the selected sound, so it is switched off again
    // before the canvas hint is checked.
    f.editor->toggleSolo();
    EXPECT_EQ(hintBar(*f.editor).text, "Previewing one track   \u00b7   Export includes the full mix");
    f.editor->toggleSolo();
    f.editor->toggleCanvas();
    EXPECT_EQ(hintBar(*f.editor).text,
              "Drag to move   \u00b7   Corners resize   \u00b7   Alt to ignore guides   \u00b7   V1 sets movie length");
    f.editor->trimToBeats();  // no sound selected any more: nothing
    EXPECT_EQ(hintBar(*f.editor).kind, HintBar::Kind::canvas);
    EXPECT_STREQ(kHintShortcuts, "Space  Play    \u00b7    Ctrl+B  Split");
}

}  // namespace
}  // namespace kelmo
