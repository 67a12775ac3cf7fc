/*
 * Drives a Studio through saving, creating, opening and clearing projects and revealing originals,
 * using real files below a scratch root and scripted answers in place of dialogs. A test queues
 * its answers first, calls the studio, then checks the panels and alerts recorded, the album, the
 * project's file state and the message or issue shown. A panel or alert with no queued answer
 * counts as cancelled, and many tests rely on that. Opening runs as a task, so tests must run the
 * main loop until it ends before they judge the result.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "platform/defaults/UserDefaults.h"
#include "projects/ProjectFixtures.h"
#include "projects/ProjectMessages.h"
#include "projects/ProjectNames.h"
#include "records/JsonCoding.h"
#include "studio/ScriptedDialogs.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"
#include "support/PictureFiles.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// A cube of size 2 needs 2 x 2 x 2 = 8 rows, with red changing fastest. Here each row equals its
// own grid corner, so the table leaves colours as they are and is valid input wherever a test
// needs a LUT that loads.
constexpr const char* kCube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

// Fixture shared by the tests in this file. The environment holds the addresses of defaults and
// dialogs, and its callbacks capture this, so an instance has to stay where it was built and must
// not be copied or moved.
struct ProjectStudio : test::ScratchStudio {
    MemoryUserDefaults defaults;
    test::ScriptedDialogs dialogs;
    std::vector<Url> revealed;
    // Looked up when the callback runs, not when the studio is built, so a test can set it at any
    // point before the read it wants refused.
    std::string unreadable;  // a path the readability test refuses

    // The environment is filled in completely before the Studio is made from it, so dialogs and
    // callbacks are in place when restoreWorkingSet runs.
    ProjectStudio() {
        StudioEnvironment environment = test::greyEnvironment(main, &defaults);
        environment.resources = KELMO_RESOURCES;
        environment.dialogs = &dialogs;
        environment.revealInFiles = [this](const Url& url) { revealed.push_back(url); };
        // Refusing by path lets a file exist on disk and still count as unreadable. Changing file
        // permissions would not do, because a test run as root can read the file regardless.
        environment.readable = [this](const std::string& path) { return path != unreadable && fs::exists(path); };
        studio = std::make_unique<Studio>(environment);
        studio->restoreWorkingSet();  // loads Winter
    }

    // Photos (and clips) written below the root, installed as an untitled set.
    Session setOf(std::initializer_list<const char*> names) {
        // Needs at least one name, since the first item becomes the selection and front() on an
        // empty list is undefined. The files hold the word "picture" and not image data, so a test
        // that depends on real content has to overwrite them.
        Session s;
        for (const char* name : names) s.items.push_back(Frame{file(std::string("shoot/") + name, "picture")});
        s.selected = s.items.front().url;
        return s;
    }
    // Installs an untitled set and waits for its linked LUTs to load.
    void install(Session s) {
        studio->didOpenProject(std::move(s), {}, std::nullopt);
        // ASSERT_TRUE leaves this helper and not the calling test. After a timeout the test runs
        // on with LUTs still loading, so later failures in the same test may be mere consequences.
        ASSERT_TRUE(main.runUntil([&] { return !studio->importingLooks(); }, seconds(20)));
    }

    // A project file written below the root, as Save would write it.
    Url project(const std::string& name, const Session& s) {
        // Writes straight to disk without going through the studio, so the studio's own save
        // checks do not apply. Tests use this to prepare files that an open must then refuse.
        const Url url = Url::fromFilePath((root / name).string());
        fs::create_directories((root / name).parent_path());
        writeSavedShoot(savedShootVersion(s), url, false, std::nullopt);
        return url;
    }
    // Opens and waits until the open has ended.
    void open(const Url& url) {
        // The call returns while the open is still under way, and the loop has to run for it to
        // finish. An open refused at once also passes the wait, because openingProject() is then
        // already false.
        studio->openProjectInTask(url);
        ASSERT_TRUE(main.runUntil([&] { return !studio->openingProject(); }, seconds(20)));
    }
    // Returns the bytes unchanged, as the stream is binary. A file that cannot be opened gives an
    // empty string and no error.
    std::string read(const Url& url) {
        std::ifstream in(url.path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// --- Saving -----------------------------------------------------------------------------------------

TEST(StudioSave, AnUntitledSetSuggestsItsCurrentShotAndSavesThere) {
    ProjectStudio f;
    f.install(f.setOf({"IMG_7.jpg", "IMG_8.jpg"}));
    const Url target = Url::fromFilePath((f.root / "Trip.kelmo").string());
    // One answer is queued for one panel. The second save further down has none left, so its
    // success also shows that no panel was needed.
    f.dialogs.answerSave(target);
    EXPECT_TRUE(f.studio->saveProject());
    ASSERT_EQ(f.dialogs.saved.size(), 1u);
    // The name comes from the selected shot, which setOf makes the first one: IMG_7.jpg loses its
    // extension and gains .kelmo.
    EXPECT_EQ(f.dialogs.saved[0].suggestedName, "IMG_7.kelmo");
    EXPECT_EQ(f.dialogs.saved[0].title, "Save Project");
    EXPECT_EQ(f.studio->project()->url, target);
    EXPECT_EQ(f.studio->message(), "Saved Trip");
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
    EXPECT_EQ(f.studio->recentProjects().front(), target);
    EXPECT_EQ(readSavedShoot(target, {}).shoot.items, f.studio->album().items);
    // The studio must remember the revision of the file it has just written. A later save can then
    // tell its own file from one changed by somebody else.
    EXPECT_EQ(f.studio->project()->revision, readProjectRevision(target));
    // Saving again writes in place without a panel.
    EXPECT_TRUE(f.studio->saveProject());
    EXPECT_EQ(f.dialogs.saved.size(), 1u);

    // With no shot selected there is no name to borrow, so the panel falls back to the untitled
    // name. No answer is queued; the cancelled panel is still recorded and can be inspected.
    ProjectStudio none;
    none.install(none.setOf({"A.jpg"}));
    Session unselected = none.studio->album();
    unselected.selected.reset();
    none.studio->replaceSession(unselected);
    none.studio->saveProjectAs();
    ASSERT_EQ(none.dialogs.saved.size(), 1u);
    EXPECT_EQ(none.dialogs.saved[0].suggestedName, "Untitled project.kelmo");
}

TEST(StudioSave, AFileChangedOutsideIsSavedAsACopyElsewhere) {
    ProjectStudio f;
    f.install(f.setOf({"A.jpg"}));
    const Url own = Url::fromFilePath((f.root / "Trip.kelmo").string());
    f.dialogs.answerSave(own);
    ASSERT_TRUE(f.studio->saveProject());
    // The content stays the same. Touching the file is enough for the next save to treat it as
    // changed outside and to stop writing in place.
    test::touch(own.path(), 1'000'000'000);

    // The panel offers a copy; the project's own file is refused, then cancelling keeps the pause.
    f.dialogs.answerSave(own);
    EXPECT_FALSE(f.studio->saveProject());
    EXPECT_EQ(f.studio->project()->saveFailure,
              "The project moved or changed outside Kelmo. Save a copy to keep your edits.");
    EXPECT_EQ(f.dialogs.saved.back().suggestedName, "Trip copy.kelmo");
    EXPECT_EQ(f.studio->issue(), "Choose a new file to keep both copies.");
    EXPECT_FALSE(f.studio->saveProject());  // cancelled
    EXPECT_TRUE(f.studio->project()->saveFailure);
    // Three panels so far: the first save, the attempt refused for naming the project's own file,
    // and the cancelled one. A refusal ends that save and does not show the panel again.
    EXPECT_EQ(f.dialogs.saved.size(), 3u);

    const Url copy = Url::fromFilePath((f.root / "Trip copy.kelmo").string());
    f.dialogs.answerSave(copy);
    EXPECT_TRUE(f.studio->saveProject());
    // Saving the copy both lifts the pause and moves the project to the new file, so later saves
    // go to the copy and leave the changed original alone.
    EXPECT_FALSE(f.studio->project()->saveFailure);
    EXPECT_EQ(f.studio->project()->url, copy);
    EXPECT_EQ(f.studio->message(), "Saved Trip copy");
}

TEST(StudioSave, AMissingLUTStopsTheSaveUnlessTheSetWaitsToBeContinued) {
    ProjectStudio f;
    Session s = f.setOf({"A.jpg"});
    // The lambda's f is the Frame being edited and hides the fixture of the same name. The shot
    // uses the look "Teal" while the session has no LUT entry for it, which is what makes the link
    // missing.
    test::editShot(s, 0, [&](Frame& f) { f.grade.look = "Teal"; });
    f.install(s);
    f.dialogs.answerSave(Url::fromFilePath((f.root / "Trip.kelmo").string()));
    EXPECT_FALSE(f.studio->saveProject());
    EXPECT_EQ(f.studio->issue(), "A linked LUT is missing. Restore it before saving the project.");
    EXPECT_FALSE(fs::exists(f.root / "Trip.kelmo"));

    // The look is still missing here. This flag alone turns the refusal into a save, so a set
    // waiting to be continued can be written with its broken link.
    f.studio->project()->needsResume = true;
    f.dialogs.answerSave(Url::fromFilePath((f.root / "Trip.kelmo").string()));
    EXPECT_TRUE(f.studio->saveProject());
    EXPECT_TRUE(fs::exists(f.root / "Trip.kelmo"));
}

// The return value says whether the caller may go on. It is false for Cancel and also for Save
// when the save itself does not happen, so choosing Save can never lose the edits by way of a
// cancelled panel.
TEST(StudioSave, LeavingAsksOnlyWhenSomethingIsUnsaved) {
    ProjectStudio f;
    EXPECT_TRUE(f.studio->confirmLeavingProject());  // nothing open
    EXPECT_TRUE(f.dialogs.alerts.empty());

    f.install(f.setOf({"A.jpg"}));
    f.dialogs.answerAlert("Cancel");
    EXPECT_FALSE(f.studio->confirmLeavingProject());
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    // Read this reference before the next alert is recorded, since a growing list may move its
    // elements.
    const Alert& alert = f.dialogs.alerts[0];
    EXPECT_EQ(alert.message, "Save changes to “Untitled project”?");
    EXPECT_EQ(alert.informative, "Leaving this project replaces the local autosave. Save this project to keep your edits.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Save", "Cancel", "Don’t Save"}));
    // Button positions count from zero, so 1 is "Cancel", the middle one of the three.
    EXPECT_EQ(alert.cancelButton, 1u);

    f.dialogs.answerAlert("Don’t Save");
    EXPECT_TRUE(f.studio->confirmLeavingProject());
    // "Don’t Save" let the caller go on but did not mark the set as saved, so the question comes
    // up again here.
    f.dialogs.answerAlert("Save");  // and the save panel is cancelled
    EXPECT_FALSE(f.studio->confirmLeavingProject());

    f.dialogs.answerAlert("Save");
    f.dialogs.answerSave(Url::fromFilePath((f.root / "Trip.kelmo").string()));
    EXPECT_TRUE(f.studio->confirmLeavingProject());
    // Counting the alerts before and after shows that the last call returned true without asking,
    // which the return value alone would not prove.
    const std::size_t asked = f.dialogs.alerts.size();
    EXPECT_TRUE(f.studio->confirmLeavingProject());  // saved: nothing to ask
    EXPECT_EQ(f.dialogs.alerts.size(), asked);
}

// --- New project and project folder -------------------------------------------------------------

TEST(StudioNewProject, MakesTheFolderAndFileAndSwitchesToTheEmptyProject) {
    ProjectStudio f;
    Session s = f.setOf({"A.jpg"});
    // No shot uses this LUT. It is linked so that the test can tell what the studio keeps in
    // memory from what it writes to the new file.
    s.luts.emplace("Teal", f.file("luts/teal.cube", kCube));
    f.install(s);
    const Url parent = Url::fromFilePath((f.root / "Projects").string(), true);
    fs::create_directory(f.root / "Projects");
    // The spaces around the name are trimmed before it is used, so both the folder and the file
    // inside it are called Trip.
    f.dialogs.answerFolder(parent, "  Trip  ");
    f.studio->newProject(false);

    ASSERT_EQ(f.dialogs.folders.size(), 1u);
    const FolderPanel& panel = f.dialogs.folders[0];
    EXPECT_EQ(panel.title, "New Project");
    EXPECT_EQ(panel.prompt, "Create Project");
    EXPECT_EQ(panel.name, "Untitled");
    EXPECT_EQ(panel.message,
              "Choose where to create a new folder for your project. Photos and videos stay where they are.");

    const Url file = Url::fromFilePath((f.root / "Projects/Trip/Trip.kelmo").string());
    EXPECT_EQ(f.studio->project()->url, file);
    EXPECT_EQ(f.studio->message(), "Created Trip");
    EXPECT_TRUE(f.studio->album().items.empty());
    EXPECT_EQ(f.studio->album().luts.size(), 1u);  // kept in memory …
    // Compares the whole text, so a change in key order, spacing or version breaks this line. The
    // text is 44 bytes long, which matters to the failed-write test below.
    EXPECT_EQ(f.read(file), R"({"version":2,"shoot":{"items":[],"luts":{}}})");  // … not in the file
    // The LUT held in memory but absent from the file must not count as an edit, or a project just
    // created would ask to be saved.
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
    EXPECT_EQ(f.studio->recentProjects().front(), file);
    // The set before is one undo step back.
    f.studio->stepHistory(false);
    // Undo brings back the file state together with the shots. If the old shots returned while the
    // new project's URL stayed, the next save would write them into the wrong file.
    EXPECT_EQ(f.studio->album().items.size(), 1u);
    EXPECT_FALSE(f.studio->project()->url);
}

TEST(StudioNewProject, NamesAreCheckedAndAFailureCanBeTriedAgain) {
    ProjectStudio f;
    const Url parent = Url::fromFilePath(f.root.string(), true);
    const std::string refused = "Enter a short, visible folder name without a slash or colon.";
    struct Case {
        std::string name;
        std::string sentence;
    };
    // The limit is 249 bytes because ".kelmo" adds 6, which makes 255, the usual limit for one
    // file name on Linux. It counts bytes and not characters: 83 + 3 x 3 + 157 = 249 bytes passes
    // though it is just 243 characters, and one more letter is refused.
    const Case cases[] = {
        {std::string(249, 'n'), ""},
        {std::string(250, 'n'), refused},
        {std::string(83, 'n') + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" + std::string(157, 'n'), ""},  // 249 bytes
        {std::string(84, 'n') + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC" + std::string(157, 'n'), refused},
        {".hidden", refused},
        {"trailing.", refused},
        {"a/b", refused},
        {"a:b", refused},
        {"tab\there", refused},
        {"right\xE2\x80\xAEto left", refused},  // a bidirectional override
        {"   ", refused},
        {"\xC2\xA0Trip\xE2\x80\x83", ""},  // Unicode spaces are trimmed too
    };
    // One studio serves all the cases, so folders made by accepted names stay on disk. Accepted
    // names therefore have to differ, or a later case would fail because its folder is already
    // there.
    for (const auto& c : cases) {
        std::string got;
        try {
            f.studio->createProjectFolder(c.name, parent, false);
        } catch (const std::exception& e) {
            // Refusals arrive as exceptions carrying the sentence for the user. An accepted name
            // leaves got as it was constructed.
            got = e.what();
        }
        EXPECT_EQ(got, c.sentence) << c.name;
    }
    EXPECT_TRUE(fs::exists(f.root / std::string(249, 'n') / (std::string(249, 'n') + ".kelmo")));
    EXPECT_TRUE(fs::exists(f.root / "Trip/Trip.kelmo"));

    // A name already taken: the alert names it, and Try Again shows the panel with the name as typed.
    f.dialogs.answerFolder(parent, "Trip");
    // The folder is taken because the last case of the loop above created it. Try Again finds no
    // further folder answer, so the second panel is cancelled and the attempts end there.
    f.dialogs.answerAlert("Try Again");
    f.studio->newProject(false);
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].message, "Couldn’t create project");
    EXPECT_EQ(f.dialogs.alerts[0].informative, "“Trip” already exists here. Choose another name or location.");
    EXPECT_EQ(f.dialogs.alerts[0].buttons, (std::vector<std::string>{"Try Again", "Cancel"}));
    ASSERT_EQ(f.dialogs.folders.size(), 2u);  // the second was cancelled
    EXPECT_EQ(f.dialogs.folders[1].name, "Trip");
}

// A folder where the new project's file cannot be written: a full tmpfs where the
// test may mount one, else a file-size limit on this process.
struct FullFolder {
    // While the fallback is in use the size limit applies to every file this process writes, not
    // just to those below path. Keep the object's lifetime short and write larger test files
    // beforehand.
    std::string path;
    // Tells the destructor which of the two set-ups to undo. The old limit is filled in by the
    // fallback alone and must not be restored after a mount.
    bool mounted = false;
    rlimit old{};
    explicit FullFolder(std::string folder) : path(std::move(folder)) {
        fs::create_directories(path);
        // Mounting needs privileges that an ordinary test run lacks, so failure is expected and
        // selects the fallback. With 4 KiB pages the size leaves room for a single data block,
        // which the filler takes. Folders and empty files can still be made, so the failure comes
        // when the project's data is written.
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, "size=4k") == 0;
        if (mounted) {
            // Fill it to the last block with a file that stays.
            std::ofstream(path + "/filler", std::ios::binary) << std::string(4096, 'f');
        } else {
            ::getrlimit(RLIMIT_FSIZE, &old);
            // Lowers just the soft limit. The hard limit stays as it was, because a process may
            // raise its soft limit up to the hard one without privileges, and the destructor
            // depends on that.
            const rlimit small{64, old.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
            // By default this signal ends the process when a write passes the limit. Ignored, it
            // lets the write fail with an error that the code under test can report.
            std::signal(SIGXFSZ, SIG_IGN);
        }
    }
    ~FullFolder() {
        // A lazy unmount detaches the folder at once, even if something still holds a file open in
        // it.
        if (mounted) ::umount2(path.c_str(), MNT_DETACH);
        else ::setrlimit(RLIMIT_FSIZE, &old);
    }
};

TEST(StudioNewProject, AFailedWriteRemovesTheNewFolder) {
    ProjectStudio f;
    // An empty project takes 44 bytes and would fit under the 64-byte fallback limit. Three shots
    // with their paths make the file larger than that, so the write fails with either set-up.
    f.install(f.setOf({"A.jpg", "B.jpg", "C.jpg"}));
    // Declared after f, so it is destroyed first: the mount or the limit is gone before the
    // fixture is taken down.
    const FullFolder full((f.root / "Full").string());
    std::string failure;
    try {
        f.studio->createProjectFolder("Trip", Url::fromFilePath(full.path, true), true);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Checks the start of the sentence only, since the reason that follows differs between a full
    // disk and a file that is too large.
    EXPECT_NE(failure.find("“Trip.kelmo” couldn’t be saved because"), std::string::npos) << failure;
    EXPECT_FALSE(fs::exists(full.path + "/Trip"));
    EXPECT_FALSE(f.studio->project()->url);  // nothing changed
    EXPECT_EQ(f.studio->album().items.size(), 3u);
}

TEST(StudioNewProject, SavingInANewFolderKeepsTheSet) {
    ProjectStudio f;
    f.studio->newProject(true);  // an empty set: nothing to save
    EXPECT_TRUE(f.dialogs.folders.empty());

    Session s = f.setOf({"A.mov", "B.jpg"});
    TimelineCut cut;
    // Cuts refer to their clip by URL and not by position in the items, so the two must match
    // exactly.
    cut.source = s.items[0].url;
    cut.end = 2;
    s.timeline = std::vector<TimelineCut>{cut};
    f.install(s);
    f.dialogs.answerFolder(Url::fromFilePath(f.root.string(), true), "Shoot");
    f.studio->newProject(true);
    ASSERT_EQ(f.dialogs.folders.size(), 1u);
    EXPECT_EQ(f.dialogs.folders[0].title, "Save in New Project Folder");
    EXPECT_EQ(f.dialogs.folders[0].name, "Untitled project");
    EXPECT_EQ(f.studio->message(), "Saved Shoot");
    const Url file = Url::fromFilePath((f.root / "Shoot/Shoot.kelmo").string());
    EXPECT_EQ(f.studio->project()->url, file);
    EXPECT_EQ(readSavedShoot(file, {}).shoot.timeline, s.timeline);
    EXPECT_EQ(f.studio->album().items.size(), 2u);
    EXPECT_FALSE(f.studio->hasUnsavedChanges());
}

// --- Opening --------------------------------------------------------------------------------------------

TEST(StudioOpen, AProjectOpensWithAutosaveOnAndASnapshotPaused) {
    ProjectStudio f;
    Session s = f.setOf({"A.jpg", "B.jpg"});
    test::editShot(s, 1, [&](Frame& f) { f.grade.look = "Film"; });
    s.luts.emplace("Film", f.file("luts/film.cube", kCube));
    s.selected = s.items[1].url;
    // paused holds the reason why autosave is off, or nothing when it is on. The same set is
    // written under all three names, so the name alone decides: .kelmo and .kelmo.json are
    // projects, plain .json in any letter case is a snapshot.
    struct Case {
        const char* name;
        std::optional<std::string> paused;
    };
    const Case cases[] = {
        {"Trip.kelmo", std::nullopt},
        {"Old.kelmo.json", std::nullopt},
        {"Shared.JSON", "Save a Kelmo copy to edit this JSON snapshot with autosave."},
    };
    for (const auto& c : cases) {
        const Url url = f.project(c.name, s);
        // Taken anew before each open, so every one of the three has to raise the revision, even
        // though the same LUT is loaded each time.
        const auto revision = f.studio->libraryRevision();
        f.open(url);
        EXPECT_FALSE(f.studio->issue()) << c.name << ": " << f.studio->issue().value_or("");
        EXPECT_EQ(f.studio->album(), s) << c.name;
        EXPECT_EQ(f.studio->project()->url, url) << c.name;
        EXPECT_EQ(f.studio->project()->saveFailure, c.paused) << c.name;
        EXPECT_EQ(f.studio->project()->revision, readProjectRevision(url));
        EXPECT_EQ(f.studio->message(), "Opened " + projectTitle(url));
        EXPECT_EQ(f.studio->recentProjects().front(), url);
        EXPECT_FALSE(f.studio->hasUnsavedChanges());
        EXPECT_TRUE(f.studio->library().contains("Film"));
        EXPECT_GT(f.studio->libraryRevision(), revision);
        EXPECT_FALSE(f.studio->homeRequested());
    }
}

TEST(StudioOpen, UndoAfterAnOpenBringsBackTheSetAndItsFileState) {
    ProjectStudio f;
    f.install(f.setOf({"Before.jpg"}));
    const ProjectFileRef before = f.studio->project();
    const Url url = f.project("Trip.kelmo", f.setOf({"A.jpg", "B.jpg"}));
    f.open(url);
    ASSERT_EQ(f.studio->album().items.size(), 2u);
    f.studio->stepHistory(false);
    EXPECT_EQ(f.studio->album().items.size(), 1u);
    EXPECT_EQ(f.studio->project(), before);
    // Undo reverses the set and its file state but not the list of recent projects, where the
    // opened file stays first.
    EXPECT_EQ(f.studio->recentProjects().front(), url);
}

// An open must not replace a set that has moved on since it began. Each case makes one change
// between the start of the open and the first turn of the main loop, and all of them end with the
// same sentence.
TEST(StudioOpen, AChangeWhileOpeningEndsTheOpen) {
    struct Case {
        const char* what;
        std::function<void(ProjectStudio&, const Url&)> change;
    };
    const Case cases[] = {
        {"an undo", [](ProjectStudio& f, const Url&) { f.studio->stepHistory(false); }},
        {"playback", [](ProjectStudio& f, const Url&) { f.studio->view().setPlaying(true); }},
        {"the file touched", [](ProjectStudio&, const Url& url) { test::touch(url.path(), 1'000'000'000); }},
        {"a long task", [](ProjectStudio& f, const Url&) { f.studio->beginOperation("Exporting…"); }},
    };
    for (const auto& c : cases) {
        ProjectStudio f;
        f.install(f.setOf({"A.jpg"}));
        Session edited = f.studio->album();
        test::editShot(edited, 0, [&](Frame& f) { f.grade.exposure = 1; });
        // The undo step is recorded before the edit is put in place, so the "an undo" case has
        // something to step back to.
        f.studio->recordUndo();
        f.studio->replaceSession(edited);
        const Url url = f.project("Trip.kelmo", f.setOf({"X.jpg", "Y.jpg"}));
        f.studio->openProjectInTask(url);
        ASSERT_TRUE(f.studio->openingProject());
        c.change(f, url);
        // Captured after the change and not before it, because the undo case alters the album
        // itself. What matters is that the abandoned open adds nothing further.
        const Session during = f.studio->album();
        const ProjectFileRef file = f.studio->project();
        ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->openingProject(); }, seconds(20)));
        EXPECT_EQ(f.studio->issue(), "The project changed. Open it again.") << c.what;
        EXPECT_EQ(f.studio->album(), during) << c.what;
        EXPECT_EQ(f.studio->project(), file) << c.what;
    }
}

TEST(StudioOpen, EveryFailingStepEndsTheOpenAndChangesNothing) {
    struct Case {
        const char* what;
        // Runs once the earlier set is installed, puts the studio or the disk into the failing
        // state, and returns the URL to open.
        std::function<Url(ProjectStudio&)> prepare;
        std::string sentence;
    };
    const Case cases[] = {
        {"a long task",
         [](ProjectStudio& f) {
             f.studio->beginOperation("Exporting…");
             return f.project("Trip.kelmo", f.setOf({"A.jpg"}));
         },
         "Finish the current operation before opening a project."},
        {"a remote file", [](ProjectStudio&) { return *Url::parse("file://server/p/Trip.kelmo"); },
         std::string(messages::kChooseLocalProject)},
        {"a missing file", [](ProjectStudio& f) { return Url::fromFilePath((f.root / "Gone.kelmo").string()); },
         std::string(messages::kProjectMoved)},
        {"no project",
         [](ProjectStudio& f) {
             // The text stops in the middle of the object, so it cannot be parsed as JSON at all.
             return f.file("Broken.kelmo", R"({"version":1,"shoot":{"items":[],"luts":)");
         },
         std::string(messages::kChooseValidProject)},
        {"an invalid grade",
         [](ProjectStudio& f) {
             Session s = f.setOf({"A.jpg"});
             test::editShot(s, 0, [&](Frame& f) { f.grade.exposure = 9; });
             return f.project("Trip.kelmo", s);
         },
         std::string(messages::kInvalidGrade)},
        {"an unreadable sound",
         [](ProjectStudio& f) {
             Session s = f.setOf({"A.jpg"});
             TimelineSound sound;
             sound.source = f.file("shoot/B.m4a", "sound");
             sound.end = 1;
             s.timeline = std::vector<TimelineCut>{};
             s.audioMix = TimelineMix{};
             s.audioMix->sounds.push_back(sound);
             // The sound exists on disk and is refused by the readable callback alone, so the
             // sentence has to name the file and its folder.
             f.unreadable = sound.source.path();
             return f.project("Trip.kelmo", s);
         },
         ""},  // named below: it carries the folder
        {"a LUT that is no cube",
         [](ProjectStudio& f) {
             Session s = f.setOf({"A.jpg"});
             test::editShot(s, 0, [&](Frame& f) { f.grade.look = "Film"; });
             // The file is there and readable, so the failure comes from parsing it. That is a
             // later step than the missing-file checks.
             s.luts.emplace("Film", f.file("luts/film.cube", "not a cube"));
             return f.project("Trip.kelmo", s);
         },
         "*"},  // the cube reader's own sentence
    };
    for (const auto& c : cases) {
        ProjectStudio f;
        f.install(f.setOf({"Before.jpg"}));
        const Session before = f.studio->album();
        const ProjectFileRef file = f.studio->project();
        const auto revision = f.studio->libraryRevision();
        const Url url = c.prepare(f);
        // Cleared after prepare, so the issue found below must come from the open and not from the
        // preparation.
        f.studio->setIssue(std::nullopt);
        f.open(url);
        EXPECT_FALSE(f.studio->openingProject()) << c.what;
        ASSERT_TRUE(f.studio->issue()) << c.what;
        if (c.sentence == "") {
            EXPECT_EQ(*f.studio->issue(),
                      "Restore B.m4a in " + (f.root / "shoot").string() + " and open this shoot again.");
        } else if (c.sentence != "*") {
            EXPECT_EQ(*f.studio->issue(), c.sentence) << c.what;
        }
        EXPECT_EQ(f.studio->album(), before) << c.what;
        EXPECT_EQ(f.studio->project(), file) << c.what;
        // A LUT may have been read before the open failed. The unchanged revision shows that
        // nothing from the failed project reached the library.
        EXPECT_EQ(f.studio->libraryRevision(), revision) << c.what;
    }
}

TEST(StudioOpen, MovedOriginalsAreRelinkedAndTheProjectOpensAsChanged) {
    ProjectStudio f;
    const Session saved = f.setOf({"A.jpg", "B.jpg"});
    for (const auto& item : saved.items)  // real pictures: the relink checks the content
        test::writeBytes(item.url.path(), test::jpegBytes(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 90)));
    // The project is saved while the photos are in their first place and the folder is moved
    // afterwards, so the file on disk still holds the old paths.
    const Url url = f.project("Trip.kelmo", saved);
    fs::create_directories(f.root / "Disk");
    fs::rename(f.root / "shoot", f.root / "Disk/shoot");
    const Url moved = Url::fromFilePath((f.root / "Disk/shoot").string(), true);

    // Cancelling the question ends the open silently and leaves the set as it was.
    f.install(f.setOf({"Before.jpg"}));
    const Session before = f.studio->album();
    f.studio->setIssue(std::nullopt);
    f.open(url);
    ASSERT_EQ(f.dialogs.opened.size(), 1u);
    EXPECT_EQ(f.dialogs.opened[0].title, "Find Original Photos and Videos");
    EXPECT_FALSE(f.studio->issue());
    EXPECT_EQ(f.studio->album(), before);

    // Choosing the folder they are in now and confirming opens them there.
    f.dialogs.answerOpen({moved});
    f.dialogs.answerAlert("Relink Originals");
    f.open(url);
    EXPECT_FALSE(f.studio->issue()) << f.studio->issue().value_or("");
    EXPECT_TRUE(f.dialogs.drained());
    ASSERT_EQ(f.studio->album().items.size(), 2u);
    EXPECT_EQ(f.studio->album().items[0].url.path(), (f.root / "Disk/shoot/A.jpg").string());
    // The selection is stored as a URL, so relinking has to rewrite it along with the items or it
    // would point to no shot.
    EXPECT_EQ(f.studio->album().selected, f.studio->album().items[0].url);
    EXPECT_EQ(f.studio->project()->saveFailure, "Save a copy to keep your new media links and turn on autosave.");
    // The links in memory now differ from those in the file, so the set counts as changed, and
    // autosave stays paused until a copy is saved.
    EXPECT_TRUE(f.studio->hasUnsavedChanges());
    EXPECT_EQ(f.studio->message(), "Opened Trip");
}

TEST(StudioOpen, NamesOfOtherSpellingsAndLettersCaseAreOneTitle) {
    ProjectStudio f;
    // Both endings, .KELMO and .json, are removed from the title whatever their letter case.
    const Url url = f.project("Trip.KELMO.json", f.setOf({"A.jpg"}));
    f.open(url);
    EXPECT_EQ(f.studio->projectTitle(), "Trip");
    EXPECT_EQ(f.studio->message(), "Opened Trip");

    ProjectStudio g;
    g.install(g.setOf({"A.jpg"}));  // no file state: untitled
    EXPECT_EQ(g.studio->projectTitle(), "Untitled project");
    EXPECT_FALSE(g.studio->message());
    EXPECT_TRUE(g.studio->recentProjects().empty());
}

TEST(StudioOpen, DropsOpenOneProjectAlone) {
    ProjectStudio f;
    const Url url = f.project("Trip.kelmo", f.setOf({"A.jpg"}));
    const Url photo = f.file("shoot/B.jpg", "picture");
    const Url other = f.project("Other.kelmo", f.setOf({"C.jpg"}));
    // A mixed drop is refused as a whole: neither the project nor the photo is taken. Two projects
    // at once are refused as well.
    EXPECT_FALSE(f.studio->openDroppedProject({url, photo}));
    EXPECT_EQ(f.studio->issue(), "Drop one project at a time, separately from media.");
    EXPECT_FALSE(f.studio->openDroppedProject({url, other}));
    EXPECT_FALSE(f.studio->openDroppedProject({*Url::parse("file://server/Trip.kelmo")}));
    EXPECT_EQ(f.studio->issue(), messages::kChooseLocalProject);

    f.studio->setIssue(std::nullopt);
    EXPECT_TRUE(f.studio->openDroppedProject({url}));
    ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->openingProject(); }, seconds(20)));
    EXPECT_EQ(f.studio->project()->url, url);

    const Url json = f.project("Snapshot.json", f.setOf({"D.jpg"}));
    EXPECT_TRUE(f.studio->openDroppedProject({json}));
    ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->openingProject(); }, seconds(20)));
    EXPECT_EQ(f.studio->project()->url, json);

    // Photos dropped on an open project join it without a question.
    EXPECT_TRUE(f.studio->openDroppedProject({photo}));
    // One shot from the snapshot plus the dropped photo makes two. The result is true here as
    // well, though no project was opened.
    EXPECT_EQ(f.studio->album().items.size(), 2u);
}

TEST(StudioOpen, TheOpenPanelOffersProjectsAndOpensTheChoice) {
    ProjectStudio f;
    const Url url = f.project("Trip.kelmo", f.setOf({"A.jpg"}));
    f.dialogs.answerOpen({url});
    f.studio->chooseProjectToOpen();
    ASSERT_EQ(f.dialogs.opened.size(), 1u);
    EXPECT_EQ(f.dialogs.opened[0].title, "Open Project");
    EXPECT_EQ(f.dialogs.opened[0].message, "Choose a Kelmo project (.kelmo) or a saved shoot (.kelmo.json).");
    // The .kelmo.json form needs no entry of its own, because its last extension is json.
    EXPECT_EQ(f.dialogs.opened[0].extensions, (std::vector<std::string>{"kelmo", "json"}));
    EXPECT_FALSE(f.dialogs.opened[0].multiple);
    ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->openingProject(); }, seconds(20)));
    EXPECT_EQ(f.studio->project()->url, url);
    f.studio->chooseProjectToOpen();  // cancelled: nothing happens
    EXPECT_FALSE(f.studio->openingProject());
}

// --- Clearing the set and revealing an original ---------------------------------------------------------

// Three shots, the first a clip with a cut and a canvas layer.
Session clipAndPhotos(ProjectStudio& f) {
    Session s = f.setOf({"A.mov", "B.jpg", "C.jpg"});
    TimelineCut cut;
    cut.source = s.items[0].url;
    cut.end = 2;
    s.timeline = std::vector<TimelineCut>{cut};
    s.audioMix = TimelineMix{};
    VideoLayer layer;
    layer.source = s.items[0].url;
    layer.end = 1;
    s.canvas = TimelineCanvas{1920, 1080, 0, 0, {layer}};
    return s;
}

TEST(StudioClearSet, RemovingOneShotMovesTheSelectionAndTakesItsCuts) {
    struct Case {
        int remove;
        int selected;
        int expected;  // the shot selected afterwards
    };
    // Numbers are positions before the removal. Taking out B while it is selected leaves A and C,
    // and C moves into B's place, so 2 is expected. Taking out C leaves B as the last, so 1.
    const Case cases[] = {
        {1, 1, 2},  // the selected shot goes: the one moving into its place
        {2, 2, 1},  // the last goes: the new last
        {1, 0, 0},  // another goes: the selection stays
    };
    for (const auto& c : cases) {
        ProjectStudio f;
        Session s = clipAndPhotos(f);
        const std::vector<Url> urls{s.items[0].url, s.items[1].url, s.items[2].url};
        s.selected = urls[c.selected];
        f.install(s);
        f.studio->removeAllShots(urls[c.remove]);
        // Removing one shot of several asks nothing. The question comes when the removal would
        // leave the set empty.
        EXPECT_TRUE(f.dialogs.alerts.empty());
        ASSERT_EQ(f.studio->album().items.size(), 2u);
        EXPECT_EQ(f.studio->album().selected, urls[c.expected]) << c.remove << " " << c.selected;
        EXPECT_TRUE(f.studio->album().timeline);  // a clip remains
    }

    ProjectStudio f;
    const Session before = clipAndPhotos(f);
    f.install(before);
    f.studio->removeAllShots(f.studio->album().items[0].url);  // the only clip
    EXPECT_FALSE(f.studio->album().timeline);
    EXPECT_FALSE(f.studio->album().audioMix);
    EXPECT_FALSE(f.studio->album().canvas);
    f.studio->stepHistory(false);
    // A single undo step must restore the shot, its cut, the mix and the canvas together, which
    // comparing the whole session checks.
    EXPECT_EQ(f.studio->album(), before);
}

TEST(StudioClearSet, TheCutsAndLayersOfARemovedClipGoWithIt) {
    ProjectStudio f;
    Session s = clipAndPhotos(f);
    // A second clip keeps the timeline alive. Removing A.mov then has to pick out its own cut and
    // layer and may not drop the timeline as a whole.
    s.items.push_back(Frame{f.file("shoot/D.mov", "clip")});
    TimelineCut other;
    other.source = s.items[3].url;
    other.end = 1;
    s.timeline->push_back(other);
    f.install(s);
    f.studio->clearSet(s.items[0].url, false);
    ASSERT_TRUE(f.studio->album().timeline);
    EXPECT_EQ(f.studio->album().timeline->size(), 1u);
    EXPECT_EQ(f.studio->album().timeline->front().source, s.items[3].url);
    // The canvas itself stays, now without layers, unlike in the case above where the last clip
    // went and the canvas with it.
    EXPECT_TRUE(f.studio->album().canvas->layers.empty());
}

TEST(StudioClearSet, ClearingAProjectAsksAndKeepsItsFile) {
    ProjectStudio f;
    const Url url = f.project("Trip.kelmo", clipAndPhotos(f));
    f.open(url);
    // Passing no URL means all shots. The alert has no answer queued, so it is cancelled and the
    // three shots remain.
    f.studio->removeAllShots(std::nullopt);  // cancelled
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    const Alert& alert = f.dialogs.alerts[0];
    EXPECT_EQ(alert.message, "Remove all shots from “Trip”?");
    EXPECT_EQ(alert.informative, "This clears the edits and timeline in this project. Original files and exports "
                                 "stay on disk. You can undo with Ctrl+Z.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Cancel", "Remove All"}));
    EXPECT_EQ(alert.destructiveButton, 1u);
    EXPECT_EQ(f.studio->album().items.size(), 3u);

    const ProjectFileRef file = f.studio->project();
    f.dialogs.answerAlert("Remove All");
    f.studio->removeAllShots(std::nullopt);
    EXPECT_TRUE(f.studio->album().items.empty());
    EXPECT_FALSE(f.studio->album().selected);
    EXPECT_FALSE(f.studio->album().timeline);
    // A saved project keeps its file when it is cleared, so the removal is an unsaved change to
    // that project and not the start of a new one.
    EXPECT_EQ(f.studio->project(), file);
    EXPECT_TRUE(f.studio->hasUnsavedChanges());
    f.studio->stepHistory(false);
    EXPECT_EQ(f.studio->album().items.size(), 3u);
}

TEST(StudioClearSet, ClearingAnUntitledSetAsksToSaveItFirst) {
    ProjectStudio f;
    f.install(f.setOf({"A.jpg"}));
    const ProjectFileRef before = f.studio->project();
    f.dialogs.answerAlert("Don’t Save");
    // The URL is read from the album as it stands, and this removal would leave nothing, so it
    // follows the path for clearing the whole set.
    f.studio->removeAllShots(f.studio->album().items[0].url);  // the only shot: asked like Clear Set
    ASSERT_EQ(f.dialogs.alerts.size(), 1u);
    EXPECT_EQ(f.dialogs.alerts[0].message, "Save changes to “Untitled project”?");
    EXPECT_TRUE(f.studio->album().items.empty());
    // After an untitled set is cleared, the next one must not share the old file state, or it
    // could be taken for the set just given up.
    EXPECT_NE(f.studio->project(), before);  // a fresh file state
}

TEST(StudioClearSet, WaitsForShotsThatStillPrepare) {
    ProjectStudio f;
    Session s = f.setOf({"A.rw2"});
    // The flag marks the shot as still being prepared. Clearing is then put off with a message,
    // and the shot stays in the album.
    test::editShot(s, 0, [&](Frame& f) { f.needsBalance = true; });
    f.studio->replaceSession(s);
    f.studio->removeAllShots(std::nullopt);
    EXPECT_EQ(f.studio->message(), "Wait for the RAW photos to load");
    EXPECT_EQ(f.studio->album().items.size(), 1u);
}

TEST(StudioReveal, ShowsAReadableOriginalAndExplainsAMissingOne) {
    ProjectStudio f;
    const Url photo = f.file("shoot/A.jpg", "picture");
    f.studio->revealOriginal(photo);
    EXPECT_EQ(f.revealed, std::vector<Url>{photo});
    for (const Url& url : {Url::fromFilePath((f.root / "gone.jpg").string()), *Url::parse("file://server/a.jpg")}) {
        // Both URLs should give the same sentence, so the issue is cleared each time; otherwise
        // the second could pass on what the first left behind.
        f.studio->setIssue(std::nullopt);
        f.studio->revealOriginal(url);
        EXPECT_EQ(f.studio->issue(),
                  "The original is unavailable. Reconnect its drive or reopen the project to locate the file.");
    }
    // Still the one photo from the start, so neither failing URL reached the file manager
    // callback.
    EXPECT_EQ(f.revealed.size(), 1u);
}

}  // namespace
}  // namespace kelmo
