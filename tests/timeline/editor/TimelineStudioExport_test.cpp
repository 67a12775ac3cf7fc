/*
 * Checks exporting in two halves: the plain rules for sizes, summary text and names, called
 * directly, and whole runs driven through an editor built on fakes. A run begins with startExport
 * and its queued work then waits until settle() or runPending() lets it go on, which gives a test
 * room to act in between. The function in f.exporter stands in for writing the movie and may write
 * a file, report progress or throw. The orders handed over collect in f.exports, while the
 * editor's own state shows how the run ended.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text/UnicodeText.h"
#include "support/BoxWriter.h"
#include "timeline/editor/TimelineEditorFixtures.h"
#include "timeline/editor/TimelineExportRules.h"

namespace kelmo {
namespace {

using test::Editor;

// Stores the text just as typed. Nothing is checked here, so a case can hold letters or a number
// out of range and leave the verdict to isValid().
MovieDeliverySettings custom(MovieDeliveryFormat format, const std::string& text) {
    MovieDeliverySettings s;
    s.format = format;
    s.activeSize() = SizeChoice{SizeChoice::kCustom, text};
    return s;
}

TEST(TimelineExportRules, LongEdgesInRange) {
    struct Case {
        MovieDeliveryFormat format;
        std::string text;
        bool valid;
    };
    const auto mp4 = MovieDeliveryFormat::mp4, mov = MovieDeliveryFormat::mov;
    // Both ends of a range are allowed: for mov 128 and 16384 pass while 127 and 16385 fail. The
    // upper limit depends on the format, so 2000 is refused for mp4 although it would fit the mov
    // range.
    for (const Case& c : {Case{mp4, "2000", false}, Case{mp4, "1920", true}, Case{mp4, "127", false},
                          Case{mov, "127", false}, Case{mov, "128", true}, Case{mov, "16384", true},
                          Case{mov, "16385", false}, Case{mov, "12a", false}}) {
        EXPECT_EQ(custom(c.format, c.text).isValid(), c.valid) << c.text;
    }
    // The message names the limits of the format it is given, with a thousands separator, so it
    // has to change together with the bounds tested above.
    EXPECT_EQ(exportSizeMessage(mp4), "Enter a video long edge from 128 to 1,920 px.");
    EXPECT_EQ(exportSizeMessage(mov), "Enter a video long edge from 128 to 16,384 px.");
}

TEST(TimelineExportRules, TheSummary) {
    TimelineMedia first = test::clipMedia("a.mov", 10, 25, true, {3840, 2160});
    MovieDeliverySettings mp4;
    mp4.format = MovieDeliveryFormat::mp4;  // the preset 1,920
    // The longer side is brought to 1920 and the other follows: 3840 × 2160 is halved to 1920 ×
    // 1080.
    EXPECT_EQ(exportSummary({}, first, mp4), "1920 \u00d7 1080  \u00b7  25.00 fps");
    // Default settings apply no such limit, so the source size stays as it is.
    EXPECT_EQ(exportSummary({}, first, MovieDeliverySettings{}), "3840 \u00d7 2160  \u00b7  25.00 fps");
    TimelineCanvas portrait;
    portrait.width = 1080;
    portrait.height = 1920;
    // A canvas with its own size replaces the shape of the first clip. Its long edge is the
    // height, already 1920, so nothing is scaled; the frame rate still comes from the clip.
    EXPECT_EQ(exportSummary(portrait, first, mp4), "1080 \u00d7 1920  \u00b7  25.00 fps");
    // The probed size already carries the first cut's crop, as the exporter sizes it.
    TimelineMedia cropped = test::clipMedia("b.mov", 10, 29.97, true, {1440, 1080});
    EXPECT_EQ(exportSummary({}, cropped, MovieDeliverySettings{}), "1440 \u00d7 1080  \u00b7  29.97 fps");
}

TEST(TimelineExportRules, TheMovieName) {
    struct Case {
        std::string title;
        std::size_t graphemes;
    };
    const std::string sixty(60, 'x');
    std::string emoji;
    for (int i = 0; i < 60; ++i) emoji += "\U0001F469\u200D\U0001F469\u200D\U0001F467";  // 18 bytes, one character
    // Two limits apply to the stem, and the one reached first decides. Sixty plain letters stop at
    // 44 characters. The emoji stop earlier, because 11 of them take 11 × 18 = 198 bytes and a
    // twelfth would make 216, over the 200 checked below.
    for (const Case& c : {Case{"Trip", 4}, Case{sixty, 44}, Case{emoji, 11}}) {
        const OutputName name = timelineMovieName(c.title);
        EXPECT_EQ(name.suffix, " \u2013 Timeline");
        EXPECT_EQ(text::graphemeCount(name.stem), c.graphemes);
        EXPECT_LE(name.stem.size(), 200u);
        // Shortening may only drop the end of the title: no ellipsis is added and nothing is
        // replaced.
        EXPECT_TRUE(c.title.starts_with(name.stem));
    }
    // A destination needs a folder or a project before the button offers the export itself. The
    // project path alone is enough, as the second check shows with its other field left empty.
    EXPECT_EQ(exportButtonLabel(ExportDestination{}), "Choose folder\u2026");
    EXPECT_EQ(exportButtonLabel(ExportDestination{Url::fromFilePath("/p/Trip.kelmo"), {}}), "Export movie");
}

// An editor on one clip, exporting into a scratch folder.
struct Exporting : Editor {
    // A real folder on disk, so tests can write movies into it and look for leftovers afterwards.
    test::ScratchFolder scratch;
    Exporting() {
        addClip("a.mov", 10);
        host.project = Url::fromFilePath(scratch.path() + "/Trip.kelmo");
        host.title = "Trip";
        host.folder = Url::fromFilePath(scratch.path());
        make();
    }
};

TEST(TimelineStudioExport, NamesTheMovieAfterTheProjectAndNumbersIt) {
    Exporting f;
    const std::string title(60, 'T');
    // Changed after the editor has opened, yet the movie carries the new title, so the name is not
    // fixed at opening.
    f.host.title = title;
    // Leaves a real file behind, so the second round meets a name that is already taken.
    f.exporter = [](const TimelineMovieOrder& order, const std::function<void(double)>&, const CancellationToken&) {
        std::ofstream(order.destination.path()) << "movie";
    };
    MovieDeliverySettings mp4;
    mp4.format = MovieDeliveryFormat::mp4;
    f.editor->setExportSettings(mp4);
    // The number goes between the name and the extension: the first movie ends in "Timeline.mp4",
    // the second in "Timeline 2.mp4". The 60 letters of the title are cut to 44 in both.
    for (const std::string suffix : {"", " 2"}) {
        f.editor->startExport(f.editor->exportDestination(), false);
        f.settle();
        ASSERT_TRUE(f.editor->exportedURL());
        EXPECT_EQ(f.editor->exportedURL()->lastPathComponent(), std::string(44, 'T') + " \u2013 Timeline" + suffix + ".mp4");
    }
    ASSERT_EQ(f.exports.size(), 2u);
    // No size was typed, so the order carries the mp4 preset. The one clip gives one entry in
    // frames.
    EXPECT_EQ(f.exports[0].longEdge, LongEdge(1920));
    EXPECT_EQ(f.exports[0].format, MovieDeliveryFormat::mp4);
    EXPECT_EQ(f.exports[0].frames.size(), 1u);
}

TEST(TimelineStudioExport, ProgressNeverGoesBack) {
    Exporting f;
    f.editor->startExport(f.editor->exportDestination(), false);
    // Reports are matched to a run by this id, so it is read while the export is still under way.
    const Uuid run = f.editor->exportRun();
    f.editor->reportExportProgress(run, 0.5);
    f.editor->reportExportProgress(run, 0.4);
    EXPECT_EQ(f.editor->exportProgress(), 0.5);
    f.editor->reportExportProgress(Uuid::random(), 0.9);  // another run's report
    EXPECT_EQ(f.editor->exportProgress(), 0.5);
    f.settle();
    EXPECT_FALSE(f.editor->exporting());
    // The id is right this time, but the run is over, so the report is dropped and the last value
    // of 0.5 remains.
    f.editor->reportExportProgress(run, 0.9);  // after the end
    EXPECT_EQ(f.editor->exportProgress(), 0.5);
}

TEST(TimelineStudioExport, CancellingShowsNothingAndLeavesNoFile) {
    Exporting f;
    f.exporter = [&](const TimelineMovieOrder&, const std::function<void(double)>& progress,
                     const CancellationToken& token) {
        progress(0.3);
        // Called from inside the running export. Cancelling is a request: the run counts as
        // cancelling until the exporter sees the token and stops.
        f.editor->cancelExport();  // the user presses "Cancel export" mid-run
        EXPECT_TRUE(f.editor->exportCancelling());
        // Cancelled ends the run quietly, with neither a movie nor an alert.
        if (token.isCancelled()) throw Cancelled{};
    };
    f.editor->startExport(f.editor->exportDestination(), false);
    f.settle();
    EXPECT_FALSE(f.editor->exporting());
    EXPECT_FALSE(f.editor->exportedURL());
    EXPECT_FALSE(f.editor->alertMessage());
    // The fake exporter wrote nothing itself, so an empty folder shows that the editor left no
    // placeholder behind either.
    EXPECT_TRUE(std::filesystem::is_empty(f.scratch.path()));
}

TEST(TimelineStudioExport, AFailureIsShownUnchanged) {
    Exporting f;
    f.exporter = [](const TimelineMovieOrder&, const std::function<void(double)>&, const CancellationToken&) {
        // Unlike Cancelled, a Problem reaches the user, and its text becomes the alert word for
        // word.
        throw Problem("The movie soundtrack failed its format or timing check.");
    };
    f.editor->startExport(f.editor->exportDestination(), false);
    f.settle();
    EXPECT_EQ(f.editor->alertMessage(), "The movie soundtrack failed its format or timing check.");
    EXPECT_FALSE(f.editor->exportedURL());
}

TEST(TimelineStudioExport, StartingRefuses) {
    struct Case {
        const char* name;
        std::function<void(Exporting&)> arrange;
        int questions;  // how often the folder was asked for
        std::optional<std::string> alert;
    };
    // The number of folder questions shows how far a start got. Invalid settings and a running
    // import stop it before the user is asked. The changed project is noticed after the question,
    // so that case counts 1 and is the one that raises an alert.
    const std::vector<Case> cases = {
        {"invalid settings", [](Exporting& f) { f.editor->setExportSettings(custom(MovieDeliveryFormat::mp4, "2000")); },
         0, std::nullopt},
        {"an import runs",
         [](Exporting& f) {
             f.addSound("s.wav", 3);
             // There is no settle() after this, so the import is still pending when the export is
             // tried.
             f.editor->addAudio({test::soundUrl("s.wav")});
         },
         0, std::nullopt},
        {"the folder panel cancelled", [](Exporting& f) { f.host.folder.reset(); }, 1, std::nullopt},
        {"the project changed", [](Exporting& f) { f.host.project = Url::fromFilePath("/other/Else.kelmo"); }, 1,
         "The project changed. Reopen the timeline to use the current clips."},
    };
    for (const Case& c : cases) {
        Exporting f;
        // Taken before the case changes anything, so it still names the old project when the host
        // has moved to another.
        const ExportDestination destination = f.editor->exportDestination();
        c.arrange(f);
        f.editor->startExport(destination, false);
        EXPECT_FALSE(f.editor->exporting()) << c.name;
        EXPECT_EQ(f.host.folderQuestions, c.questions) << c.name;
        EXPECT_EQ(f.editor->alertMessage(), c.alert) << c.name;
    }
}

TEST(TimelineStudioExport, EditsAfterTheStartDoNotReachTheRun) {
    Exporting f;
    f.editor->startExport(f.editor->exportDestination(), false);
    // Five seconds lies inside the ten-second clip, where a split would otherwise make two cuts.
    // One cut at the end shows that the command was dropped and not kept for later.
    f.player.now = 5;
    f.editor->applyToSelection(TimelineStudio::SelectionCommand::split);  // refused while exporting
    f.settle();
    ASSERT_EQ(f.exports.size(), 1u);
    EXPECT_EQ(f.exports[0].frames.size(), 1u);
    EXPECT_EQ(f.draft().cuts.size(), 1u);
}

TEST(TimelineStudioExport, AnUnsavedProjectChoosesAFolder) {
    // Uses the plain Editor, since Exporting would set a project path and a folder.
    Editor f;
    f.addClip("a.mov", 10);
    f.make();
    EXPECT_EQ(exportButtonLabel(f.editor->exportDestination()), "Choose folder\u2026");
    EXPECT_FALSE(f.editor->exportDestination().folder());
}

TEST(TimelineStudioExport, AnExportThatEndsAfterTheEditorWentPostsNothing) {
    // An export under way outlives its editor (it ends and cleans up on the editor's
    // own workers), but its progress and answer never reach the main thread then.
    Exporting f;
    bool exported = false;
    f.exporter = [&](const TimelineMovieOrder&, const std::function<void(double)>& progress,
                     const CancellationToken&) {
        f.editor.reset();  // the window closes while the movie is written
        // Clears whatever closing the editor has posted, so the count at the end covers just the
        // progress and the answer.
        f.main.runPending();
        progress(0.5);
        exported = true;
    };
    f.editor->startExport(f.editor->exportDestination(), false);
    // Lets the main queue run first, so that the export has reached the worker before the worker
    // is drained.
    f.main.runPending();
    EXPECT_GT(f.worker.runPending(), 0u);
    EXPECT_TRUE(exported);
    EXPECT_EQ(f.main.runPending(), 0u) << "its progress and answer posted nothing";
}

}  // namespace
}  // namespace kelmo
