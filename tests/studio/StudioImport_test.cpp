/*
 * Checks how a studio takes in dropped files and folders: which become items and in what order,
 * what is skipped or refused, the message posted, and what undo brings back. Apart from the
 * name-order test, each test builds an ImportFixture, usually hands URLs to newProjectFromFiles
 * and then compares the album, the messages and the undo stack. The second argument of that call
 * says whether the files start a new project or join the open set. Folder reads, camera detection
 * and LUT loads finish later, so a test waits with idle() before it looks at their results, while
 * a few plain files are merged before the call returns.
 */
#include <gtest/gtest.h>

#include "records/FileKinds.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/cameras/CameraTransform.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "studio/Studio.h"
#include "studio/StudioFixtures.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// The decode is faked (a flat grey picture for every item), so the files the tests
// make only need the right names; their bytes are never read by the studio itself.
// RAW files never finish decoding here, so their first balance stays pending and the
// tests can see it.
Source fakeSource(const Frame& item, double longEdge, double position) {
    if (isRawFile(item.url.path())) throw Problem("This RAW file is still being read.");
    return test::greySource(item, longEdge, position);
}

// Names a clip's profile from its file name ("V…" is V-Log, "S…" S-Log3); counts the
// clips it is asked about and can hold them until released.
struct FakeDetector {
    // Atomic because detection runs in the background while the test thread sets hold and reads
    // calls.
    std::atomic<int> calls{0};
    std::atomic<bool> hold{false};
    std::optional<CameraProfile> operator()(const Url& clip, const CancellationToken& cancel) {
        // Counted before the wait, so a held clip is already included. Cancelling ends the wait as
        // well as clearing hold does, so a test may leave hold set and still reach idle().
        calls++;
        while (hold && !cancel.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto name = clip.lastPathComponent();
        if (name.starts_with("V")) return CameraProfile::vLog;
        if (name.starts_with("S")) return CameraProfile::sLog3;
        return std::nullopt;
    }
};

// Plays nothing; shows the position the test sets.
struct FakePlayer : Playback {
    Display shown;
    // An alias into shown, so a test that sets position changes what display() reports. A copied
    // player would have its position bound to the shown of the original, which is one reason to
    // share the player by pointer.
    double& position = shown.position;
    bool running = false, silent = true;
    // Drops the completion it is given, so playback here never ends by itself: running stays true
    // until stop() is called.
    void start(const Frame&, const Source&, GradeProvider, Completion, double) override { running = true; }
    void stop() override { running = false; }
    const Display& display() const override { return shown; }
    bool muted() const override { return silent; }
    void setMuted(bool on) override { silent = on; }
};

// A studio with faked decoding, camera detection and playback, on top of the scratch folder and
// main executor of its base.
struct ImportFixture : test::ScratchStudio {
    // Shared with the closure given to the studio. Members of this struct are destroyed before the
    // studio in the base, so the closure's own reference keeps the detector alive until the studio
    // has let go of it.
    std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();

    ImportFixture() {
        StudioEnvironment environment{&main, false, nullptr, 8'000'000'000ull};
        environment.activeProcessors = 4;
        environment.loader = fakeSource;
        environment.player = player;
        // RAW files get a preview even though their decode throws. The height multiplies before it
        // divides: a size of 100 gives 200 / 3 = 66 rows, where 2 / 3 taken first would give 0.
        environment.rawPreview = [](const Url&, int size) -> std::optional<pixel::Bitmap> {
            return pixel::Bitmap(size, size * 2 / 3, pixel::PixelFormat::RGBA8);
        };
        studio = std::make_unique<Studio>(environment);
        studio->setCameraDetector([d = detector](const Url& u, const CancellationToken& c) { return (*d)(u, c); });
    }
    // Does nothing to a folder that already exists, so a test can fill one through file() first
    // and then call this for its URL.
    Url folder(const std::string& relative) {
        fs::create_directories(root / relative);
        return Url::fromFilePath((root / relative).string(), true);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& item : studio->album().items) out.push_back(item.url.lastPathComponent());
        return out;
    }
    // Drives the main executor until neither an operation nor a LUT load is left, for at most 20
    // seconds. Both are checked because dropped cubes load separately from the files. Wrap it in
    // ASSERT_TRUE, or a timeout goes unnoticed and the later checks read a half-finished import.
    bool idle() { return main.runUntil([&] { return !studio->busy() && !studio->importingLooks(); }, seconds(20)); }
};

// Runs of digits compare as numbers, so 2 comes before 10 even in mid-name (x1y2, x1y10). Case is
// ignored: by bytes, "img_2.jpg" would follow "IMG_3.jpg". Equal numbers put the one with fewer
// zeros first, and a name comes before a longer one that begins with it.
TEST(StudioImport, FileNamesSortAsAFileBrowserDoes) {
    struct Case {
        const char* a;
        const char* b;
    } ordered[] = {
        {"IMG_2.JPG", "IMG_10.JPG"}, {"img_2.jpg", "IMG_3.jpg"}, {"a9", "a10b"},  {"shot 7", "shot 007"},
        {"x1y2", "x1y10"},           {"Alpha", "beta"},          {"IMG", "IMG_1"}, {"2", "10"},
    };
    for (const auto& c : ordered) {
        // Both directions are checked, and equal names below, because a sort needs a strict order:
        // a pair that were less both ways would make std::sort undefined.
        EXPECT_TRUE(Studio::fileNameLess(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(Studio::fileNameLess(c.b, c.a)) << c.b << " < " << c.a;
    }
    EXPECT_FALSE(Studio::fileNameLess("same", "same"));
}

TEST(StudioImport, AFolderAddsItsFilesInNameOrderAsOneUndoStep) {
    ImportFixture f;
    f.openSet(1);
    const Session before = f.studio->album();
    f.file("shoot/IMG_10.JPG");
    f.file("shoot/IMG_2.JPG");
    f.file("shoot/P1000.RW2");
    f.file("shoot/notes.txt");
    f.file("shoot/.hidden.jpg");  // hidden: neither added nor counted
    f.file("shoot/.DS_Store");
    f.file("shoot/Look.cube");    // a .cube inside a folder is unsupported
    f.folder("shoot/extras.jpg"); // a subfolder is unsupported, whatever its name
    // A supported name one level further down: it would turn up among the items if the read went
    // into subfolders.
    f.file("shoot/extras.jpg/deep.jpg");
    f.studio->newProjectFromFiles({f.folder("shoot")}, false);
    EXPECT_EQ(f.studio->busy(), "Reading files…");  // folders are read in the background
    ASSERT_TRUE(f.idle());

    // The item already open stays first and the new ones follow in name order, not merged into one
    // sorted list.
    EXPECT_EQ(f.names(), (std::vector<std::string>{"IMG_0.jpg", "IMG_2.JPG", "IMG_10.JPG", "P1000.RW2"}));
    const auto& items = f.studio->album().items;
    // The selection moves to the first file added.
    EXPECT_EQ(f.studio->album().selected, items[1].url);
    EXPECT_FALSE(items[1].needsBalance);
    EXPECT_TRUE(items[3].needsBalance);  // rw2 only
    EXPECT_EQ(items[1].grade, Grade{});
    EXPECT_EQ(items[1].url, Url::fromFilePath((f.root / "shoot/IMG_2.JPG").string()));
    // The three are notes.txt, Look.cube and the subfolder extras.jpg, which counts once whatever
    // it holds.
    EXPECT_EQ(f.studio->message(), "Skipped 3 unsupported files");
    ASSERT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_EQ(f.studio->undoStack().back().first, before);
    EXPECT_TRUE(f.studio->libraryOrigins().empty());  // the .cube in the folder was not imported

    f.studio->stepHistory(false);
    EXPECT_EQ(f.studio->album(), before);
}

TEST(StudioImport, ExpansionKeepsOneItemPerFileAndIgnoresWhatIsNoFile) {
    ImportFixture f;
    const Url a = f.file("a.jpg"), b = f.file("b.MOV"), cube = f.file("Warm.CUBE");
    // The same file spelled with "./" in its path, so comparing the raw URL strings would miss the
    // duplicate.
    const Url dotted = *Url::parse(a.deletingLastPathComponent().string() + "./a.jpg");
    const Url web = *Url::parse("https://example.com/c.jpg");
    // Made and then removed, which leaves a folder URL that can no longer be listed.
    const Url missing = f.folder("gone");
    fs::remove(f.root / "gone");
    std::vector<Frame> existing{Frame{b}};
    auto batch = Studio::expandImportURLs({a, web, dotted, b, cube, missing, a}, existing);
    ASSERT_EQ(batch.items.size(), 1u);  // "./a.jpg" and a second a.jpg are the same file; b is in the set
    EXPECT_EQ(batch.items[0].url, a);
    EXPECT_EQ(batch.cubes, std::vector<Url>{cube});  // exactly as dropped
    EXPECT_EQ(batch.skipped, 0);  // the web URL and the folder that cannot be listed count for nothing

    // With a token cancelled before the call, the batch comes back empty, cubes included, rather
    // than partly filled.
    CancellationToken cancelled;
    cancelled.cancel();
    auto none = Studio::expandImportURLs({a, cube}, {}, cancelled);
    EXPECT_TRUE(none.items.empty());
    EXPECT_TRUE(none.cubes.empty());
}

TEST(StudioImport, NothingNewPostsWhyWithoutAnUndoStep) {
    ImportFixture f;
    const Url photo = f.file("p.jpg"), text = f.file("notes.txt");
    f.studio->newProjectFromFiles({photo}, false);
    ASSERT_TRUE(f.idle());
    ASSERT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_FALSE(f.studio->message());  // added, nothing skipped: nothing to say

    f.studio->newProjectFromFiles({photo}, false);
    EXPECT_EQ(f.studio->message(), "Already in this set");
    // One file is a duplicate and the other unsupported, so neither "Already in this set" nor a
    // count of skipped files would tell the whole story, and the general message is posted.
    f.studio->newProjectFromFiles({photo, text}, false);
    EXPECT_EQ(f.studio->message(), "No new supported photos or clips");
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_EQ(f.studio->album().items.size(), 1u);
}

TEST(StudioImport, DroppingAFileThatFailedToLoadSelectsItAgain) {
    ImportFixture f;
    f.openSet(3);
    const Url failed = f.studio->album().items[2].url;
    f.studio->setFailures({{failed, "This photo could not be opened."}});
    // Cleared so that the check below sees only what the drop itself posts.
    f.studio->showMessage(std::nullopt);
    f.studio->newProjectFromFiles({failed}, false);
    EXPECT_EQ(f.studio->album().selected, failed);
    EXPECT_FALSE(f.studio->message());
    EXPECT_TRUE(f.studio->undoStack().empty());
    EXPECT_FALSE(f.studio->failures().contains(failed));  // its read is tried again
}

TEST(StudioImport, AddingFilesStopsAPlayingClipKeepingItsPosition) {
    ImportFixture f;
    Session session;
    session.items.push_back(Frame{Url::fromFilePath("/set/clip.mov")});
    f.studio->replaceSession(session);
    f.studio->reconcilePreviews();
    // The clip has to be decoded before it is played, so the test waits for its source.
    ASSERT_TRUE(f.main.runUntil([&] { return f.studio->source() && !f.studio->loading(); }, seconds(20)));
    f.studio->togglePlayback();
    ASSERT_TRUE(f.studio->view().playing());
    f.player->position = 0.4;

    f.studio->newProjectFromFiles({f.file("p.jpg")}, false);  // few files: merged at once
    EXPECT_FALSE(f.studio->view().playing());
    EXPECT_FALSE(f.player->running);
    ASSERT_EQ(f.studio->album().items.size(), 2u);
    // The position set on the player is written into the item as playback stops, and the import
    // keeps it.
    EXPECT_EQ(f.studio->album().items[0].position, 0.4);
    f.studio->stepHistory(false);  // the import is undone, the playhead stays (it is no edit)
    EXPECT_EQ(f.studio->album().items.size(), 1u);
    EXPECT_EQ(f.studio->album().items[0].position, 0.4);
}

TEST(StudioImport, TheProjectLimitIsTwentyThousandItems) {
    ImportFixture f;
    f.openSet(19'999);
    const Url one = f.file("one.jpg"), two = f.file("two.jpg");
    // 19,999 + 2 = 20,001 is one too many, and the whole import is refused: not even the one file
    // that would fit is added.
    f.studio->newProjectFromFiles({one, two}, false);
    EXPECT_EQ(f.studio->issue(), "A project can save up to 20,000 files. Split this import across projects.");
    EXPECT_EQ(f.studio->album().items.size(), 19'999u);
    EXPECT_TRUE(f.studio->undoStack().empty());

    f.studio->setIssue(std::nullopt);
    // 19,999 + 1 = 20,000 is exactly the limit, which is allowed.
    f.studio->newProjectFromFiles({one}, false);
    EXPECT_FALSE(f.studio->issue());
    EXPECT_EQ(f.studio->album().items.size(), 20'000u);
    EXPECT_EQ(f.studio->album().items.back().url, one);

    // A new project does not count the open set, but 20,001 new files are too many.
    Studio::ImportBatch batch;
    for (int i = 0; i < 20'001; ++i) batch.items.push_back(Frame{Url::fromFilePath("/new/" + std::to_string(i) + ".jpg")});
    // Given straight to importFiles, so 20,001 files need not be created on disk. The refusal must
    // come before the open set is replaced, which still holds its 20,000 items.
    f.studio->importFiles(batch, {f.folder("new")}, true);
    EXPECT_EQ(f.studio->issue(), "A project can save up to 20,000 files. Split this import across projects.");
    EXPECT_EQ(f.studio->album().items.size(), 20'000u);
}

TEST(StudioImport, CancellingTheFolderReadLeavesTheDocumentAlone) {
    ImportFixture f;
    f.openSet(2);
    const Session before = f.studio->album();
    for (int i = 0; i < 20; ++i) f.file("many/IMG_" + std::to_string(i) + ".jpg");
    f.studio->newProjectFromFiles({f.folder("many")}, false);
    ASSERT_TRUE(f.studio->hasOperation());
    // The main executor runs only when the test drives it, so the cancel comes before any result
    // can be merged, however fast the folder was read.
    f.studio->cancelOperation();
    EXPECT_TRUE(f.studio->cancelling());
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.studio->album(), before);
    EXPECT_TRUE(f.studio->undoStack().empty());
    EXPECT_FALSE(f.studio->message());
    EXPECT_FALSE(f.studio->cancelling());
    EXPECT_FALSE(f.studio->hasOperation());
}

// A single clip imported alone is named by its conversion; otherwise the converted clips are
// counted. Skipped files take precedence: V001.mov with notes.txt reports the skip, though the
// clip is converted all the same.
TEST(StudioImport, LogClipsAreConvertedOnTheWayIn) {
    struct Case {
        std::vector<std::string> files;
        std::string message;
    } cases[] = {
        {{"V001.mov"}, "V-Log → Rec.709"},
        {{"a.jpg", "V001.mov"}, "1 clip converted to Rec.709"},
        {{"V001.mov", "S002.MP4", "plain.m4v"}, "2 clips converted to Rec.709"},
        {{"V001.mov", "notes.txt"}, "Skipped 1 unsupported files"},
    };
    const std::string vLogLabel = CameraTransform{CameraProfile::vLog, std::nullopt}.shortName();
    for (auto& c : cases) {
        // The text in the table only marks this case; the expected message is the label
        // CameraTransform gives.
        if (c.message == "V-Log → Rec.709") c.message = vLogLabel;
        ImportFixture f;
        f.openSet(1);
        std::vector<Url> urls;
        for (const auto& name : c.files) urls.push_back(f.file(name));
        f.studio->newProjectFromFiles(urls, false);
        ASSERT_TRUE(f.idle());
        SCOPED_TRACE(c.files.front());
        EXPECT_EQ(f.studio->message(), c.message);
        // The conversion belongs to the import's own step, so one undo takes back both.
        EXPECT_EQ(f.studio->undoStack().size(), 1u);
        for (const auto& item : f.studio->album().items) {
            const auto name = item.url.lastPathComponent();
            if (name.starts_with("V")) {
                EXPECT_EQ(item.detectedCamera, CameraProfile::vLog);
                EXPECT_EQ(item.grade.camera, "Panasonic V-Log → SDR");
            } else if (name.starts_with("S")) {
                EXPECT_EQ(item.grade.camera, "Kelmo camera / sLog3 / rec709");
            } else {
                EXPECT_FALSE(item.grade.camera) << name;
            }
        }
    }
}

TEST(StudioImport, WithoutAutomaticConversionClipsAreNotRead) {
    ImportFixture f;
    f.studio->setAutoCamera(false);
    f.studio->newProjectFromFiles({f.file("V001.mov")}, false);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.detector->calls, 0);
    ASSERT_EQ(f.studio->album().items.size(), 1u);
    EXPECT_FALSE(f.studio->album().items[0].grade.camera);
}

TEST(StudioImport, CancellingTheCameraReadAddsNothing) {
    ImportFixture f;
    f.openSet(1);
    const Session before = f.studio->album();
    // Set before the import, so detection is still under way when the second import and the cancel
    // arrive.
    f.detector->hold = true;
    f.studio->newProjectFromFiles({f.file("V001.mov"), f.file("b.jpg")}, false);
    EXPECT_EQ(f.studio->busy(), "Reading camera profiles…");
    f.studio->newProjectFromFiles({f.file("c.jpg")}, false);  // refused while it runs
    f.studio->cancelOperation();
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.studio->album(), before);
    EXPECT_TRUE(f.studio->undoStack().empty());
    EXPECT_FALSE(f.studio->issue());
    EXPECT_FALSE(f.studio->message());
}

TEST(StudioImport, ANewProjectStartsFromTheFiles) {
    ImportFixture f;
    f.openSet(2);
    f.studio->setHomeRequested(true);  // started from the welcome screen
    f.studio->newProjectFromFiles({f.file("notes.txt")}, true);
    EXPECT_EQ(f.studio->message(), "Choose photos or videos for your new project");
    EXPECT_EQ(f.studio->album().items.size(), 2u);

    const auto oldProject = f.studio->project();
    // Duplicates are judged against the project being filled, so a file of the old set is no
    // duplicate here.
    const Url existing = f.studio->album().items[0].url;  // in the old set, new to the new project
    const Url photo = f.file("z.jpg");
    f.studio->newProjectFromFiles({photo, existing}, true);
    ASSERT_TRUE(f.idle());
    ASSERT_EQ(f.studio->album().items.size(), 2u);
    // Loose files keep the order they were given in: by name, IMG_0.jpg would come before z.jpg.
    EXPECT_EQ(f.studio->album().items[0].url, photo);
    EXPECT_EQ(f.studio->album().selected, photo);
    EXPECT_NE(f.studio->project(), oldProject);
    EXPECT_FALSE(f.studio->project()->url);
    EXPECT_EQ(f.studio->undoStack().size(), 1u);
    EXPECT_FALSE(f.studio->homeRequested());  // the window shows the new set
}

TEST(StudioImport, DroppedCubesBecomeLooks) {
    ImportFixture f;
    f.openSet(1);
    // A 2 × 2 × 2 cube has eight rows, red changing fastest. Each row equals its own grid point,
    // so this LUT leaves colours unchanged.
    const std::string cube = "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    const Url warm = f.file("Warm.cube", cube), cool = f.file("Cool.cube", cube);
    f.studio->newProjectFromFiles({warm, cool}, false);
    EXPECT_TRUE(f.studio->importingLooks());
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.studio->album().items.size(), 1u);
    // Linking LUTs changes the album but adds no undo step.
    EXPECT_TRUE(f.studio->undoStack().empty());
    EXPECT_EQ(f.studio->album().luts.size(), 2u);
    EXPECT_EQ(f.studio->message(), "Imported 2 looks");

    const Url photo = f.file("p.jpg"), grey = f.file("Grey.cube", cube);
    // Cubes and photos in one drop are told apart: the photo joins the set, while the cube enters
    // the library under its file name without the extension.
    f.studio->newProjectFromFiles({grey, photo}, false);
    ASSERT_TRUE(f.idle());
    EXPECT_EQ(f.studio->album().items.size(), 2u);
    EXPECT_TRUE(f.studio->library().contains("Grey"));
    EXPECT_EQ(f.studio->album().luts.at("Grey"), grey);
}

}  // namespace
}  // namespace kelmo
