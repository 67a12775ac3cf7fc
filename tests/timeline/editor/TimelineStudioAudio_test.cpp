/*
 * Follows sounds into the editor: adding and dropping files, cancelling, the analysis done while
 * opening, and reconnecting a recording that cannot be read. addSound() decides which files can be
 * analysed, and a file left out of it fails. Each call on the editor only starts the work, so a
 * test looks at the running import before settle() and at the draft, the alert and the kept
 * analyses after it. Sounds that belong to the project from the start go into session.audioMix
 * before make().
 */
#include <gtest/gtest.h>

#include "timeline/editor/TimelineEditorFixtures.h"

namespace kelmo {
namespace {

using test::Editor;
using test::soundOf;
using test::soundUrl;

// An editor on two clips of 10 s each, without sounds.
struct Open : Editor {
    // Does not open the editor, so a test can still add sounds and a mix that the opening should
    // find.
    Open() {
        addClip("a.mov", 10);
        addClip("b.mov", 10);
    }
};

TEST(TimelineStudioAudio, ThePlacementIsThePlayheadUnlessAtTheEnd) {
    struct Case {
        double playhead, placement;
    };
    // The timeline ends at 20 s. 19.9995 is 0.0005 s short of that and counts as the end, so the
    // sound goes to 0, while 19.998 is 0.002 s short and is kept.
    for (const Case& c : {Case{4, 4}, Case{19.9995, 0}, Case{20, 0}, Case{19.998, 19.998}}) {
        Open f;
        const Url song = f.addSound("song.mp3", 12);
        f.make();
        // Set after make(), because the opening prepares the player and that overwrites its time.
        f.player.now = c.playhead;
        f.editor->addAudio({song});
        f.settle();
        ASSERT_EQ(f.draft().sounds.size(), 1u) << c.playhead;
        const TimelineSound& s = f.draft().sounds[0];
        EXPECT_DOUBLE_EQ(s.offset, c.placement) << c.playhead;
        EXPECT_EQ(s.start, 0);
        EXPECT_EQ(s.end, 12);
        EXPECT_EQ(s.level, (TimelineLevel{0.35, 0, 0}));
        EXPECT_EQ(s.role, TimelineRole::music);
        EXPECT_TRUE(s.ducking);
        // The player is rebuilt at the placement, so from the end of the timeline the playhead
        // jumps back to 0 with the sound.
        EXPECT_DOUBLE_EQ(f.player.prepared.back().time, c.placement) << c.playhead;
        EXPECT_FALSE(f.editor->importing());
    }
}

TEST(TimelineStudioAudio, AnUnsupportedFileIsNamedAndTheOthersAreAdded) {
    Open f;
    const Url one = f.addSound("one.wav", 5), two = f.addSound("two.m4a", 6);
    f.make();
    f.player.now = 2;
    const Url notes = Url::fromFilePath("/docs/notes.txt");
    f.editor->addAudio({one, notes, two});
    f.settle();
    ASSERT_EQ(f.draft().sounds.size(), 2u);
    EXPECT_EQ(f.draft().sounds[0].offset, 2);
    EXPECT_EQ(f.draft().sounds[1].offset, 2);
    // This is not the "No audio track" text of the fixture's analysis, so the file is refused for
    // its type and does not stop the others.
    EXPECT_EQ(f.editor->alertMessage(), "Unsupported audio file \u00b7 notes.txt");
    // Of several added sounds the first is selected.
    EXPECT_EQ(f.editor->selectedSound(), f.draft().sounds[0].id);
    EXPECT_TRUE(f.editor->showsMixer());
    EXPECT_EQ(f.draft().undo.size(), 1u);  // one step for the whole add
    // Read access is kept for the sound files only.
    ASSERT_EQ(f.host.grants.size(), 1u);
    EXPECT_EQ(f.host.grants[0], (std::vector<Url>{one, two}));
}

TEST(TimelineStudioAudio, SixFailuresShowTheFirstFour) {
    Open f;
    f.make();
    std::vector<Url> urls;
    // None of these is known to addSound(), so each analysis throws. The .wav ending lets them
    // past the check of the file type.
    for (int i = 1; i <= 6; ++i) urls.push_back(soundUrl("broken" + std::to_string(i) + ".wav"));
    f.editor->addAudio(urls);
    f.settle();
    EXPECT_EQ(f.editor->alertMessage(),
              "No audio track in broken1.wav.\nNo audio track in broken2.wav.\n"
              "No audio track in broken3.wav.\nNo audio track in broken4.wav.");
    EXPECT_TRUE(f.draft().sounds.empty());
}

// The first file is finished before the cancel, so its analysis is kept although no sound is
// added. The second is stopped by the token check right after the hook, and the third has no
// analysis afterwards.
TEST(TimelineStudioAudio, ACancelAddsNothingAndKeepsWhatWasAnalysed) {
    Open f;
    const Url one = f.addSound("one.wav", 5), two = f.addSound("two.wav", 5), three = f.addSound("three.wav", 5);
    f.make();
    f.duringAnalysis = [&](const Url& url) {
        if (url == two) f.editor->cancelImport();  // the user cancels while the second file is read
    };
    f.editor->addAudio({one, two, three});
    f.settle();
    EXPECT_TRUE(f.draft().sounds.empty());
    EXPECT_FALSE(f.editor->alertMessage());
    EXPECT_FALSE(f.editor->importing());
    EXPECT_TRUE(f.editor->analyses().contains(one));
    EXPECT_FALSE(f.editor->analyses().contains(three));
}

TEST(TimelineStudioAudio, AnAnalysedFileIsNotAnalysedAgain) {
    Open f;
    const Url song = f.addSound("song.wav", 8);
    TimelineMix mix;
    mix.sounds = {soundOf("song.wav", 0, 0, 4)};
    f.host.session.audioMix = mix;
    f.make();
    // The opening has already analysed the song in the mix. Adding the same file must reuse that
    // result, so the count stays at 1 while a second sound appears.
    ASSERT_EQ(f.analysed, std::vector<Url>{song});  // the analysis pass
    f.editor->addAudio({song});
    f.settle();
    EXPECT_EQ(f.analysed.size(), 1u);
    EXPECT_EQ(f.draft().sounds.size(), 2u);
}

TEST(TimelineStudioAudio, DropsAreTakenOnlyWhenTheEditorIsFree) {
    struct Case {
        const char* name;
        std::function<void(Editor&)> arrange;
        std::vector<Url> urls;
        bool accepted;
    };
    const Url song = soundUrl("song.wav");
    // acceptDrop() answers only whether an add may begin: something was dropped, no import or
    // export runs, and the timeline has a cut. The type of the file is left to the add, which is
    // why a text file is taken.
    const std::vector<Case> cases = {
        {"a sound", {}, {song}, true},
        {"a text file: taken, then refused by the add", {}, {Url::fromFilePath("/x/notes.txt")}, true},
        {"nothing dropped", {}, {}, false},
        {"an import runs", [&](Editor& f) { f.editor->addAudio({song}); }, {song}, false},
        {"an export runs",
         [](Editor& f) {
             f.host.folder = Url::fromFilePath("/exports", true);
             f.editor->startExport(f.editor->exportDestination(), false);
         },
         {song}, false},
        {"no cut",
         [](Editor& f) {
             // Two removals empty the timeline of two clips.
             for (int i = 0; i < 2; ++i) f.editor->applyToSelection(TimelineStudio::SelectionCommand::remove);
         },
         {song}, false},
    };
    for (const Case& c : cases) {
        Open f;
        f.addSound("song.wav", 4);
        f.make();
        if (c.arrange) c.arrange(f);
        EXPECT_EQ(f.editor->acceptDrop(c.urls), c.accepted) << c.name;
    }
}

TEST(TimelineStudioAudio, TheAnalysisPassMarksUnreadableRecordings) {
    Open f;
    TimelineMix mix;
    // Not passed to addSound(), so the analysis in the opening fails and marks the recording.
    mix.sounds = {soundOf("gone.wav", 0, 0, 4)};
    f.host.session.audioMix = mix;
    f.make();
    EXPECT_TRUE(f.editor->unavailableRecordings().contains(soundUrl("gone.wav")));
    EXPECT_EQ(f.editor->notice(), "Select gone.wav to reconnect its audio.");
    EXPECT_EQ(f.editor->recordingToLocate(), soundUrl("gone.wav"));
}

TEST(TimelineStudioAudio, ReconnectingKeepsTheTimingOrRefusesAShorterFile) {
    struct Case {
        const char* name;
        double replacementLength;
        std::optional<std::string> alert;
    };
    const std::vector<Case> cases = {
        {"a longer file", 9, std::nullopt},
        {"a shorter file", 3, "The replacement is shorter than your edit. Choose the original recording."},
    };
    for (const Case& c : cases) {
        Open f;
        TimelineMix mix;
        // Starts at 2.5 s on the timeline and uses the source from 0.5 to 4 s, so a replacement
        // must reach 4 s. One of 9 s does; one of 3 s does not and must leave the sound untouched.
        TimelineSound moved = soundOf("x.wav", 2.5, 0.5, 4);
        mix.sounds = {moved};
        f.host.session.audioMix = mix;
        const Url found = f.addSound("found.wav", c.replacementLength);
        f.make();
        ASSERT_EQ(f.editor->recordingToLocate(), soundUrl("x.wav"));
        f.editor->reconnectRecording(soundUrl("x.wav"), found);
        // The replacement is analysed on the worker first, so the sound is still the old one here.
        EXPECT_TRUE(f.editor->importing()) << c.name;
        f.settle();
        EXPECT_FALSE(f.editor->importing()) << c.name;
        EXPECT_EQ(f.editor->alertMessage(), c.alert) << c.name;
        const TimelineSound& now = f.draft().sounds[0];
        EXPECT_EQ(now.source, c.alert ? soundUrl("x.wav") : found) << c.name;
        EXPECT_EQ(now.offset, 2.5) << c.name;
        EXPECT_EQ(now.start, 0.5) << c.name;
        EXPECT_EQ(now.end, 4) << c.name;
        // A reconnection is one undo step and a refused one leaves none.
        EXPECT_EQ(f.draft().undo.size(), c.alert ? 0u : 1u) << c.name;
        EXPECT_EQ(f.editor->recordingToLocate().has_value(), c.alert.has_value()) << c.name;
    }
}

TEST(TimelineStudioAudio, TheLocateButtonNamesTheFirstUnmutedUnavailableSound) {
    Open f;
    TimelineMix mix;
    // Neither file can be analysed, so both are unavailable, and only the mute makes the button
    // pass over the first.
    TimelineSound first = soundOf("first.wav", 0, 0, 2), second = soundOf("second.wav", 0, 0, 2);
    first.muted = true;
    mix.sounds = {first, second};
    f.host.session.audioMix = mix;
    f.make();
    EXPECT_EQ(f.editor->recordingToLocate(), soundUrl("second.wav"));
}

}  // namespace
}  // namespace kelmo
