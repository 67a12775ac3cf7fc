// The LUT browser's model with a real studio on a hand-driven main executor: listing,
// search, the library's state, saving and starring, previews and the apply.
#include "luts/views/LocalLUTBrowser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "luts/views/LUTWaiting.h"
#include "projects/FileAccess.h"
#include "studio/ScriptedDialogs.h"
#include "studio/GatedExecutor.h"
#include "studio/StudioFixtures.h"
#include "support/HeldReport.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// A two-point 3D cube: the identity, or one that swaps red and blue.
std::string cubeText(bool swapped, int seed = 0) {
    // The seed only reaches the title, so two cubes with the same colours can still differ in
    // their bytes.
    std::string text = "TITLE \"" + std::to_string(seed) + "\"\nLUT_3D_SIZE 2\n";
    // Red runs fastest, then green, then blue, the order of rows in a .cube file. The second row
    // stands for r=1, g=0, b=0: the identity writes "1 0 0" there, the swapped cube "0 0 1".
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r)
                text += std::to_string(swapped ? b : r) + " " + std::to_string(g) + " " +
                        std::to_string(swapped ? r : b) + "\n";
    return text;
}

// Folders and panels as a test sets them up.
struct ScriptedAccess : LUTBrowserAccess {
    // The folders already granted. Left empty, a folder counts as not granted, which is how a test
    // gets an empty "Resolve" listing.
    std::optional<Url> resolve, downloads;
    std::optional<Url> granted;  // what the folder panel chooses
    std::vector<Url> chosen;     // what the "Preview LUTs" panel chooses
    std::vector<Url> remembered;
    // With `ask` false this only reports the stored grant. With `ask` true and an answer in
    // `granted`, that answer is stored first, so later calls without asking return it too. Without
    // an answer the earlier grant stays.
    std::optional<Url> grantLUTFolderAccess(bool isDownloads, bool ask) override {
        // The conditional picks the member itself, not a copy, so the assignment lands in
        // `downloads` or `resolve`.
        if (ask && granted) (isDownloads ? downloads : resolve) = granted;
        return isDownloads ? downloads : resolve;
    }
    // Appends rather than replaces, so a test can compare the whole history of remembered files.
    void rememberFileAccess(const std::vector<Url>& urls) override {
        remembered.insert(remembered.end(), urls.begin(), urls.end());
    }
    std::vector<Url> choosePreviewFiles() override { return chosen; }
};

// A studio with an open set and a graded shot, plus what a browser needs around it. The browser is
// declared after the vault and the access and so is destroyed before them, while the studio in the
// base class is still there.
struct Browsing : test::ScratchStudio {
    MemoryUserDefaults defaults;
    test::ScriptedDialogs dialogs;
    std::shared_ptr<LUTVault> vault;
    std::shared_ptr<ScriptedAccess> access = std::make_shared<ScriptedAccess>();
    std::unique_ptr<LocalLUTBrowser> browser;
    int dismissed = 0;

    // `ownAccess`: the studio's grants and panels instead of the scripted access.
    explicit Browsing(bool ownAccess = false) {
        // The dialogs have to be in the environment before the studio is built from it.
        StudioEnvironment environment = test::greyEnvironment(main, &defaults);
        environment.dialogs = &dialogs;
        studio = std::make_unique<Studio>(environment);
        if (ownAccess) access.reset();
        fs::create_directories(root / "tmp");
        // The library lies in the scratch folder, so tests can write or read its catalog file
        // directly. Its work runs on a queue of its own, and results reach the browser only when a
        // test runs the main executor.
        vault = std::make_shared<LUTVault>((root / "library").string(), QueueExecutor::serial("test.vault"),
                                           (root / "tmp").string());
        openSet(2);
        // A browser made before the shot can be graded would have nothing to preview, so the
        // constructor waits here.
        EXPECT_TRUE(main.runUntil([&] { return studio->canGradeCurrentShot(); }));
    }
    Url cube(const std::string& relative, bool swapped = true) {
        // Counts on across all fixtures in the process, so no two files made here have the same
        // bytes. Saved LUTs are recognised by content, and two equal cubes would be taken for one.
        static int seed = 0;
        return file(relative, cubeText(swapped, ++seed));
    }
    void makeBrowser(bool asInput) {
        // The new browser is built before the old one is destroyed, so a second call in a test has
        // both alive for a moment. It takes the vault and access as they are now; a test that
        // swaps either must do so first.
        browser = std::make_unique<LocalLUTBrowser>(*studio, asInput, vault, access);
        browser->setDismiss([this] { ++dismissed; });
    }
    // Opens the browser and waits for its catalog, its first listing and its previews.
    void open(bool asInput = false) {
        makeBrowser(asInput);
        browser->open();
        // A failed assertion leaves only this helper, not the test that called it. Waiting for the
        // Resolve listing matters because its arrival may switch the source.
        ASSERT_TRUE(main.runUntil(
            [&] { return browser->catalog() && browser->previews() && browser->folderLists().contains(LUTSource::resolve); }));
    }
    std::vector<std::string> visibleNames() const {
        std::vector<std::string> names;
        for (const auto& o : browser->visibleOptions()) names.push_back(o.name);
        return names;
    }
    void showDetail() {
        // Asks for exactly what the browser would apply now. Selection and strength must be set
        // before this call, or the preview belongs to an older request.
        browser->renderDetail(browser->currentRequest());
        // Stops on an error as well as on a result, so a refused preview fails at the next line
        // with its message instead of running out the wait.
        ASSERT_TRUE(main.runUntil([&] { return browser->detail() || browser->detailError(); }));
        ASSERT_TRUE(browser->detail()) << browser->detailError().value_or("");
    }
    // True says only that the save has ended, not that it succeeded: a refused save also clears
    // `saving()`. Tests look at the notice, the catalog or the error afterwards.
    bool saved() { return main.runUntil([&] { return !browser->saving(); }); }
};

TEST(LocalLUTBrowser, ALookBrowserWithoutAResolveFolderSwitchesOnceToMyLooks) {
    Browsing f;
    f.open(false);
    EXPECT_EQ(f.browser->source(), LUTSource::myLooks);
    // The automatic switch is used up, so another empty listing cannot move the source again.
    EXPECT_FALSE(f.browser->autoSource());
    EXPECT_EQ(f.visibleNames(), (std::vector<std::string>{"Clean", "Winter", "Honey", "Chrome", "Mist", "Mono"}));

    // A camera-input browser stays on the empty "Resolve", and lists no built-in look.
    f.open(true);
    EXPECT_EQ(f.browser->source(), LUTSource::resolve);
    EXPECT_TRUE(f.browser->visibleOptions().empty());
    EXPECT_FALSE(f.browser->isLoading());
    f.browser->setSource(LUTSource::myLooks);
    EXPECT_TRUE(f.browser->visibleOptions().empty());

    // Once the user picked a source, a later empty listing changes nothing.
    f.makeBrowser(false);
    // Only the folder listing is started here, without `open()`. Its result cannot arrive until
    // the main executor runs, which leaves room to pick a source in between.
    f.browser->loadFolder(LUTSource::resolve);
    EXPECT_TRUE(f.browser->isLoading());
    f.browser->setSource(LUTSource::saved);
    // The empty listing is delivered here, after the choice of "Saved". In the first part of the
    // test the same event moved the source to the built-in looks.
    ASSERT_TRUE(f.main.runUntil([&] { return f.browser->folderLists().contains(LUTSource::resolve); }));
    EXPECT_EQ(f.browser->source(), LUTSource::saved);
    EXPECT_EQ(rawValue(f.browser->source()), "Saved");
}

TEST(LocalLUTBrowser, SearchFindsNamesAndFolderNames) {
    Browsing f;
    f.cube("Resolve/Film Emulation/Kodak 2383.cube");
    f.cube("Resolve/Creative/Teal.cube");
    f.cube("Resolve/Creative/Caf\xC3\xA9 Noir.cube");
    // Must be set before the browser opens, because the first listing asks for the grant.
    f.access->resolve = Url::fromFilePath((f.root / "Resolve").string(), true);
    f.open(false);
    EXPECT_EQ(f.browser->source(), LUTSource::resolve) << "a listing with files stays";
    // The files come from two subfolders but are sorted together by name: "Kodak 2383" from "Film
    // Emulation" stands between the two from "Creative".
    EXPECT_EQ(f.visibleNames(), (std::vector<std::string>{"Caf\xC3\xA9 Noir", "Kodak 2383", "Teal"}));

    // The fifth text spells its accent as a separate combining mark, while the file's name has the
    // single precomposed letter. Both must meet in the same folded form.
    const struct {
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"   \t", {"Caf\xC3\xA9 Noir", "Kodak 2383", "Teal"}},  // spaces only: everything
        {"film", {"Kodak 2383"}},                               // by its folder's name
        {" TEAL ", {"Teal"}},
        {"cafe", {"Caf\xC3\xA9 Noir"}},                         // accents do not count
        {"CAFE\xCC\x81", {"Caf\xC3\xA9 Noir"}},
        {"creative", {"Caf\xC3\xA9 Noir", "Teal"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) {
        // The main executor is not run in this loop: the filter works at once on the listing
        // already there, and each text replaces the one before.
        f.browser->setSearchText(c.text);
        EXPECT_EQ(f.visibleNames(), c.names) << c.text;
    }
    // Built-in looks have no folder: found by their names only.
    f.browser->setSource(LUTSource::myLooks);
    f.browser->setSearchText("mon");
    EXPECT_EQ(f.visibleNames(), std::vector<std::string>{"Mono"});
}

TEST(LocalLUTBrowser, ChoosingFilesShowsTheFirstOfThem) {
    Browsing f;
    f.open(false);
    // These three settings could hide the picked files, so a successful choice has to reset them
    // while a cancelled one must not.
    f.browser->setSearchText("x");
    f.browser->setFavoritesOnly(true);
    f.browser->setExpanded(true);
    f.browser->chooseFiles();  // the panel was cancelled: nothing changes
    EXPECT_EQ(f.browser->searchText(), "x");
    // B before A on purpose: the list and the selection follow the panel's order, and sorting by
    // name would select A.
    f.access->chosen = {f.cube("picked/B.cube"), f.cube("picked/A.cube")};
    f.browser->chooseFiles();
    EXPECT_EQ(f.access->remembered, f.access->chosen);
    EXPECT_EQ(f.browser->source(), LUTSource::files);
    EXPECT_EQ(f.browser->selection(), (LUTOption{"B", f.access->chosen[0]}));
    EXPECT_EQ(f.visibleNames(), (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(f.browser->searchText().empty());
    EXPECT_FALSE(f.browser->favoritesOnly());
    EXPECT_FALSE(f.browser->expanded());
}

TEST(LocalLUTBrowser, AStarDuringASaveIsIgnored) {
    Browsing f;
    f.open(false);
    const LUTOption teal{"Teal", f.cube("in/Teal.cube")}, gold{"Gold", f.cube("in/Gold.cube")};
    // The second argument is the star: true sets it, false clears it, and nullopt, used further
    // down, saves without touching it.
    f.browser->save(teal, true);
    EXPECT_TRUE(f.browser->saving());
    // The main executor has not run since the first save began, so `saving()` still holds, even if
    // the vault has already finished its work.
    f.browser->save(gold, true);  // ignored, not queued
    ASSERT_TRUE(f.saved());
    EXPECT_EQ(f.browser->notice(), "Saved to Favorites");
    ASSERT_EQ(f.browser->catalog()->entries.size(), 1u);
    EXPECT_TRUE(f.browser->savedEntry(teal)->favorite);

    // After the first save, a star works again; clearing it keeps the entry.
    f.browser->save(gold, true);
    ASSERT_TRUE(f.saved());
    EXPECT_EQ(f.browser->catalog()->entries.size(), 2u);
    f.browser->save(teal, false);
    ASSERT_TRUE(f.saved());
    EXPECT_EQ(f.browser->notice(), "Removed from Favorites");
    EXPECT_FALSE(f.browser->savedEntry(teal)->favorite);
    // What is on disk equals what the browser shows, so the star changes were written and not just
    // kept in memory.
    EXPECT_EQ(f.vault->load(), *f.browser->catalog());

    // Saved LUTs list under "Saved"; a built-in look without a file is never saved.
    f.browser->setSource(LUTSource::saved);
    // Teal was saved first, so the list does not simply follow the catalog from oldest to newest.
    EXPECT_EQ(f.visibleNames(), (std::vector<std::string>{"Gold", "Teal"}));
    f.browser->save({"Mono", std::nullopt}, true);
    // Checked without running the main executor: the refusal is immediate and no save is ever
    // started.
    EXPECT_FALSE(f.browser->saving());
    EXPECT_FALSE(f.browser->hasFile({"Mono", std::nullopt}));
}

TEST(LocalLUTBrowser, TheLibrarysIdentitiesAreAskedOnlyWhenItHasEntries) {
    Browsing f;
    f.open(false);
    const LUTOption teal{"Teal", f.cube("in/Teal.cube")};
    f.browser->setSelection(teal);
    EXPECT_FALSE(f.browser->identityPending()) << "an empty library identifies nothing";
    f.browser->identify(teal);
    // Gives a result that might have been posted the chance to arrive; otherwise the empty map
    // below would prove nothing.
    f.main.runPending();
    EXPECT_TRUE(f.browser->savedIDs().empty());

    // With an entry in the library, an outside copy of the same bytes is found saved.
    const Url copy = f.file("elsewhere/Teal copy.cube", [&] {
        // The stream iterators copy whitespace and line ends as they are. A formatted read would
        // drop them, and the copy would no longer have the same bytes.
        std::ifstream in(teal.url->path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }());
    f.browser->save(teal, std::nullopt);
    ASSERT_TRUE(f.saved());
    EXPECT_EQ(f.browser->notice(), "Saved to library");
    const LUTOption outside{"Teal copy", copy};
    f.browser->setSelection(outside);
    // Selecting is enough to make the identity pending, now that the library has an entry. It
    // stays so until `identify()` reports back.
    EXPECT_TRUE(f.browser->identityPending());
    f.browser->identify(outside);
    ASSERT_TRUE(f.main.runUntil([&] { return !f.browser->identityPending(); }));
    ASSERT_TRUE(f.browser->savedEntry(outside));
    // The outside file is called "Teal copy", yet the entry found is "Teal.cube": the match is by
    // content, not by name.
    EXPECT_EQ(f.browser->savedEntry(outside)->filename, "Teal.cube");
    // The request shows the saved copy in the library.
    EXPECT_EQ(f.browser->currentRequest()->option.url, f.vault->folder().appendingPathComponent("Teal.cube"));
    // A file that cannot be read counts as not saved, and is not asked again.
    const LUTOption missing{"Gone", Url::fromFilePath((f.root / "Gone.cube").string())};
    f.browser->identify(missing);
    // The wait ends on the key's presence, since a failed reading is recorded as well. Without
    // that record the file would look as if it had never been asked about.
    ASSERT_TRUE(f.main.runUntil([&] { return f.browser->savedIDs().contains(missing); }));
    EXPECT_EQ(f.browser->savedIDs().at(missing), "");
    EXPECT_FALSE(f.browser->savedEntry(missing));
}

TEST(LocalLUTBrowser, ACatalogThatCannotBeReadLeavesAnEmptyLibrary) {
    Browsing f;
    fs::create_directories(f.root / "library");
    // The temporary stream closes at the end of this statement, so the broken text is on disk
    // before the browser reads the catalog.
    std::ofstream(f.root / "library" / "Library.json") << "{broken";
    f.open(false);
    EXPECT_EQ(f.browser->libraryError(),
              "The LUT library’s catalog couldn’t be read because it isn’t in the correct format.");
    // A failed reading still yields a catalog, an empty one. Were it left unset, `open()` would
    // wait in vain and "Saved" would go on loading.
    EXPECT_TRUE(f.browser->catalog()->entries.empty());
    f.browser->setSource(LUTSource::saved);
    EXPECT_FALSE(f.browser->isLoading());
    // A save fails with the same sentence and leaves the file as it was.
    f.browser->save({"Teal", f.cube("in/Teal.cube")}, true);
    ASSERT_TRUE(f.saved());
    EXPECT_EQ(f.browser->libraryError(),
              "The LUT library’s catalog couldn’t be read because it isn’t in the correct format.");
    // Writing a fresh catalog over an unreadable one would lose whatever could still be recovered
    // from it, so the exact bytes are compared.
    std::ifstream in(f.root / "library" / "Library.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{broken");
}

TEST(LocalLUTBrowser, ApplyLinksTheNextFreeNameAndLeavesTheOtherLink) {
    Browsing f;
    // The document links another file as "Teal", its cube loaded from that file.
    const Url first = f.cube("a/Teal.cube", false);
    f.studio->startLUTImport({first}, false);
    // The import finishes on the main executor and the shot may be rendered anew, so both must
    // settle before the state is recorded.
    ASSERT_TRUE(f.main.runUntil([&] { return !f.studio->importingLooks() && f.studio->canGradeCurrentShot(); }));
    const auto revision = f.studio->libraryRevision();
    const float firstRed = f.studio->library().at("Teal").data->at(0);

    f.open(false);
    const Url second = f.cube("b/Teal.cube", true);
    f.browser->setSelection(LUTOption{"Teal", second});
    // Set before the preview, because the strength is part of the request that `apply()` compares
    // with the one on show.
    f.browser->setStrength(0.6);
    f.showDetail();
    EXPECT_TRUE(f.browser->previewReady());
    f.browser->apply();
    // The message after `<<` is evaluated only when the expectation fails, which is just when
    // there is an error to dereference.
    EXPECT_FALSE(f.browser->detailError()) << *f.browser->detailError();
    EXPECT_EQ(f.dismissed, 1);
    // "Teal" is taken by a different file, so the second link becomes "Teal 2". Reusing the name
    // would change the look of shots already graded with the first.
    const LUTTable expected{{"Teal", first}, {"Teal 2", second}};
    EXPECT_EQ(f.studio->album().luts, expected);
    EXPECT_EQ(f.studio->album().items[0].grade.look, "Teal 2");
    EXPECT_EQ(f.studio->album().items[0].grade.mix, 0.6);
    EXPECT_EQ(f.studio->library().at("Teal").data->at(0), firstRed) << "the other link keeps its cube";
    EXPECT_EQ(f.studio->libraryOrigins().at("Teal 2"), second);
    EXPECT_GT(f.studio->libraryRevision(), revision);
    EXPECT_TRUE(f.studio->canUndo());
}

TEST(LocalLUTBrowser, ApplyActsOnlyOnTheRequestThePreviewShows) {
    Browsing f;
    f.open(false);
    const LUTOption teal{"Teal", f.cube("in/Teal.cube")};
    f.browser->setSelection(teal);
    f.showDetail();
    const Grade before = f.studio->album().items[0].grade;
    // No new preview is requested, so the one on show still carries the old strength.
    // `previewReady()` looks at the option alone, whereas `apply()` needs the whole request to
    // match.
    f.browser->setStrength(0.5);  // moved after the preview finished
    EXPECT_TRUE(f.browser->previewReady()) << "the option is the same";
    f.browser->apply();           // before the new preview arrives: nothing
    EXPECT_EQ(f.dismissed, 0);
    EXPECT_EQ(f.studio->album().items[0].grade, before);
    EXPECT_FALSE(f.browser->detailError());

    // A strength out of range: the grade computation's refusal.
    f.browser->setStrength(1.2);
    f.browser->renderDetail(f.browser->currentRequest());
    ASSERT_TRUE(f.main.runUntil([&] { return f.browser->detailError().has_value(); }));
    EXPECT_EQ(f.browser->detailError(), "Choose a strength between 0 and 100%.");
    EXPECT_FALSE(f.browser->detail());
}

TEST(LocalLUTBrowser, AShotDecodedAgainIsReported) {
    Browsing f;
    f.open(true);
    const LUTOption teal{"Teal", f.cube("in/Teal.cube")};
    f.browser->setSelection(teal);
    f.showDetail();
    f.studio->loadCurrent(false);  // the same shot read again
    // The shot has to be gradable again before applying. Otherwise the refusal could come from a
    // missing shot instead of a changed one.
    ASSERT_TRUE(f.main.runUntil([&] { return f.studio->canGradeCurrentShot(); }));
    // Recorded after the reload, so a difference could only come from `apply()`.
    const Grade before = f.studio->album().items[0].grade;
    f.browser->apply();
    EXPECT_EQ(f.browser->detailError(), "The shot changed. Reopen the LUT browser.");
    EXPECT_EQ(f.dismissed, 0);
    EXPECT_EQ(f.studio->album().items[0].grade, before);
    // The shot is checked before a link is made: a refused apply leaves no unused entry in the
    // album's table.
    EXPECT_TRUE(f.studio->album().luts.empty());
}

TEST(LocalLUTBrowser, ANewLargePreviewCancelsTheOldOne) {
    Browsing f;
    f.open(false);
    const LUTOption a{"A", f.cube("in/A.cube")}, b{"B", f.cube("in/B.cube")};
    int details = 0;
    QObject::connect(f.browser.get(), &LocalLUTBrowser::changed, [&](LocalLUTBrowser::Property p) {
        // Clearing the preview also reports a change of `detail`, so only changes that leave a
        // preview in place are counted.
        if (p == LocalLUTBrowser::Property::detail && f.browser->detail()) ++details;
    });
    f.browser->renderDetail(LUTRequest{a, false, 1});
    // The main executor does not run between the two requests, so the first cannot have been shown
    // before the second replaces it.
    f.browser->renderDetail(LUTRequest{b, false, 1});
    ASSERT_TRUE(f.main.runUntil([&] { return f.browser->detail().has_value(); }));
    // Flushes whatever the first request may still have posted; a late result would raise the
    // count to two or bring back A.
    f.main.runPending();
    EXPECT_EQ(f.browser->detail()->request.option, b);
    EXPECT_EQ(details, 1);
    f.browser->renderDetail(std::nullopt);
    EXPECT_FALSE(f.browser->detail());
}

TEST(LocalLUTBrowser, TilesComeBackToTheirSlot) {
    Browsing f;
    f.open(true);
    const LUTOption teal{"Teal", f.cube("in/Teal.cube")};
    // One slot serves both tiles, as when a tile in the grid is given another LUT. It is declared
    // after the fixture and so goes before the executor it refers to.
    LocalLUTBrowser::TileSlot slot(f.main);
    std::optional<LocalLUTBrowser::TileOutcome> outcome;
    f.browser->renderTile(slot, teal, [&](LocalLUTBrowser::TileOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(f.main.runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->tile);
    EXPECT_EQ(outcome->tile->width(), 300) << "a camera tile at most 360 pixels, never enlarged";
    const LUTOption gone{"Gone", Url::fromFilePath((f.root / "Gone.cube").string())};
    // Without the reset the next wait would end at once on the first tile's outcome.
    outcome.reset();
    f.browser->renderTile(slot, gone, [&](LocalLUTBrowser::TileOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(f.main.runUntil([&] { return outcome.has_value(); }));
    EXPECT_FALSE(outcome->tile);
    EXPECT_EQ(outcome->failure, "Choose a local .cube file smaller than 48 MB.");
}

TEST(LocalLUTBrowser, DroppingTheBrowserDuringASaveStillWritesTheCatalog) {
    Browsing f;
    f.open(false);
    f.browser->save({"Teal", f.cube("in/Teal.cube")}, true);
    // The main executor has not run since the save began, so the write must finish on the vault's
    // queue alone. If it needed the main executor, waiting for it here would never end.
    f.browser.reset();
    const fs::path catalog = f.root / "library" / "Library.json";
    EXPECT_TRUE(fs::exists(catalog)) << "the browser waits for its save";
    ASSERT_TRUE(f.main.runUntil([&] { return fs::exists(catalog); }));
    f.main.runPending();  // the write-back finds no browser and does nothing
    // Loading again through the vault shows a complete, readable catalog, not merely a file that
    // exists.
    EXPECT_EQ(f.vault->load().entries.size(), 1u);
}

TEST(LocalLUTBrowser, DroppingTheBrowserWaitsForTheWorkOnItsWay) {
    Browsing f;
    auto library = std::make_shared<test::GatedExecutor>();
    // Replaced before `open()`, which hands the vault to the browser. The test keeps the executor
    // itself because it needs to name its thread below.
    f.vault = std::make_shared<LUTVault>((f.root / "library").string(), library, (f.root / "tmp").string());
    f.open(false);
    // The catalog read again, held as it reports back from the library's thread.
    f.main.holdPostsFrom(test::threadOf(*library));
    f.browser->loadCatalog();
    ASSERT_TRUE(f.main.waitForHeldPost());
    // The report is caught half-way when the browser goes. The destructor has to wait for it, or
    // the report would touch a browser that no longer exists.
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(f.main, [&] { f.browser.reset(); }));
    f.main.runPending();  // the report finds no browser
}

TEST(LocalLUTBrowser, TheStudiosGrantsAndPanelsServeTheBrowser) {
    Browsing f(true);
    f.cube("Resolve LUTs/Teal.cube");
    f.cube("Downloads/Gold.cube");
    // The grant is read from the user defaults, so it has to be there before the browser first
    // lists its folders.
    f.defaults.setString(FileAccess::kResolveKey, (f.root / "Resolve LUTs").string());
    f.open(false);
    EXPECT_EQ(f.browser->source(), LUTSource::resolve);
    EXPECT_EQ(f.visibleNames(), std::vector<std::string>{"Teal"});

    // The folder panel grants Downloads, which is listed at once.
    f.dialogs.answerOpen({Url::fromFilePath((f.root / "Downloads").string(), true)});
    f.browser->chooseFolder(LUTSource::downloads);
    ASSERT_TRUE(f.main.runUntil([&] { return f.browser->folderLists().contains(LUTSource::downloads); }));
    EXPECT_EQ(f.browser->folderLists().at(LUTSource::downloads).size(), 1u);
    // Still the first panel of the test: opening the browser used the stored grant and asked for
    // nothing.
    ASSERT_EQ(f.dialogs.opened.size(), 1u);
    EXPECT_EQ(f.dialogs.opened[0].title, "Choose Downloads or a LUT Folder");

    // "Preview LUTs": several .cube files.
    const Url picked = f.cube("picked/Mint.cube");
    f.dialogs.answerOpen({picked});
    f.browser->chooseFiles();
    ASSERT_EQ(f.dialogs.opened.size(), 2u);
    EXPECT_EQ(f.dialogs.opened[1].title, "Preview LUTs");
    EXPECT_EQ(f.dialogs.opened[1].prompt, "Preview");
    EXPECT_TRUE(f.dialogs.opened[1].multiple);
    EXPECT_EQ(f.dialogs.opened[1].extensions, std::vector<std::string>{"cube"});
    EXPECT_EQ(f.browser->selection(), (LUTOption{"Mint", picked}));
    // No answer is left for this panel, which counts as cancelling it.
    f.browser->chooseFiles();  // cancelled: nothing changes
    EXPECT_EQ(f.browser->selection(), (LUTOption{"Mint", picked}));
}

TEST(LocalLUTWaiting, TheSpinnerAppearsAfterThirteenHundredthsOfASecond) {
    ManualMainExecutor main;
    LUTWaiting waiting(main);
    waiting.begin();
    // Time moves only through `advance()`, so the limit is tested exactly: 0.12 s lies below 0.13
    // s, and 0.011 s more makes 0.131 s.
    main.advance(seconds(0.12));
    EXPECT_FALSE(waiting.visible());
    main.advance(seconds(0.011));
    EXPECT_TRUE(waiting.visible());
    waiting.end();
    EXPECT_FALSE(waiting.visible());
    waiting.begin();
    waiting.end();  // a short wait shows nothing
    // A full second is far beyond the delay, so a timer that `end()` had failed to cancel would
    // have shown the spinner by now.
    main.advance(seconds(1));
    EXPECT_FALSE(waiting.visible());
}

}  // namespace
}  // namespace kelmo
