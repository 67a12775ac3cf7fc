#include "delivery/ExportDestination.h"

#include "platform/core/Problem.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// Answers the destination panel from a script and records what was shown.
struct ScriptedDialogs : DestinationDialogs {
    // Taken from the front, one for each panel shown. An empty queue, or an entry without a value,
    // reads as a cancelled panel.
    std::deque<std::optional<Url>> answers;
    std::vector<DestinationPanel> panels;
    std::vector<std::string> alerts;
    std::vector<Url> granted;
    // Runs while the panel is up: after it is recorded, before its answer is taken. A test uses it
    // to change what the folder check will find once the person has answered.
    std::function<void()> onPanel;

    std::optional<Url> chooseFolder(const DestinationPanel& panel) override {
        panels.push_back(panel);
        if (onPanel) onPanel();
        if (answers.empty()) return std::nullopt;
        // Copied out first, because pop_front destroys the element that front refers to.
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void alert(const std::string& sentence) override { alerts.push_back(sentence); }
    void rememberWritableFolder(const Url& folder) override { granted.push_back(folder); }
};

struct Destinations : ::testing::Test {
    test::ScratchFolder scratch;
    ScriptedDialogs dialogs;
    // Builds the address and touches nothing on disk, so it also serves for folders that must be
    // missing.
    Url folderUrl(const std::string& name) { return Url::fromFilePath(scratch.pathOf(name)); }
    // Makes parent folders as needed and accepts a folder that is already there. The result equals
    // folderUrl of the same name, which later comparisons rely on.
    Url makeFolder(const std::string& name) {
        fs::create_directories(scratch.pathOf(name));
        return folderUrl(name);
    }
};

// The suffix brings its own leading space. Its en dash takes three bytes in UTF-8, so the suffix
// is 10 bytes long, which matters where names are cut to a byte limit.
const OutputName kShot{"IMG_0001", " \u2013 Kelmo"};

TEST_F(Destinations, TheFirstFreeNameSkipsEverythingThatHasOne) {
    struct Case {
        const char* what;
        // Gets the path of a fresh, empty folder and puts the obstacles in it before any name is
        // asked for.
        std::function<void(const std::string& folder)> fill;
        const char* expected;
    };
    // The lambdas below hold these by reference, so they must outlive the loop that calls fill.
    const std::string plain = "IMG_0001 \u2013 Kelmo.jpg", second = "IMG_0001 \u2013 Kelmo 2.jpg";
    const Case cases[] = {
        {"an empty folder", [](const std::string&) {}, "IMG_0001 \u2013 Kelmo.jpg"},
        {"the plain and the second name as files",
         [&](const std::string& f) {
             std::ofstream(f + "/" + plain) << "a";
             std::ofstream(f + "/" + second) << "b";
         },
         "IMG_0001 \u2013 Kelmo 3.jpg"},
        {"a dangling link with the plain name, a file with the second",
         [&](const std::string& f) {
             // The link's target is never made. A check that follows links would call this name
             // free; the expected 3 shows that the link itself occupies it.
             fs::create_symlink(f + "/nowhere", f + "/" + plain);
             std::ofstream(f + "/" + second) << "b";
         },
         "IMG_0001 \u2013 Kelmo 3.jpg"},
        {"a folder with the plain name, a file with the second",
         [&](const std::string& f) {
             fs::create_directory(f + "/" + plain);
             std::ofstream(f + "/" + second) << "b";
         },
         "IMG_0001 \u2013 Kelmo 3.jpg"},
        {"another extension does not count",
         [&](const std::string& f) { std::ofstream(f + "/IMG_0001 \u2013 Kelmo.tif") << "a"; },
         "IMG_0001 \u2013 Kelmo.jpg"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder per case keeps the files of one case from taking names in the next.
        const Url folder = makeFolder("case" + std::to_string(index++));
        c.fill(folder.path());
        const auto before = fs::directory_iterator(folder.path());
        // Counting uses the iterator up, since copies of a directory iterator share their
        // position. The second count therefore needs a new one.
        const std::size_t entries = std::distance(fs::begin(before), fs::end(before));
        const Url found = uniqueExportURL(folder, kShot, "jpg");
        EXPECT_EQ(found.lastPathComponent(), c.expected);
        EXPECT_EQ(found.deletingLastPathComponent().path(), folder.path());
        const auto after = fs::directory_iterator(folder.path());
        EXPECT_EQ(std::size_t(std::distance(fs::begin(after), fs::end(after))), entries);  // nothing made
    }
}

TEST_F(Destinations, LongNamesAreCutByWholeCharactersToFitTheFolder) {
    // 100 two-byte characters, then a three-byte one: 203 bytes of stem.
    std::string stem;
    for (int i = 0; i < 100; ++i) stem += "\u00e9";
    stem += "\u2603";
    std::string longer = stem + stem;  // 406 bytes
    // For n = 1 the tail is 10 bytes of suffix and 4 of extension, which leaves 241 of the 255
    // bytes for the stem. For n = 10 the tail is 17 bytes and 238 remain: 203 for the first 101
    // characters, then 35 for two-byte ones. Only 17 of those fit, so the name has 254 bytes.
    for (int n : {1, 2, 10, 12345}) {
        const std::string name = numberedFileName({longer, " \u2013 Kelmo"}, n, "jpg");
        EXPECT_LE(name.size(), 255u) << n;
        EXPECT_GE(name.size(), 253u) << n;  // at most one character short of the limit
        // The number starts at 2; the first name carries none. The tail must survive whole, as the
        // cut takes bytes from the stem alone.
        const std::string tail = " \u2013 Kelmo" + (n >= 2 ? " " + std::to_string(n) : std::string()) + ".jpg";
        EXPECT_TRUE(name.ends_with(tail)) << n;
        // The byte of the long stem just after this part shows where the cut fell. In UTF-8 a byte
        // inside a character has 10 as its top bits, so masking with 0xC0 gives 0x80 there and
        // something else at the start of a character.
        const std::string kept = name.substr(0, name.size() - tail.size());
        EXPECT_TRUE(longer.starts_with(kept));
        // Cut between characters: what is kept is whole UTF-8.
        EXPECT_NE(static_cast<unsigned char>(longer[kept.size()]) & 0xC0, 0x80) << n;
    }
    EXPECT_EQ(numberedFileName({"short", " \u2013 Kelmo"}, 1, "tif"), "short \u2013 Kelmo.tif");

    // The folder takes the names the cut gives, numbered ones too.
    const Url folder = makeFolder("long");
    // Creating the file is what takes the name, so the next pass has to move on to the next
    // number. Opening it also proves that the file system accepts a name of that length.
    for (int i = 0; i < 3; ++i) {
        const Url url = uniqueExportURL(folder, {longer, " \u2013 Kelmo"}, "jpg");
        std::ofstream out(url.path());
        ASSERT_TRUE(out) << url.lastPathComponent().size();
    }
    EXPECT_TRUE(uniqueExportURL(folder, {longer, " \u2013 Kelmo"}, "jpg").lastPathComponent().ends_with(
        " \u2013 Kelmo 4.jpg"));
}

TEST_F(Destinations, OnlyRealWritableFoldersPassTheCheck) {
    const Url real = makeFolder("real");
    fs::create_directory_symlink(real.path(), scratch.pathOf("link"));
    scratch.write("file", "x");
    // Passes by not throwing. It has to hold first, or the refusals below could come from the
    // scratch folder itself and not from what each one varies.
    checkWritableFolder(real);
    const auto refusal = [](const Url& url, const WritableTest& writable = {}) {
        return test::messageOf([&] { checkWritableFolder(url, writable); });
    };
    EXPECT_EQ(refusal(folderUrl("link")), kUnwritableFolderMessage);  // a link, even to a folder
    EXPECT_EQ(refusal(folderUrl("file")), kUnwritableFolderMessage);
    EXPECT_EQ(refusal(folderUrl("missing")), kUnwritableFolderMessage);
    // The path starts with a slash, which substr drops because the text before it already ends in
    // one. The folder exists here, yet an address that names a host is refused.
    EXPECT_EQ(refusal(*Url::parse("file://server/" + real.path().substr(1))), kUnwritableFolderMessage);
    EXPECT_EQ(refusal(*Url::parse("https://example.com/folder")), kUnwritableFolderMessage);
    // The same folder that passed above, so the answer of the supplied test alone makes the
    // difference.
    EXPECT_EQ(refusal(real, [](const std::string&) { return false; }), kUnwritableFolderMessage);
    // Naming a file in such a folder fails the same way.
    EXPECT_EQ(test::messageOf([&] { uniqueExportURL(folderUrl("link"), kShot, "jpg"); }), kUnwritableFolderMessage);
    // The supplied test reaches the folder check through the naming call as well.
    EXPECT_EQ(test::messageOf([&] {
                  uniqueExportURL(real, kShot, "jpg", [](const std::string&) { return false; });
              }),
              kUnwritableFolderMessage);
}

TEST_F(Destinations, TheProjectsExportsFolderIsMadeReadyBesideIt) {
    makeFolder("shoot");
    const Url project = scratch.write("shoot/Trip.kelmo", "{}");
    const ExportDestination destination{project, std::nullopt};
    // The location is known before the folder exists; folder() works it out and writableFolder()
    // creates it.
    ASSERT_TRUE(destination.folder());
    // Compared as text, so that a trailing slash would show up as a difference.
    EXPECT_EQ(destination.folder()->string(), Url::fromFilePath(scratch.pathOf("shoot/Exports")).string());
    EXPECT_FALSE(destination.folder()->string().ends_with("/"));

    const Url ready = destination.writableFolder();
    EXPECT_EQ(ready, *destination.folder());
    struct stat info {};
    // lstat does not follow links, so the next check proves a real directory and not a link to
    // one.
    ASSERT_EQ(::lstat(scratch.pathOf("shoot/Exports").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // Open to the owner alone. With the common umask of 022, a folder made with the default mode
    // would read 0755 here.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(destination.writableFolder(), ready);  // already there is ready too
    // A usable folder is returned without asking. The script is empty, so a panel would have ended
    // in no folder at all.
    EXPECT_EQ(destination.prepare(dialogs), ready);
    EXPECT_TRUE(dialogs.panels.empty());

    // A chosen folder wins over the project's.
    const Url chosen = makeFolder("elsewhere");
    // The extra parentheses keep the commas between the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ExportDestination{project, chosen}.folder()), chosen);
    EXPECT_EQ((ExportDestination{project, chosen}.writableFolder()), chosen);
    EXPECT_EQ((ExportDestination{std::nullopt, std::nullopt}.folder()), std::nullopt);
    // A project path with a parent step in it gives no folder, although the address itself parses.
    EXPECT_EQ((ExportDestination{*Url::parse("file:///a/../b/Trip.kelmo"), std::nullopt}.folder()), std::nullopt);
}

TEST_F(Destinations, ExportsFoldersThatCannotBeUsedAreRefused) {
    struct Case {
        const char* what;
        // Builds its files when called and returns the project's address. Each case works in a
        // subfolder of its own, from a to d.
        std::function<Url()> project;
    };
    const Case cases[] = {
        {"a file named Exports beside the project",
         [&] {
             makeFolder("a");
             scratch.write("a/Exports", "x");
             return scratch.write("a/Trip.kelmo", "{}");
         }},
        {"a project file that is a link",
         [&] {
             makeFolder("b");
             const Url real = scratch.write("b/Real.kelmo", "{}");
             fs::create_symlink(real.path(), scratch.pathOf("b/Trip.kelmo"));
             return folderUrl("b/Trip.kelmo");
         }},
        {"a project file that is missing", [&] { return folderUrl("c/Trip.kelmo"); }},
        {"an Exports link to a folder",
         [&] {
             makeFolder("d");
             // The link leads to a real folder, and that is still not enough: Exports has to be a
             // directory itself.
             fs::create_directory_symlink(makeFolder("real").path(), scratch.pathOf("d/Exports"));
             return scratch.write("d/Trip.kelmo", "{}");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ExportDestination destination{c.project(), std::nullopt};
        EXPECT_EQ(test::messageOf([&] { destination.writableFolder(); }), kUnwritableFolderMessage);
    }
    // With neither a project nor a chosen folder there is nothing to refuse, so the sentence asks
    // for a folder instead.
    EXPECT_EQ(test::messageOf([&] { ExportDestination{}.writableFolder(); }), kChooseFolderMessage);
}

TEST_F(Destinations, PreparingAsksWhereTheFolderCannotBeUsed) {
    makeFolder("shoot");
    const Url project = scratch.write("shoot/Trip.kelmo", "{}");
    const Url other = makeFolder("other");
    const WritableTest never = [](const std::string&) { return false; };

    // Nothing to go by: the panel with the plain question.
    dialogs.answers = {other};
    EXPECT_EQ(ExportDestination{}.prepare(dialogs), other);
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].title, "Export destination");
    EXPECT_EQ(dialogs.panels[0].message, kChooseFolderMessage);
    EXPECT_EQ(dialogs.panels[0].prompt, "Export here");
    EXPECT_EQ(dialogs.panels[0].startIn, std::nullopt);

    // A chosen folder that went away: the panel with the failure, starting there.
    dialogs = {};
    // The project could offer its Exports folder here, but a chosen folder that fails is not
    // quietly replaced by it; the person is asked.
    const ExportDestination gone{project, folderUrl("gone")};
    dialogs.answers = {other};
    EXPECT_EQ(gone.prepare(dialogs), other);
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].message, kUnwritableFolderMessage);
    EXPECT_EQ(dialogs.panels[0].startIn, folderUrl("gone"));
    EXPECT_TRUE(dialogs.granted.empty());

    // The project's Exports folder unusable, another folder picked: it is used, no grant.
    dialogs = {};
    const ExportDestination here{project, std::nullopt};
    dialogs.answers = {other};
    // A refused pick ends in an alert and no folder. The panel is not shown a second time.
    EXPECT_EQ(here.prepare(dialogs, never), std::nullopt);  // the picked folder is unwritable too
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].message,
              "Choose \u201cshoot\u201d to allow Kelmo to use its Exports subfolder, or choose another folder just "
              "for this export.");
    EXPECT_EQ(dialogs.panels[0].startIn, folderUrl("shoot"));
    EXPECT_EQ(dialogs.alerts, std::vector<std::string>{kUnwritableFolderMessage});

    bool allowed = false;
    // Refuses until the panel has been shown, then accepts, as when picking a folder is what gives
    // access to it.
    const WritableTest untilAsked = [&](const std::string&) { return allowed; };
    dialogs = {};
    dialogs.onPanel = [&] { allowed = true; };
    dialogs.answers = {other};
    // The pick counts for this export alone, so no lasting grant is recorded.
    EXPECT_EQ(here.prepare(dialogs, untilAsked), other);
    EXPECT_TRUE(dialogs.granted.empty());

    // The project's own folder picked, and it works now: a grant for it, into Exports.
    allowed = false;
    dialogs = {};
    dialogs.onPanel = [&] { allowed = true; };
    dialogs.answers = {Url::fromFilePath(scratch.pathOf("shoot"), true)};  // a trailing slash is dropped
    const std::optional<Url> exports = here.prepare(dialogs, untilAsked);
    // The person picked the project's folder, but the export goes into Exports inside it. The
    // grant below names the picked folder, not the result.
    EXPECT_EQ(exports, here.folder());
    ASSERT_EQ(dialogs.granted.size(), 1u);
    EXPECT_EQ(dialogs.granted[0], folderUrl("shoot"));

    // Picked but still unusable: asked again for another destination.
    fs::remove_all(scratch.pathOf("shoot/Exports"));
    // A plain file now holds the name, so picking the project's folder cannot help, however
    // writable it is.
    scratch.write("shoot/Exports", "a file now");
    dialogs = {};
    // The first answer meets the blocked Exports and the second goes to the panel that follows.
    // The grant waits for a usable Exports, so none is recorded.
    dialogs.answers = {folderUrl("shoot"), other};
    EXPECT_EQ(here.prepare(dialogs), other);
    ASSERT_EQ(dialogs.panels.size(), 2u);
    EXPECT_EQ(dialogs.panels[1].message, kUnusableExportsMessage);
    EXPECT_TRUE(dialogs.granted.empty());

    // Cancelling answers none.
    dialogs = {};
    EXPECT_EQ(here.prepare(dialogs), std::nullopt);
    EXPECT_EQ(dialogs.panels.size(), 1u);
}

TEST_F(Destinations, ThePanelAcceptsOnlyWritableFolders) {
    const Url chosen = makeFolder("chosen");
    fs::create_directory_symlink(chosen.path(), scratch.pathOf("link"));
    const ExportDestination destination{std::nullopt, chosen};

    dialogs.answers = {folderUrl("link")};
    // The link leads to a folder that would pass, so the refusal is about the link. The button
    // differs from the one prepare showed above.
    EXPECT_EQ(destination.choose(dialogs, false, std::nullopt), std::nullopt);
    EXPECT_EQ(dialogs.alerts, std::vector<std::string>{kUnwritableFolderMessage});
    ASSERT_EQ(dialogs.panels.size(), 1u);
    EXPECT_EQ(dialogs.panels[0].prompt, "Choose");
    EXPECT_EQ(dialogs.panels[0].message, kChooseFolderMessage);
    EXPECT_EQ(dialogs.panels[0].startIn, chosen);

    dialogs = {};
    dialogs.answers = {chosen};
    // A sentence handed in replaces the standard question on the panel.
    EXPECT_EQ(destination.choose(dialogs, false, "Why"), chosen);
    EXPECT_EQ(dialogs.panels[0].message, "Why");
    EXPECT_TRUE(dialogs.alerts.empty());
    EXPECT_TRUE(dialogs.granted.empty());
}

}  // namespace
}  // namespace kelmo
