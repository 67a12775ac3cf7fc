// The studio's file access: grants kept for imports and LUT files in the
// environment's store, access regained when a restored set is continued, the LUT
// folders of the LUT browser, and the relink before an opened document is installed,
// run in the background with its questions on the main thread.
#include "studio/Studio.h"

#include "platform/dispatch/ManualMainExecutor.h"
#include "projects/FileAccess.h"
#include "projects/RelinkOriginals.h"
#include "projects/RelinkTexts.h"
#include "projects/RelinkFixtures.h"
#include "studio/ScriptedDialogs.h"
#include "studio/StudioFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// The script's dialogs, noting for each question whether it came on the main thread.
class NotingDialogs final : public ProjectDialogs {
public:
    // Keeps references, so the script and the main executor must outlive this object.
    NotingDialogs(test::ScriptedDialogs& script, MainExecutor& main) : script_(script), main_(main) {}
    // One entry per open panel or alert, in the order they were asked. Save and folder panels are
    // passed on without a note.
    std::vector<bool> onMainThread;

    std::vector<Url> choose(const OpenPanel& panel) override {
        // Noted before the script is asked, because the script throws Cancelled when it has no
        // answer and the question would otherwise leave no trace.
        onMainThread.push_back(main_.isMainThread());
        return script_.choose(panel);
    }
    Url chooseSaveLocation(const SavePanel& panel) override { return script_.chooseSaveLocation(panel); }
    FolderChoice chooseProjectFolder(const FolderPanel& panel) override { return script_.chooseProjectFolder(panel); }
    std::size_t ask(const Alert& alert) override {
        onMainThread.push_back(main_.isMainThread());
        return script_.ask(alert);
    }

private:
    test::ScriptedDialogs& script_;
    MainExecutor& main_;
};

// A studio over a scratch folder whose file access can be refused path by path. The order of the
// members matters: dialogs binds to script, which must be declared before it.
struct AccessFixture : test::ScratchStudio {
    FileAccess store{root / "grants"};
    MemoryUserDefaults defaults;
    // Paths reported as unreadable although the files exist. The set is looked up at each check,
    // so a test can fill it after the studio has been built.
    std::set<std::string> denied;
    test::ScriptedDialogs script;
    NotingDialogs dialogs{script, main};

    explicit AccessFixture(bool withStore = true) {
        StudioEnvironment environment{&main, true, &defaults, 8'000'000'000ull};
        environment.activeProcessors = 4;
        environment.loader = test::greySource;
        environment.rawPreview = [](const Url&, int) -> std::optional<pixel::Bitmap> { return std::nullopt; };
        // Without a store the member still exists but the studio gets a null pointer, so a test
        // can look at the store's directory to see that nothing was written.
        environment.fileAccess = withStore ? &store : nullptr;
        environment.readable = [this](const std::string& path) { return !denied.contains(path) && isReadableFile(path); };
        environment.dialogs = &dialogs;
        studio = std::make_unique<Studio>(environment);
    }
    // The studio goes first: its environment refers to the members above.
    ~AccessFixture() { studio.reset(); }
    // Looks up the grant under a name made from the standardized path. A grant is what the store
    // keeps; started below tells whether access through it has been taken up.
    bool granted(const Url& url) const {
        return store.grant(FileAccess::fileAccessName(standardizedFileURL(url).path())).has_value();
    }
    bool started(const Url& url) const {
        return store.startedFileAccess().contains(FileAccess::fileAccessName(standardizedFileURL(url).path()));
    }
};

TEST(StudioAccess, ImportedFilesAndFoldersAndLUTFilesKeepReadOnlyGrants) {
    AccessFixture f;
    const Url photo = f.file("shoot/a.jpg");
    f.file("many/b.jpg");
    const Url folder = Url::fromFilePath((f.root / "many").string(), true);
    // The photo is imported by itself and the other picture through its folder, so the grant
    // expected for the second import is the folder's.
    f.studio->newProjectFromFiles({photo}, false);
    f.studio->newProjectFromFiles({folder}, false);
    ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->busy(); }, seconds(20)));
    // A cube of size 2 needs 2 × 2 × 2 = 8 rows, with red changing fastest.
    const Url cube = f.file("luts/Film.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    f.studio->lutFilesChosen({cube}, false);
    ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->importingLooks(); }, seconds(20)));
    for (const Url& url : {photo, folder, cube}) {
        // Asserted first, because the next line dereferences the optional grant.
        ASSERT_TRUE(f.granted(url)) << url.string();
        EXPECT_FALSE(f.store.grant(FileAccess::fileAccessName(standardizedFileURL(url).path()))->writable);
    }
}

TEST(StudioAccess, AStudioWithoutAStoreKeepsNoGrantButStillAsks) {
    AccessFixture f(false);
    const Url photo = f.file("shoot/a.jpg");
    f.studio->newProjectFromFiles({photo}, false);
    EXPECT_FALSE(fs::exists(f.store.directory()));
    Session document;
    document.items = {Frame{photo}};
    // Makes the existing photo unreadable, which is what leads askOriginalsAccess to open a panel.
    f.denied = {photo.path()};
    f.script.answerOpen({Url::fromFilePath((f.root / "shoot").string(), true)});
    f.studio->askOriginalsAccess(document);
    EXPECT_EQ(f.script.opened.size(), 1u);
    // The folder was chosen in the panel, yet with no store to keep it in no directory appears.
    EXPECT_FALSE(fs::exists(f.store.directory()));
}

TEST(StudioAccess, ContinuingARestoredSetRegainsAccessAndAsksForTheFirstUnreadableOriginal) {
    AccessFixture f;
    const Url projectFolder = Url::fromFilePath((f.root / "Trip").string(), true);
    const Url project = f.file("Trip/Trip.kelmo", "{}");
    const Url a = f.file("shoot/a.jpg"), b = f.file("shoot/b.jpg");
    // The grant is for the folder, not for the project file in it; resuming has to find it from
    // the file's URL.
    f.store.rememberFileAccess({projectFolder}, true);
    Session document;
    document.items = {Frame{a}, Frame{b}};
    f.studio->replaceSession(document);
    auto file = ProjectFile::make();
    file->url = project;
    file->needsResume = true;
    f.studio->setProject(file);
    // Only b is refused, so the question must pass over a and name b. It stays refused to the end:
    // the silence further down cannot come from b having become readable.
    f.denied = {b.path()};
    f.script.answerOpen({Url::fromFilePath((f.root / "shoot").string(), true)});

    f.studio->resumeProject();
    EXPECT_TRUE(f.started(projectFolder));  // the project's folder, through its grant
    // The size is asserted before the first panel is read by index.
    ASSERT_EQ(f.script.opened.size(), 1u);
    EXPECT_EQ(f.script.opened[0].title, "Allow Access to Originals");
    EXPECT_NE(f.script.opened[0].message->find("Kelmo can\u2019t read b.jpg."), std::string::npos);
    EXPECT_TRUE(f.granted(Url::fromFilePath((f.root / "shoot").string(), true)));
    EXPECT_FALSE(f.studio->project()->needsResume);
    EXPECT_FALSE(f.studio->homeRequested());

    // Continuing again, or installing an opened document, asks nothing.
    f.studio->resumeProject();
    // The script has no answer left, but a panel would still be recorded before being cancelled,
    // so the count below would show it.
    f.studio->didOpenProject(document, {}, std::nullopt);
    EXPECT_EQ(f.script.opened.size(), 1u);
}

TEST(StudioAccess, TheLUTBrowsersFoldersAreRememberedInTheDefaults) {
    AccessFixture f;
    const Url downloads = Url::fromFilePath((f.root / "Downloads").string(), true);
    fs::create_directories(f.root / "Downloads");
    // The second argument allows asking. With false and nothing remembered there is no folder to
    // return and no panel is shown.
    EXPECT_FALSE(f.studio->grantLUTFolderAccess(true, false));
    f.script.answerOpen({downloads});
    EXPECT_EQ(f.studio->grantLUTFolderAccess(true, true), downloads);
    EXPECT_EQ(f.defaults.string(FileAccess::kDownloadsKey), downloads.path());
    // The first argument picks which folder is meant: true fills the Downloads key and leaves the
    // other one unset.
    EXPECT_FALSE(f.defaults.string(FileAccess::kResolveKey));
    // Asking is not allowed here, so the folder must come from the path stored by the call before.
    const auto again = f.studio->grantLUTFolderAccess(true, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path(), downloads.path());
    EXPECT_EQ(f.script.opened.size(), 1u);
}

TEST(StudioAccess, RelinkingAnOpenedDocumentRunsInTheBackgroundAndAsksOnTheMainThread) {
    AccessFixture f;
    test::RelinkRoot files;
    Session document;
    document.items = {Frame{files.jpeg("Shoot/a.jpg")}};
    fs::create_directories(files.pathOf("Disk"));
    // The folder moves after the document has taken its URL, so the document points to a place
    // that no longer exists while the picture itself is intact. Disk is created first because a
    // rename does not make missing parent folders.
    fs::rename(files.pathOf("Shoot"), files.pathOf("Disk/Shoot"));
    f.script.answerOpen({files.folder("Disk/Shoot")});
    // The script matches this title against the alert's buttons. If no button had it, the alert
    // would be answered by its cancel button.
    f.script.answerAlert("Relink Originals");
    std::optional<TaskOutcome<Session>> outcome;
    f.studio->relinkOriginals(document, [&](TaskOutcome<Session> done) { outcome = std::move(done); });
    // Running the main executor here does two things: it answers the worker's questions and it
    // delivers the outcome.
    ASSERT_TRUE(f.main.runUntil([&] { return outcome.has_value(); }, seconds(20)));
    ASSERT_TRUE(outcome->value);
    EXPECT_EQ(outcome->value->items[0].url.path(), files.pathOf("Disk/Shoot/a.jpg").string());
    // Two questions were asked, first the folder panel and then the alert that confirms the match.
    EXPECT_EQ(f.dialogs.onMainThread, (std::vector<bool>{true, true}));
    ASSERT_EQ(f.script.opened.size(), 1u);
    const Url saved = document.items[0].url;
    // The panel is described by the folder and file as saved in the document, not by where the
    // files are now.
    EXPECT_EQ(f.script.opened[0], originalsFolderPanel({standardizedFileURL(saved).deletingLastPathComponent(), {saved}}));
    ASSERT_EQ(f.script.alerts.size(), 1u);
    EXPECT_EQ(f.script.alerts[0].message, "Relink 1 file?");
    EXPECT_EQ(f.script.alerts[0].buttons, (std::vector<std::string>{"Relink Originals", "Cancel"}));
    EXPECT_EQ(f.script.alerts[0].cancelButton, 1u);
    EXPECT_EQ(f.script.alerts[0].detailsLabel, "Folders and matching files");
    ASSERT_TRUE(f.script.alerts[0].details);
    EXPECT_NE(f.script.alerts[0].details->find("Selected folder\n" + files.pathOf("Disk/Shoot").string()), std::string::npos);
    EXPECT_TRUE(f.granted(files.folder("Disk/Shoot")));

    // A cancelled question fails the step with Cancelled and remembers nothing more.
    outcome.reset();
    // Clears the grant left by the first half; otherwise the last check could not tell whether the
    // cancelled relink had stored one.
    fs::remove_all(f.store.directory());
    Session missing;
    missing.items = {Frame{files.url("Gone/b.jpg")}};
    // No answer is queued, so the script throws Cancelled from the panel. The exception has to
    // travel back through the worker and arrive as the outcome's error.
    f.studio->relinkOriginals(missing, [&](TaskOutcome<Session> done) { outcome = std::move(done); });
    ASSERT_TRUE(f.main.runUntil([&] { return outcome.has_value(); }, seconds(20)));
    EXPECT_FALSE(outcome->value);
    EXPECT_THROW(std::rethrow_exception(outcome->error), Cancelled);
    EXPECT_FALSE(fs::exists(f.store.directory()));
}

TEST(StudioAccess, DroppingTheStudioEndsARelinkThatWaitsForAnAnswer) {
    // Held by pointer so that the studio can be dropped in the middle of the test while its main
    // executor and script stay alive to be examined.
    auto f = std::make_unique<AccessFixture>();
    test::RelinkRoot files;
    Session missing;
    missing.items = {Frame{files.url("Gone/b.jpg")}};
    bool called = false;
    f->studio->relinkOriginals(missing, [&](TaskOutcome<Session>) { called = true; });
    // Nobody runs the main thread: the worker waits for the folder question until the
    // studio, going away, cancels it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This has to return although the main thread is not being run, so the worker's wait must end
    // by cancellation and not by an answer.
    f->studio.reset();
    // Runs whatever was posted before the studio went. A question or an outcome still able to get
    // through would show up in the two checks below.
    f->main.runPending();
    EXPECT_FALSE(called);
    EXPECT_TRUE(f->script.opened.empty());
}

}  // namespace
}  // namespace kelmo
