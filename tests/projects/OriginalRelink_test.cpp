// Relinking a whole document with scripted dialogs: the scan, the order of the
// folders, the questions asked and their answers, the seconds a clip must hold, the
// URLs replaced everywhere, and the final check for changes. Real folders and files,
// made by the test.
#include "projects/OriginalRelink.h"

#include "platform/core/Problem.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/RelinkFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <future>

namespace kelmo {
namespace {

using namespace OriginalRelink;
using test::problemOf;
namespace fs = std::filesystem;

// Runs relink() on whole documents, with a script answering in place of the user. The script hands
// out prepared answers and records what it was asked, so the tests can check both the resulting
// document and the conversation that led to it. For each folder of missing originals a run asks
// for a new folder, matches it, reports a problem or asks for a review, and moves on; the URLs are
// replaced at the end. The script keeps its answers and records between runs, so a test that runs
// twice resets it first.
class OriginalRelinkTest : public ::testing::Test, protected test::RelinkRoot {
protected:
    // Runs queued work only when runPending is called. That matters to the worker test alone; the
    // others call relink on the main thread itself.
    ManualMainExecutor main;
    // When no answer is queued, the folder question and the problem report count as cancelled,
    // while a review counts as confirmed. A test therefore queues only the answers that differ
    // from this.
    test::ScriptedRelink script;

    Result run(const Session& document, const CancellationToken& cancel = CancellationToken::none()) {
        return relink(document, script.dialogs(), main, {readable(), cancel});
    }
    // Folds the outcome into one string: the problem's message, "(cancelled)" when the run was
    // cancelled, or "(no problem)".
    std::string sentence(const Session& document) {
        return problemOf([&] { run(document); });
    }
    // Fills in the items only. Selection, timeline, canvas and audio mix keep their defaults until
    // a test sets them.
    static Session documentOf(std::initializer_list<Url> urls) {
        Session document;
        for (const Url& url : urls) document.items.push_back(Frame{url});
        return document;
    }
    // Moves a folder below the root elsewhere: its originals are missing now.
    void move(const std::string& from, const std::string& to) {
        // A rename doesn't create folders, so the parent of the destination has to exist first.
        fs::create_directories(pathOf(to).parent_path());
        fs::rename(pathOf(from), pathOf(to));
    }
};

TEST_F(OriginalRelinkTest, ADocumentWhoseOriginalsAreReadableComesBackUnchangedWithoutAQuestion) {
    const Session document = documentOf({jpeg("Shoot/a.jpg"), clip("Shoot/b.mov", 2, false)});
    const Result result = run(document);
    EXPECT_EQ(result.document, document);
    EXPECT_TRUE(result.folders.empty());
    EXPECT_TRUE(script.asked.empty() && script.reviewed.empty());
}

TEST_F(OriginalRelinkTest, InvalidOrDuplicateOriginalsAreRefusedBeforeAnythingIsShown) {
    const Url a = jpeg("Shoot/a.jpg");
    // Another spelling of the same file. It must count as a duplicate of the plain URL, which
    // takes a comparison of standardized URLs.
    const Url dotted = Url::parse(Url::fromFilePath(pathOf("Shoot").string()).string() + "/./a.jpg").value();
    const Session cases[] = {
        documentOf({a, a}),
        documentOf({a, dotted}),
        documentOf({a, text("Shoot/notes.txt")}),
        documentOf({Url::parse("https://example.com/a.jpg").value()}),
        documentOf({Url::parse("file://server" + a.encodedPath()).value()}),
        documentOf({url("Gone/a.jpg"), url("Gone/a.jpg")}),
    };
    // The last case repeats an original that is missing, so duplicates are refused whether or not
    // the file can be found.
    for (const Session& document : cases) EXPECT_EQ(sentence(document), kInvalidOriginal);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(OriginalRelinkTest, AMissingOriginalWithAnUnsafeFilenameIsRefused) {
    const Url hidden = jpeg("Shoot/.hidden.jpg");
    EXPECT_EQ(run(documentOf({hidden})).folders.size(), 0u);  // readable: fine
    // The same file, now unreadable. A name is judged only when its original has to be looked for,
    // so the document that just passed is refused here.
    denied.insert(hidden.path());
    EXPECT_EQ(sentence(documentOf({hidden})), kUnsafeFilename);
    // In the last case the character sits in the folder's name, not in the filename, and it gets
    // the same sentence. That literal is split because the "f" of "folder" would be read as
    // another hex digit.
    for (const char* name : {"Shoot/tab\t.jpg", "Shoot/zero\xE2\x80\x8Bwidth.jpg", "Shoot/line\xE2\x80\xA8.jpg",
                             "Bad\x7F" "folder/a.jpg"})
        EXPECT_EQ(sentence(documentOf({url(name)})), kUnsafeFilename) << name;
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(OriginalRelinkTest, FoldersAreAskedForInPathOrderUpperCaseFirst) {
    struct Case {
        std::vector<std::string> saved;     // folders, in document order
        std::vector<std::string> expected;  // the order asked
    };
    // The first pair is out of order in the document, so following document order would fail. The
    // second tells character order from an order that ignores case, which would ask for "a" first.
    const Case cases[] = {{{"B", "A"}, {"A", "B"}}, {{"a", "B"}, {"B", "a"}}};
    for (const Case& c : cases) {
        script = {};
        Session document;
        for (const auto& folderName : c.saved) document.items.push_back(Frame{url("Gone/" + folderName + "/x.jpg")});
        // No folder is queued yet, so the run stops at its first question, which shows which
        // folder comes first.
        EXPECT_EQ(sentence(document), "(cancelled)");  // the first question is cancelled
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0].folder.path(), pathOf("Gone/" + c.expected[0]).string());

        // Answer every question: the order of all of them.
        script = {};
        for (const auto& folderName : c.expected) {
            jpeg("Now/" + folderName + "/x.jpg");
            // Both folders hold an x.jpg, so a wrong order would still match. That is why the
            // questions themselves are compared below, and not just the result.
            script.folders.push_back(folder("Now/" + folderName));
        }
        const Result result = run(document);
        ASSERT_EQ(script.asked.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(script.asked[i].folder.path(), pathOf("Gone/" + c.expected[i]).string());
        // The folders are returned in the order they were asked for, not in document order.
        EXPECT_EQ(result.folders, (std::vector<Url>{folder("Now/" + c.expected[0]), folder("Now/" + c.expected[1])}));
        // Clears the files so the next case starts from an empty place.
        fs::remove_all(pathOf("Now"));
    }
}

TEST_F(OriginalRelinkTest, NamesDifferingOnlyInCaseFailWhenTheirGroupsTurnComes) {
    jpeg("Now/A/x.jpg");
    // Only the second group has the clash. The first has to go through completely before the run
    // reaches it.
    Session document = documentOf({url("Gone/A/x.jpg"), url("Gone/B/IMG_1.jpg"), url("Gone/B/img_1.jpg")});
    script.folders = {folder("Now/A")};
    // The clash lies in the saved names, so no other folder could solve it. It ends the run
    // directly, before the second folder is asked for, and isn't offered as a problem to retry.
    EXPECT_EQ(sentence(document), kCapitalization);
    // The first group was asked for and confirmed; the run drops it.
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.reviewed.size(), 1u);
}

TEST_F(OriginalRelinkTest, AFailedMatchReportsTheProblemAndAsksForTheSameRequestAgain) {
    const Url original = url("Gone/a.jpg");
    const Url wrong = folder("Wrong");
    jpeg("Right/a.jpg");
    // The first folder is empty, so the search fails there. The second answer is used only if the
    // report leads to another question.
    script.folders = {wrong, folder("Right")};
    script.reports = {true};  // "Choose Another Folder"
    const Result result = run(documentOf({original}));
    EXPECT_EQ(script.problems, (std::vector<std::string>{notFoundMessage("a.jpg")}));
    ASSERT_EQ(script.asked.size(), 2u);
    // The repeated question must carry the same folder and originals; the failed attempt leaves no
    // trace in it.
    EXPECT_EQ(script.asked[0], script.asked[1]);
    EXPECT_EQ(result.document.items[0].url.path(), pathOf("Right/a.jpg").string());

    // Cancelling the report ends the run.
    script = {};
    // No answer to the report is queued this time, which the script treats as cancelling.
    script.folders = {wrong};
    EXPECT_EQ(sentence(documentOf({original})), "(cancelled)");
    EXPECT_EQ(script.problems.size(), 1u);
}

TEST_F(OriginalRelinkTest, TheSavedFolderChosenAgainRegainsAccessWithoutChangingAURL) {
    const Url a = jpeg("Shoot/a.jpg", 1), b = jpeg("Shoot/b.jpg", 2);
    const Session document = documentOf({a, b});
    // Unreadable while scanned, readable by the time the folder is checked.
    denied = {a.path(), b.path()};
    script.folders = {folder("Shoot")};
    auto ask = script.dialogs();
    Dialogs dialogs = ask;
    // Lifts the denial at the moment the question is answered: after the scan has found the files
    // unreadable and before the chosen folder is matched.
    dialogs.askFolder = [&](const Request& request) {
        denied.clear();
        return ask.askFolder(request);
    };
    const Result result = relink(document, dialogs, main, {readable()});
    EXPECT_EQ(result.document, document);
    // The document is unchanged, but the folder is still returned. When nothing had to be asked,
    // the list is empty, so a caller can tell the two apart.
    EXPECT_EQ(result.folders, (std::vector<Url>{folder("Shoot")}));
}

// A clip item trimmed to 30 s whose cut on the timeline runs to 95 s; another clip
// with no trim whose alternate grade holds a mask tracked to 12 s.
TEST_F(OriginalRelinkTest, AClipMustHoldTheLatestSecondTheDocumentUsesOfIt) {
    const Url cutClip = url("Gone/cut.mov"), maskClip = url("Gone/mask.mov");
    Session document = documentOf({cutClip, maskClip});
    document.items.update(0, [&](Frame& item) { item.trim = ClipRange{0, 30}; });
    // The cut uses the clip from second 10 to 95, well past the trim's end at 30. The need is the
    // largest end, 95, not the trim and not the cut's length of 85.
    document.timeline = std::vector<TimelineCut>{TimelineCut{Uuid::random(), cutClip, 10, 95}};
    Grade alternate;
    LocalMask mask;
    mask.track = MaskTrack{};
    mask.track->end = 12;
    // The tracked mask comes second, after one without a track, and only in the alternate grade.
    // Looking at the first mask or the main grade alone would miss the 12 seconds.
    alternate.masks = std::vector<LocalMask>{LocalMask{}, mask};
    document.items.update(1, [&](Frame& item) { item.alternate = alternate; });

    struct Case {
        int cutSeconds, maskSeconds;
        std::string problem;
    };
    // Needed are 95 s and 12 s. 40 fails for the cut although it covers the trim, 10 fails for the
    // mask, and 97 with 14 covers both. The spare 2 seconds keep small differences in encoded
    // length from deciding.
    const Case cases[] = {
        {40, 14, mismatchMessage("cut.mov")},   // covers the trim, not the cut
        {97, 10, mismatchMessage("mask.mov")},  // short of the mask track
        {97, 14, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(pathOf("Now"));
        clip("Now/cut.mov", c.cutSeconds, false);
        clip("Now/mask.mov", c.maskSeconds, false);
        script = {};
        script.folders = {folder("Now")};
        // A mismatch is reported, and the script then cancels.
        EXPECT_EQ(sentence(document), c.problem.empty() ? "(no problem)" : "(cancelled)");
        // Compares the whole list, so a mismatch must be reported exactly once and a match not at
        // all.
        EXPECT_EQ(script.problems, c.problem.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.problem})
            << c.cutSeconds << " / " << c.maskSeconds;
    }
}

TEST_F(OriginalRelinkTest, ARelinkedURLIsReplacedEverywhereButInADifferentSpelling) {
    const Url old = url("Old/a.mov");
    // Names the same file as the plain URL in other characters. Replacement goes by exact URL,
    // unlike the duplicate check, which treats such spellings as equal.
    const Url oldDotted = Url::parse(Url::fromFilePath(pathOf("Old").string()).string() + "/./a.mov").value();
    const Url stays = jpeg("Kept/b.jpg");
    Session document = documentOf({old, stays});
    document.items.update(0, [&](Frame& item) { item.trim = ClipRange{0, 1}; });
    document.items.update(0, [&](Frame& item) { item.flag = ShotFlag::pick; });
    document.selected = old;
    // The LUT lies in the same missing folder as the clip, so its unchanged URL shows that
    // replacement goes file by file and not by folder prefix.
    document.luts = {{"Look", url("Old/look.cube")}};
    TimelineCut first{Uuid::random(), old, 0, 1}, dotted{Uuid::random(), oldDotted, 0, 1};
    document.timeline = std::vector<TimelineCut>{first, dotted};
    document.canvas = TimelineCanvas{};
    VideoLayer layer;
    layer.source = old;
    layer.end = 1;
    document.canvas->layers.push_back(layer);
    document.audioMix = TimelineMix{};
    TimelineSound sound;
    sound.source = old;
    sound.end = 1;
    document.audioMix->sounds.push_back(sound);
    document.audioMix->master = 0.5;

    // Two seconds cover every use above, all of which end at second 1, and the soundtrack is there
    // for the entry in the audio mix.
    const Url moved = clip("New/a.mov", 2, true);
    script.folders = {folder("New")};
    const Result result = run(document);
    const Session& out = result.document;
    EXPECT_EQ(out.items[0].url, moved);
    EXPECT_EQ(out.items[0].trim, document.items[0].trim);
    EXPECT_EQ(out.items[0].flag, document.items[0].flag);
    EXPECT_EQ(out.items[1], document.items[1]);
    EXPECT_EQ(out.selected, moved);
    EXPECT_EQ((*out.timeline)[0].source, moved);
    // Only the source of a cut changes. Its id must survive, or anything that refers to the cut by
    // id would lose it.
    EXPECT_EQ((*out.timeline)[0].id, first.id);
    EXPECT_EQ((*out.timeline)[1], dotted);  // written with "/./": left alone
    EXPECT_EQ(out.canvas->layers[0].source, moved);
    EXPECT_EQ(out.audioMix->sounds[0].source, moved);
    EXPECT_EQ(out.audioMix->master, 0.5);
    EXPECT_EQ(out.luts, document.luts);  // LUTs are never relinked here

    // The input stays as it was.
    EXPECT_EQ(document.items[0].url, old);
}

TEST_F(OriginalRelinkTest, AFileChangedDuringReviewFailsTheRun) {
    const Url moved = jpeg("New/a.jpg");
    script.folders = {folder("New")};
    // Runs while the review is open, after the file has been matched and stamped. Moving its
    // modification time by 5 seconds is enough for the final check to fail the run.
    script.duringReview = [&](const Request&, const Url&) {
        const Stamp stamp = *lstatStamp(moved);
        timespec times[2] = {{0, UTIME_OMIT}, {stamp.modifiedSeconds + 5, 0}};
        ::utimensat(AT_FDCWD, moved.path().c_str(), times, 0);
    };
    EXPECT_EQ(sentence(documentOf({url("Old/a.jpg")})), kChangedDuringReview);
}

TEST_F(OriginalRelinkTest, ASecondGroupCannotClaimTheFirstGroupsFile) {
    jpeg("New/x.jpg");
    // The same folder answers both questions, and its single x.jpg fits both groups by name.
    script.folders = {folder("New"), folder("New")};
    EXPECT_EQ(sentence(documentOf({url("Gone/A/x.jpg"), url("Gone/B/x.jpg")})), "(cancelled)");
    // A file accepted for an earlier group already counts as used, although the document isn't
    // rewritten yet. The clash is reported like any failed match, and the script then cancels.
    EXPECT_EQ(script.problems, (std::vector<std::string>{kSameFile}));
    EXPECT_EQ(script.reviewed.size(), 1u);
}

TEST_F(OriginalRelinkTest, AMovedFolderOf200ShotsIsRelinkedInOnePass) {
    Session document;
    for (int i = 0; i < 200; ++i) document.items.push_back(Frame{jpeg("Shoot/IMG_" + std::to_string(i) + ".jpg", i)});
    // Taken before the move, so the selection holds an old URL and has to follow its item.
    document.selected = document.items[7].url;
    move("Shoot", "Disk/Shoot");
    script.folders = {folder("Disk/Shoot")};
    const Result result = run(document);
    ASSERT_EQ(script.asked.size(), 1u);
    // All 200 originals share one saved folder, so they make one group with one question and one
    // review.
    EXPECT_EQ(script.asked[0].originals.size(), 200u);
    EXPECT_EQ(script.reviewed.size(), 1u);
    EXPECT_EQ(result.folders, (std::vector<Url>{folder("Disk/Shoot")}));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(result.document.items[i].url.path(), pathOf("Disk/Shoot/IMG_" + std::to_string(i) + ".jpg").string());
    EXPECT_EQ(result.document.selected, result.document.items[7].url);
}

TEST_F(OriginalRelinkTest, CancellingADialogOrTheTaskEndsTheRunWithCancelled) {
    jpeg("New/a.jpg");
    const Session document = documentOf({url("Old/a.jpg")});
    EXPECT_EQ(sentence(document), "(cancelled)");  // the folder panel cancelled
    script = {};
    script.folders = {folder("New")};
    // The folder is accepted and matched this time, so the refusal at the review is what ends the
    // run.
    script.reviews = {false};
    EXPECT_EQ(sentence(document), "(cancelled)");  // the review cancelled
    CancellationToken cancelled;
    cancelled.cancel();
    // Clears the questions recorded above; otherwise the check that none was asked would fail.
    script = {};
    EXPECT_THROW(run(document, cancelled), Cancelled);
    EXPECT_TRUE(script.asked.empty());
}

TEST_F(OriginalRelinkTest, FromAWorkerEveryQuestionIsAskedOnTheMainThread) {
    jpeg("New/a.jpg");
    const Session document = documentOf({url("Old/a.jpg")});
    script.folders = {folder("New"), folder("New")};
    script.isMainThread = [this] { return main.isMainThread(); };
    const Dialogs dialogs = script.dialogs();
    // The worker blocks inside relink until the main thread has answered, so this thread must keep
    // running the executor's queue.
    auto answer = std::async(std::launch::async, [&] { return relink(document, dialogs, main, {readable()}); });
    // Each round waits up to a millisecond and then runs whatever is queued. The limit of 10,000
    // rounds turns a hang into a failed check after ten seconds or more.
    for (int i = 0; i < 10'000 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; ++i)
        main.runPending();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(answer.get().document.items[0].url.path(), pathOf("New/a.jpg").string());
    // Two entries: the folder question and the review.
    EXPECT_EQ(script.onMainThread, (std::vector<bool>{true, true}));

    // A cancelled token ends the worker's wait for an answer nobody gives.
    CancellationToken token;
    script = {};
    const Dialogs waiting = script.dialogs();
    auto stopped = std::async(std::launch::async, [&] { return relink(document, waiting, main, {readable(), token}); });
    // The queue is deliberately not run, so the question stays unanswered and the worker must
    // still be waiting after 50 ms.
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    token.cancel();
    // Nothing has run the queue by now, so the token alone must have woken the worker.
    EXPECT_THROW(stopped.get(), Cancelled);
    // The abandoned question may still be queued. Running it after the end must not open a dialog,
    // which the empty record confirms.
    main.runPending();
    EXPECT_TRUE(script.asked.empty());
}

}  // namespace
}  // namespace kelmo
