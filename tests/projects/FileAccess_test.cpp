// The grant store: names, modes, the climb to the nearest granted folder, what is
// never used, renewals, bad grant files, and the access panels on top of it. Every
// folder and file is made by the test; readability is the test's own where a file
// must look unreadable (the tests run as root, who may read everything).
#include "projects/FileAccess.h"

#include "platform/dispatch/Cancellation.h"

#include "support/BoxWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace kelmo {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// What `printf %s PATH | sha256sum` prints before its file name.
std::string shellDigest(const std::string& path) {
    ::setenv("KELMO_GRANT_PATH", path.c_str(), 1);
    // The path travels in an environment variable inside double quotes, so spaces, quotes and
    // non-ASCII bytes reach printf as they are. There is no newline after %s, which would change
    // the digest.
    FILE* pipe = ::popen("printf %s \"$KELMO_GRANT_PATH\" | sha256sum", "r");
    if (!pipe) return {};
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    // The digest is the first 64 characters of the line. A failed command gives an empty string,
    // which the caller's check for 64 characters catches.
    return read ? std::string(line).substr(0, 64) : std::string();
}

// lstat describes a link itself instead of its target. The mask drops the file type and keeps the
// permission, set-id and sticky bits; 0 stands for a path that cannot be examined.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A scratch root with a store below it, in a data folder that does not exist yet.
class FileAccessTest : public ::testing::Test {
protected:
    // The order of these members matters: root is made from scratch and store from root, and
    // members are initialized in the order they are declared.
    ScratchFolder scratch;
    fs::path root{scratch.path()};
    FileAccess store{root / "data" / "Kelmo" / "File Access"};

    // Creates missing parent folders. An existing file is truncated in place and keeps its inode,
    // so a test that needs a different file under the same name must first move the old one away.
    Url file(const std::string& relative, const std::string& bytes = "x") {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return Url::fromFilePath(path.string());
    }
    // A folder that already exists is no error, so this also gives the URL of one that file() made
    // on the way.
    Url folder(const std::string& relative) {
        fs::create_directories(root / relative);
        return Url::fromFilePath((root / relative).string(), true);
    }
    std::string nameOf(const std::string& relative) const { return FileAccess::fileAccessName((root / relative).string()); }
    // Where the store keeps the grant for a path, whether or not that grant exists.
    fs::path grantFile(const std::string& relative) const { return store.directory() / nameOf(relative); }
    // True only when the path's own grant was started; access through a folder above it shows
    // under that folder's name instead.
    bool started(const std::string& relative) const { return store.startedFileAccess().contains(nameOf(relative)); }
};

TEST_F(FileAccessTest, NamesAreTheShellsSha256OfThePathAsGiven) {
    const Url a = file("Shoot/IMG_1.jpg");
    // This spelling holds é as the two bytes C3 A9, the next one as a plain e followed by the
    // combining accent CC 81.
    const Url nfc = file("Caf\xC3\xA9/a.jpg");
    const Url nfd = file("Cafe\xCC\x81/a.jpg");
    store.rememberFileAccess({a, nfc, nfd}, false);
    for (const std::string relative : {"Shoot/IMG_1.jpg", "Caf\xC3\xA9/a.jpg", "Cafe\xCC\x81/a.jpg"}) {
        const std::string path = (root / relative).string();
        const std::string digest = shellDigest(path);
        ASSERT_EQ(digest.size(), 64u);
        EXPECT_EQ(FileAccess::fileAccessName(path), digest) << path;
        EXPECT_TRUE(fs::is_regular_file(store.directory() / digest)) << path;
    }
    // The two spellings of "Café" are different paths here, so different grants.
    EXPECT_NE(nameOf("Caf\xC3\xA9/a.jpg"), nameOf("Cafe\xCC\x81/a.jpg"));
    EXPECT_EQ(namesIn(store.directory()).size(), 3u);
}

TEST_F(FileAccessTest, TheStoreIs0700AndEachGrant0600WhateverTheUmask) {
    // With umask 0 nothing trims a mode that was asked for too widely. The later 0277 takes away
    // the owner's write bit, which would turn 0600 into 0400. Both grants must still end up at
    // 0600, so the mode cannot be left to file creation alone.
    const mode_t previous = ::umask(0);
    const Url a = file("a.jpg");
    store.rememberFileAccess({a}, true);
    ::umask(0277);
    const Url b = file("b.jpg");
    store.rememberFileAccess({b}, false);
    ::umask(previous);
    // The umask belongs to the whole process, so it is back to its old value before anything is
    // checked.
    EXPECT_EQ(modeOf(root / "data"), 0700u);
    EXPECT_EQ(modeOf(root / "data" / "Kelmo"), 0700u);
    EXPECT_EQ(modeOf(store.directory()), 0700u);
    EXPECT_EQ(modeOf(grantFile("a.jpg")), 0600u);
    EXPECT_EQ(modeOf(grantFile("b.jpg")), 0600u);
    // Nothing but the two grants is left behind.
    EXPECT_EQ(namesIn(store.directory()), (std::set<std::string>{nameOf("a.jpg"), nameOf("b.jpg")}));

    // An existing folder keeps its mode.
    ::chmod(store.directory().c_str(), 0750);
    // 0750 differs from the 0700 that a new store gets, so a mode imposed again on each write
    // would show here.
    store.rememberFileAccess({a}, false);
    EXPECT_EQ(modeOf(store.directory()), 0750u);
}

TEST_F(FileAccessTest, AGrantHoldsTheURLAsGivenItsIdentityAndWhetherItIsWritable) {
    const Url a = file("Shoot/a.jpg");
    // The folder has to exist although the path leaves it again at once: the system walks through
    // x before it follows "..".
    folder("Shoot/x");
    const Url dotted = Url::parse(Url::fromFilePath((root / "Shoot").string()).string() + "/./x/../a.jpg").value();
    store.rememberFileAccess({dotted}, true);
    // The grant is filed under the plain path, so it is found by the name of Shoot/a.jpg, while
    // its url field still holds the spelling with "/./x/../".
    const auto grant = store.grant(nameOf("Shoot/a.jpg"));
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->url, dotted);  // as given, not standardized
    struct stat info {};
    // Device and inode identify the file itself apart from its name. They are what tells a
    // replaced file from the one that was granted.
    ASSERT_EQ(::stat(a.path().c_str(), &info), 0);
    EXPECT_EQ(grant->device, static_cast<std::uint64_t>(info.st_dev));
    EXPECT_EQ(grant->inode, static_cast<std::uint64_t>(info.st_ino));
    EXPECT_TRUE(grant->writable);

    // A newer grant for the same path replaces the older one.
    store.rememberFileAccess({a}, false);
    EXPECT_EQ(store.grant(nameOf("Shoot/a.jpg"))->url, a);
    EXPECT_FALSE(store.grant(nameOf("Shoot/a.jpg"))->writable);
}

TEST_F(FileAccessTest, OnlyLocalFileURLsOfExistingPathsAreStored) {
    const Url a = file("a.jpg");
    // The first two carry the path of a file that exists, so the host or the scheme must turn them
    // away; the third is a proper file URL with nothing at its path.
    const Url cases[] = {
        Url::parse("file://server" + a.encodedPath()).value(),
        Url::parse("https://example.com" + a.encodedPath()).value(),
        Url::fromFilePath((root / "missing.jpg").string()),
    };
    for (const Url& url : cases) store.rememberFileAccess({url}, false);
    // The store folder may not have been created at all, and listing a missing folder throws, so
    // its existence is asked first.
    EXPECT_TRUE(!fs::exists(store.directory()) || namesIn(store.directory()).empty());
    store.rememberFileAccess({Url::parse("file://" + a.encodedPath()).value()}, false);  // an empty host counts
    EXPECT_TRUE(store.grant(nameOf("a.jpg")));
}

TEST_F(FileAccessTest, APathWithDotDotFindsTheGrantOfItsPlainPath) {
    const Url b = file("x/b.jpg");
    folder("x/a");
    // Stored by way of x/a/../b.jpg and then asked for as x/b.jpg: both spellings must lead to one
    // name, and so to a single started entry.
    store.rememberFileAccess({Url::fromFilePath((root / "x/a/../b.jpg").string())}, false);
    store.restoreFileAccess(b, false);
    EXPECT_TRUE(started("x/b.jpg"));
    EXPECT_EQ(store.startedFileAccess().size(), 1u);
}

TEST_F(FileAccessTest, AFileInsideAGrantedFolderGainsAccessThroughTheFolder) {
    const Url shoot = folder("Shoot");
    const Url a = file("Shoot/Day 1/a.jpg");
    store.rememberFileAccess({shoot}, false);
    // Neither a.jpg nor "Day 1" has a grant, so the climb passes two levels before it finds the
    // one for Shoot.
    store.restoreFileAccess(a, false);
    ASSERT_EQ(store.startedFileAccess().size(), 1u);
    EXPECT_TRUE(started("Shoot"));
    // The entry holds the URL of the granted folder, not that of the file that was asked for.
    EXPECT_EQ(store.startedFileAccess().at(nameOf("Shoot")), shoot);
}

TEST_F(FileAccessTest, AGrantForTheRootFolderIsNeverUsed) {
    const Url a = file("a.jpg");
    store.rememberFileAccess({Url::fromFilePath("/", true)}, false);
    // The grant is really there, so the empty result below comes from passing it over. Every
    // absolute path lies below "/", so a climb that accepted it would end there for any file.
    ASSERT_TRUE(store.grant(FileAccess::fileAccessName("/")));
    store.restoreFileAccess(a, false);
    store.restoreFileAccess(Url::fromFilePath("/", true), false);
    EXPECT_TRUE(store.startedFileAccess().empty());
}

TEST_F(FileAccessTest, BelowAStartedFolderTheClimbStopsThereButAFileOfItsOwnIsStartedToo) {
    const Url shoot = folder("Shoot");
    const Url a = file("Shoot/a.jpg");
    const Url b = file("Shoot/b.jpg");
    // Grants at three levels: the scratch root, Shoot and b.jpg. a.jpg has none, so its climb
    // starts Shoot.
    store.rememberFileAccess({Url::fromFilePath(root.string(), true), shoot, b}, false);
    store.restoreFileAccess(a, false);
    ASSERT_TRUE(started("Shoot"));
    // With the folder's grant file broken now, only the entry of the started folder
    // can end the climb before the root's grant.
    std::ofstream(grantFile("Shoot"), std::ios::trunc) << "garbage";
    // c.jpg does not exist and need not: the climb works on the path. Without the stop at Shoot it
    // would pass over the broken grant and start the scratch root.
    store.restoreFileAccess(Url::fromFilePath((root / "Shoot/c.jpg").string()), false);
    EXPECT_FALSE(store.startedFileAccess().contains(FileAccess::fileAccessName(root.string())));
    // A file below the folder with a grant of its own: its level is looked at first.
    store.restoreFileAccess(b, false);
    // Starting the file's own grant leaves the folder's entry in place, which makes two.
    EXPECT_TRUE(started("Shoot/b.jpg"));
    EXPECT_EQ(store.startedFileAccess().size(), 2u);

    store.stopAllFileAccess();
    EXPECT_TRUE(store.startedFileAccess().empty());
}

TEST_F(FileAccessTest, URLsThatAreNotPlainLocalFilePathsAreIgnored) {
    const Url a = file("a.jpg");
    store.rememberFileAccess({a}, false);
    // Against this base "a.jpg" resolves to the very file that has a grant, so only the refusal of
    // relative URLs keeps it from being started.
    const Url base = Url::fromFilePath(root.string(), true);
    const Url cases[] = {
        Url::parse("file://server" + a.encodedPath()).value(),
        Url::parse("https://example.com" + a.encodedPath()).value(),
        Url::parse("a.jpg", base).value(),  // relative, with a base
        Url::parse("file:a.jpg").value(),   // a path not starting with "/"
    };
    for (const Url& url : cases) store.restoreFileAccess(url, false);
    EXPECT_TRUE(store.startedFileAccess().empty());
    // The same grant does start for the plain URL, so the empty result above is due to the URLs
    // and not to an unusable grant.
    store.restoreFileAccess(a, false);
    EXPECT_TRUE(started("a.jpg"));
}

TEST_F(FileAccessTest, GarbageLinkedOrOversizedGrantFilesArePassedOverAndTheClimbGoesOn) {
    const Url shoot = folder("Shoot");
    store.rememberFileAccess({shoot}, false);
    // Lies outside Shoot and gets a valid grant, so the cases that borrow this grant can fail only
    // by how it is reached or by the path it names.
    const Url decoy = file("decoy");
    struct Case {
        const char* name;
        // Receives the path of a grant file that has just been removed, and puts something
        // unusable in its place.
        std::function<void(const fs::path&)> spoil;
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& p) { std::ofstream(p) << "{not json"; }},
        {"wrong types", [](const fs::path& p) { std::ofstream(p) << R"({"url":1,"device":1,"inode":1,"writable":true})"; }},
        {"not a file URL", [](const fs::path& p) {
             // Here the types are right, unlike in the case before, so the scheme of the URL has
             // to rule it out.
             std::ofstream(p) << R"({"url":"https://x/a.jpg","device":1,"inode":1,"writable":true})";
         }},
        {"empty", [](const fs::path& p) { std::ofstream(p, std::ios::trunc).flush(); }},
        {"a symbolic link", [&](const fs::path& p) {
             store.rememberFileAccess({decoy}, false);  // a valid grant, reached through a link
             fs::create_symlink(store.directory() / FileAccess::fileAccessName(decoy.path()), p);
         }},
        {"oversized", [](const fs::path& p) {
             std::ofstream(p) << std::string(FileAccess::kGrantByteLimit + 1, ' ');
         }},
        {"another path's grant", [&](const fs::path& p) {
             store.rememberFileAccess({decoy}, false);
             // Well-formed content under the wrong name: it names decoy but is filed under the
             // digest of the file in Shoot. A grant therefore has to be compared with the path it
             // was looked up for, not just parsed.
             fs::copy_file(store.directory() / FileAccess::fileAccessName(decoy.path()), p);
         }},
    };
    for (const Case& c : cases) {
        const Url a = file(std::string("Shoot/") + c.name + ".jpg");
        store.rememberFileAccess({a}, false);
        const fs::path own = grantFile(std::string("Shoot/") + c.name + ".jpg");
        // The file must be gone before spoil runs, since create_symlink and copy_file both fail
        // when their target exists.
        fs::remove(own);
        c.spoil(own);
        store.restoreFileAccess(a, false);
        EXPECT_TRUE(started("Shoot")) << c.name;
        EXPECT_EQ(store.startedFileAccess().size(), 1u) << c.name;
        // The cases share one store. Without this, Shoot would still be started from the case
        // before, and the next check would pass without any climb.
        store.stopAllFileAccess();
    }
}

TEST_F(FileAccessTest, AMovedGrantedFolderIsPassedOver) {
    const Url shoot = folder("Disk/Shoot");
    const Url disk = folder("Disk");
    file("Disk/Shoot/a.jpg");
    store.rememberFileAccess({shoot, disk}, false);
    fs::rename(root / "Disk/Shoot", root / "Disk/Moved");
    // The moved folder keeps its identity, but nothing is left at the path that its grant names.
    // The climb therefore goes on to Disk, which the move inside it did not replace.
    store.restoreFileAccess(Url::fromFilePath((root / "Disk/Shoot/a.jpg").string()), false);
    EXPECT_FALSE(started("Disk/Shoot"));
    EXPECT_TRUE(started("Disk"));
}

TEST_F(FileAccessTest, AStaleGrantIsRenewedWritableOnlyForThePathItself) {
    const Url a = file("Shoot/a.jpg");
    const Url shoot = folder("Shoot");
    store.rememberFileAccess({a, shoot}, true);
    const auto before = *store.grant(nameOf("Shoot/a.jpg"));

    // The file replaced by another of the same name: its own stale grant, renewed writable.
    fs::rename(root / "Shoot/a.jpg", root / "Shoot/old.jpg");
    // The old file was renamed and not deleted, so its inode stays in use and the new file is
    // certain to get a different one.
    file("Shoot/a.jpg", "new");
    store.restoreFileAccess(a, true);
    ASSERT_TRUE(started("Shoot/a.jpg"));
    const auto renewed = *store.grant(nameOf("Shoot/a.jpg"));
    EXPECT_NE(renewed.inode, before.inode);
    EXPECT_TRUE(renewed.writable);
    struct stat now {};
    ASSERT_EQ(::stat((root / "Shoot/a.jpg").c_str(), &now), 0);
    EXPECT_EQ(renewed.inode, static_cast<std::uint64_t>(now.st_ino));

    // The folder replaced: found as the parent of a file without a grant, renewed read-only.
    store.stopAllFileAccess();
    fs::rename(root / "Shoot", root / "Old Shoot");
    folder("Shoot");
    // b.jpg has neither a grant nor a file, so the climb reaches Shoot, whose grant still holds
    // the identity of the folder moved away.
    store.restoreFileAccess(Url::fromFilePath((root / "Shoot/b.jpg").string()), true);
    ASSERT_TRUE(started("Shoot"));
    const auto folderGrant = *store.grant(nameOf("Shoot"));
    // The folder's first grant was writable and this call passes true as well, yet the renewal is
    // read-only: true counts for the path asked for, not for a folder that contains it.
    EXPECT_FALSE(folderGrant.writable);
    EXPECT_EQ(folderGrant.url, shoot);
}

TEST_F(FileAccessTest, AnUnchangedGrantIsNotRewritten) {
    const Url a = file("a.jpg");
    store.rememberFileAccess({a}, true);
    // An hour back, so that a rewrite would show even where file times are coarse. The time is
    // then read back, since the file system may round what it is given.
    fs::last_write_time(grantFile("a.jpg"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    const auto written = fs::last_write_time(grantFile("a.jpg"));
    store.restoreFileAccess(a, false);
    EXPECT_TRUE(started("a.jpg"));
    EXPECT_EQ(fs::last_write_time(grantFile("a.jpg")), written);
    // Restoring with false does not take the write permission out of a stored grant.
    EXPECT_TRUE(store.grant(nameOf("a.jpg"))->writable);
}

// --- Restoring a document's files and the access panels -----------------------------------

// A readability test under which the listed paths cannot be read.
ReadableTest unreadable(std::set<std::string>* denied) {
    // Holds the pointer and not a copy, so the set must outlive the function, and changes to it
    // take effect at once. Paths that are not listed still get the real check.
    return [denied](const std::string& path) { return !denied->contains(path) && isReadableFile(path); };
}

// An open panel that records what it was asked and answers from a script; without
// an answer it is cancelled.
struct ScriptedPanel {
    std::vector<OpenPanel> shown;
    std::optional<std::vector<Url>> answer;
    OpenPanelRunner runner() {
        // Captures this, so the panel object must stay where it is while the runner is in use. The
        // request is recorded before the throw, so a cancelled panel still counts as shown.
        return [this](const OpenPanel& panel) {
            shown.push_back(panel);
            if (!answer) throw Cancelled{};
            return *answer;
        };
    }
};

TEST_F(FileAccessTest, RestoringADocumentLooksUpOnlyWhatCannotBeRead) {
    const Url shoot = folder("Shoot"), luts = folder("LUTs"), music = folder("Music");
    const Url a = file("Shoot/a.jpg"), b = file("Shoot/b.jpg"), look = file("LUTs/look.cube"),
              song = file("Music/song.m4a");
    store.rememberFileAccess({shoot, luts, music}, false);
    // The document refers to files in three ways, as items, as a linked LUT and as a sound in the
    // mix, each below a granted folder of its own.
    Session document;
    document.items = {Frame{a}, Frame{b}};
    document.luts = {{"Look", look}};
    document.audioMix = TimelineMix{};
    TimelineSound sound;
    sound.source = song;
    document.audioMix->sounds.push_back(sound);

    std::set<std::string> denied;
    // Nothing is denied yet, so no grant is started although all three folders have one.
    store.restoreOriginalsAccess(document, unreadable(&denied));
    EXPECT_TRUE(store.startedFileAccess().empty());

    // a.jpg stays readable, so Shoot has to be started for the sake of b.jpg, the second item.
    denied = {b.path(), look.path(), song.path()};
    store.restoreOriginalsAccess(document, unreadable(&denied));
    EXPECT_TRUE(started("Shoot") && started("LUTs") && started("Music"));
}

TEST_F(FileAccessTest, OnePanelNamesTheFirstUnreadableItemAndKeepsWhatIsChosen) {
    const Url a = file("Shoot/a.jpg"), b = file("Shoot/b.jpg"), c = file("Shoot/c.jpg"), look = file("l.cube");
    Session document;
    document.items = {Frame{a}, Frame{b}, Frame{c}};
    document.luts = {{"Look", look}};
    std::set<std::string> denied;
    ScriptedPanel panel;
    store.askOriginalsAccess(document, panel.runner(), unreadable(&denied));
    EXPECT_TRUE(panel.shown.empty());  // everything readable: no panel

    // Three files are unreadable, but one panel is shown and names one of them: b.jpg comes before
    // c.jpg among the items, and items come before LUTs.
    denied = {c.path(), b.path(), look.path()};
    const Url chosen = folder("Shoot");
    panel.answer = std::vector<Url>{chosen};
    store.askOriginalsAccess(document, panel.runner(), unreadable(&denied));
    ASSERT_EQ(panel.shown.size(), 1u);
    const OpenPanel& shown = panel.shown.front();
    EXPECT_EQ(shown.title, "Allow Access to Originals");
    EXPECT_EQ(shown.message,
              "Kelmo can\u2019t read b.jpg. Choose the original files or folders in their saved locations. If photos "
              "or videos moved, use Open Project to relink them.");
    EXPECT_EQ(shown.prompt, "Allow Access");
    EXPECT_TRUE(shown.files && shown.folders && shown.multiple);
    const auto grant = store.grant(nameOf("Shoot"));
    // What is chosen in the panel is kept read-only.
    ASSERT_TRUE(grant);
    EXPECT_FALSE(grant->writable);

    // Only a linked LUT unreadable: the panel names it; a cancelled panel keeps nothing.
    denied = {look.path()};
    panel.answer.reset();
    panel.shown.clear();
    // Removes what the first panel stored, so a store folder found at the end could only come from
    // the cancelled one.
    fs::remove_all(store.directory());
    // The runner throws Cancelled here; the call takes that as an answer and returns normally.
    store.askOriginalsAccess(document, panel.runner(), unreadable(&denied));
    ASSERT_EQ(panel.shown.size(), 1u);
    EXPECT_NE(panel.shown.front().message->find("read l.cube."), std::string::npos);
    EXPECT_FALSE(fs::exists(store.directory()));
}

TEST_F(FileAccessTest, LUTFoldersAreChosenRememberedAndRestored) {
    // Of the two leading flags, the first picks the folder, true for Downloads and false for the
    // Resolve one, and the second says whether a panel may be shown.
    MemoryUserDefaults defaults;
    ScriptedPanel panel;
    std::set<std::string> denied;
    // Never chosen: nothing shown, nothing returned.
    EXPECT_FALSE(store.grantLUTFolderAccess(true, false, defaults, panel.runner(), unreadable(&denied)));
    EXPECT_TRUE(panel.shown.empty());

    // Cancelled: nothing returned, nothing remembered.
    EXPECT_FALSE(store.grantLUTFolderAccess(true, true, defaults, panel.runner(), unreadable(&denied)));
    ASSERT_EQ(panel.shown.size(), 1u);
    EXPECT_EQ(panel.shown[0].title, "Choose Downloads or a LUT Folder");
    EXPECT_EQ(panel.shown[0].message, "Kelmo will look for .cube files in this folder and its subfolders.");
    EXPECT_EQ(panel.shown[0].prompt, "Use Folder");
    EXPECT_TRUE(!panel.shown[0].files && panel.shown[0].folders && !panel.shown[0].multiple);
    EXPECT_FALSE(defaults.string(FileAccess::kDownloadsKey));

    const Url downloads = folder("Downloads");
    const Url resolve = folder("Resolve LUTs");
    panel.answer = std::vector<Url>{downloads};
    EXPECT_EQ(store.grantLUTFolderAccess(true, true, defaults, panel.runner(), unreadable(&denied)), downloads);
    panel.answer = std::vector<Url>{resolve};
    EXPECT_EQ(store.grantLUTFolderAccess(false, true, defaults, panel.runner(), unreadable(&denied)), resolve);
    EXPECT_EQ(panel.shown.back().title, "Choose the Resolve LUT Folder");
    // Each kind has a key of its own, so choosing the Resolve folder leaves the remembered
    // Downloads path as it was.
    EXPECT_EQ(defaults.string(FileAccess::kDownloadsKey), downloads.path());
    EXPECT_EQ(defaults.string(FileAccess::kResolveKey), resolve.path());
    EXPECT_FALSE(store.grant(nameOf("Downloads"))->writable);

    // Restored without asking: the remembered folder, its grant started.
    panel.shown.clear();
    // The script still answers with the Resolve folder, so a panel opened by mistake would return
    // the wrong path as well as being recorded.
    const auto restored = store.grantLUTFolderAccess(true, false, defaults, panel.runner(), unreadable(&denied));
    ASSERT_TRUE(restored);
    // Only the path was remembered, so the path is what is compared.
    EXPECT_EQ(restored->path(), downloads.path());
    EXPECT_TRUE(started("Downloads"));
    EXPECT_TRUE(panel.shown.empty());
    // No longer readable: none.
    denied = {resolve.path()};
    // The remembered path and its grant are both still there; the failed readability check alone
    // makes the result empty.
    EXPECT_FALSE(store.grantLUTFolderAccess(false, false, defaults, panel.runner(), unreadable(&denied)));
}

}  // namespace
}  // namespace kelmo
