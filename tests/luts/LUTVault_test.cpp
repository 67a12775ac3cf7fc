// The personal LUT library on real folders made by the tests: naming, identity,
// favourites, the catalog's strict reading and the refusals.
#include "luts/LUTVault.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dispatch/QueueExecutor.h"
#include "platform/pixel/RenderContext.h"
#include "support/BoxWriter.h"
#include "support/FailureText.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// A two-point 3D cube whose values depend on `seed`, so different seeds give different
// files (and different lattices).
std::string cubeText(int seed) {
    std::string text = "TITLE \"t" + std::to_string(seed) + "\"\nLUT_3D_SIZE 2\n";
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                const double shift = 0.001 * (seed % 100);
                text += std::to_string(r * 0.9 + shift) + " " + std::to_string(g * 0.9) + " " +
                        std::to_string(b * 0.9) + "\n";
            }
    return text;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Library {
    test::ScratchFolder scratch;
    fs::path root{scratch.path()};
    fs::path folder = root / "data" / "Kelmo" / "LUTs";
    fs::path temporary = root / "tmp";
    LUTVault vault{folder.string(), QueueExecutor::serial("test.vault"), temporary.string()};
    int seed = 0;

    Library() { fs::create_directories(temporary); }

    // A new, different .cube file below the scratch root.
    Url cube(const std::string& relative) { return write(relative, cubeText(++seed)); }
    Url write(const std::string& relative, const std::string& bytes) {
        fs::create_directories((root / relative).parent_path());
        return scratch.write(relative, bytes);
    }
    LUTVault::Asset asset(const Url& url, std::string name = {}) {
        if (name.empty()) {
            name = url.lastPathComponent();
            name.resize(name.size() - 5);
        }
        return {name, url, std::nullopt};
    }
    LUTVault::Saved save(const LUTVault::Asset& a, std::optional<bool> favorite = std::nullopt) {
        return vault.save(a, favorite);
    }
    std::string catalogText() const { return readText(folder / "Library.json"); }
    void writeCatalog(const std::string& text) {
        fs::create_directories(folder);
        std::ofstream(folder / "Library.json", std::ios::binary) << text;
    }
    bool temporaryIsEmpty() const { return fs::is_empty(temporary); }
    std::vector<std::string> savedNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".cube") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST(LUTVault, AnEmptyLibraryIsMadeByTheFirstSave) {
    Library l;
    const auto empty = l.vault.load();
    EXPECT_TRUE(empty.entries.empty());
    EXPECT_EQ(empty.folder, Url::fromFilePath(l.folder.string(), true));
    EXPECT_FALSE(fs::exists(l.root / "data")) << "a load creates nothing";

    const auto saved = l.save(l.asset(l.cube("in/Teal.cube")));
    EXPECT_EQ(saved.id.size(), 44u);
    ASSERT_EQ(saved.catalog.entries.size(), 1u);
    EXPECT_EQ(saved.catalog.entries.at(saved.id), (LUTVault::Entry{"Teal.cube", std::nullopt, false}));
    EXPECT_EQ(readText(l.folder / "Teal.cube"), cubeText(1));
    // Compact, "builtIn" left out, and "/" written as "\/" as the JSON writer does.
    std::string escaped;
    for (char c : saved.id) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
    EXPECT_EQ(l.catalogText(), "{\"" + escaped + "\":{\"filename\":\"Teal.cube\",\"favorite\":false}}");
    EXPECT_EQ(l.vault.load(), saved.catalog);
    EXPECT_TRUE(l.temporaryIsEmpty());
}

TEST(LUTVault, NamesFollowTheLibrarysRules) {
    Library l;
    const std::string ascii300(300, 'a');
    std::string twoByte;
    for (int i = 0; i < 150; ++i) twoByte += "\xC3\xA9";
    std::string twoByte110;
    for (int i = 0; i < 110; ++i) twoByte110 += "\xC3\xA9";
    const struct {
        std::string name;
        std::string filename;
    } cases[] = {
        {"Teal", "Teal.cube"},
        {"Teal", "Teal 2.cube"},  // another file of the same name
        {"Teal", "Teal 3.cube"},
        {"Mono", "Mono 2.cube"},  // a built-in look's name is never a file's
        {"mono", "mono.cube"},    // built-in names compare exactly
        {"  ..night  ", "night.cube"},
        {"   ", "Look.cube"},
        {"...", "Look 2.cube"},
        {"Look", "Look 3.cube"},
        {"a/b", "a-b.cube"},
        {ascii300, std::string(220, 'a') + ".cube"},
        {twoByte, twoByte110 + ".cube"},
        {"Cafe\xCC\x81 d\xE2\x80\x8D", "Cafe\xCC\x81 d\xE2\x80\x8D.cube"},
    };
    for (const auto& c : cases) {
        const auto saved = l.save(l.asset(l.cube("in/" + std::to_string(l.seed) + ".cube"), c.name));
        EXPECT_EQ(saved.catalog.entries.at(saved.id).filename, c.filename) << c.name;
    }
    // A cut never splits a character: 219 bytes and an "é" keep 219.
    const auto cut = l.save(l.asset(l.cube("in/cut.cube"), std::string(219, 'b') + "\xC3\xA9\xC3\xA9"));
    EXPECT_EQ(cut.catalog.entries.at(cut.id).filename, std::string(219, 'b') + ".cube");

    const auto options = LUTVault::entriesAsOptions(l.vault.load(), false, false);
    std::vector<std::string> names;
    for (const auto& o : options) names.push_back(o.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "Mono 2"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Mono"), names.end());
    EXPECT_TRUE(l.temporaryIsEmpty());
}

TEST(LUTVault, TheSameBytesAreOneEntryAndWriteNothing) {
    Library l;
    const Url a = l.cube("a/Teal.cube");
    const auto first = l.save(l.asset(a));
    const std::string catalog = l.catalogText();
    struct stat before {};
    ASSERT_EQ(::stat((l.folder / "Library.json").c_str(), &before), 0);

    const Url copy = l.write("b/Other name.cube", cubeText(1));
    for (const Url& url : {a, copy}) {
        const auto again = l.save(l.asset(url));
        EXPECT_EQ(again.id, first.id);
        EXPECT_EQ(again.catalog, first.catalog);
    }
    struct stat after {};
    ASSERT_EQ(::stat((l.folder / "Library.json").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the catalog was not rewritten";
    EXPECT_EQ(l.catalogText(), catalog);
    EXPECT_EQ(l.savedNames(), std::vector<std::string>{"Teal.cube"});
}

TEST(LUTVault, FavouritesCopyInAndToggleOnlyTheirFlag) {
    Library l;
    const Url star = l.cube("a/Star.cube"), plain = l.cube("a/Plain.cube");
    const auto starred = l.save(l.asset(star), true);
    EXPECT_TRUE(starred.catalog.entries.at(starred.id).favorite);
    const auto unstarred = l.save(l.asset(plain), false);
    EXPECT_FALSE(unstarred.catalog.entries.at(unstarred.id).favorite);
    const auto gone = l.save(l.asset(l.cube("a/Gone.cube")));
    EXPECT_EQ(gone.catalog.entries.size(), 3u);

    // A file deleted by hand leaves the catalog at the next load and the next write.
    fs::remove(l.folder / "Gone.cube");
    EXPECT_EQ(l.vault.load().entries.size(), 2u);
    EXPECT_NE(l.catalogText().find("Gone.cube"), std::string::npos) << "a load writes nothing";

    const auto toggled = l.save(l.asset(star), false);
    LUTVault::Catalog expected = unstarred.catalog;
    expected.entries.at(starred.id).favorite = false;
    EXPECT_EQ(toggled.catalog, expected);
    EXPECT_EQ(l.catalogText().find("Gone.cube"), std::string::npos);
    EXPECT_EQ(l.vault.load(), expected);
    // The value is written even when it equals the old flag.
    EXPECT_EQ(l.save(l.asset(plain), false).catalog, expected);
}

TEST(LUTVault, ALinkOrFolderInPlaceOfASavedFileIsReported) {
    for (const bool link : {true, false}) {
        Library l;
        l.save(l.asset(l.cube("a/Teal.cube")));
        fs::remove(l.folder / "Teal.cube");
        if (link) {
            fs::create_symlink(l.root / "a" / "Teal.cube", l.folder / "Teal.cube");
        } else {
            fs::create_directory(l.folder / "Teal.cube");
        }
        const std::string sentence = "Restore the saved copy of Teal.cube in your LUT library.";
        EXPECT_EQ(test::failureText([&] { l.vault.load(); }), sentence) << link;
        const std::string catalog = l.catalogText();
        EXPECT_EQ(test::failureText([&] { l.save(l.asset(l.cube("a/Other.cube"))); }), sentence) << link;
        EXPECT_EQ(l.catalogText(), catalog);
        EXPECT_EQ(l.savedNames(), std::vector<std::string>{"Teal.cube"}) << "nothing new was saved";
    }
    // A link to nothing counts as nothing: the entry is left out.
    Library l;
    l.save(l.asset(l.cube("a/Teal.cube")));
    fs::remove(l.folder / "Teal.cube");
    fs::create_symlink(l.root / "missing.cube", l.folder / "Teal.cube");
    EXPECT_TRUE(l.vault.load().entries.empty());
}

TEST(LUTVault, TheCatalogIsReadStrictly) {
    const std::string id = "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=";
    const std::string malformed =
        "The LUT library’s catalog couldn’t be read because it isn’t in the correct format.";
    const struct {
        std::string text;
        std::string failure;  // empty: the load succeeds
        std::size_t entries = 0;
    } cases[] = {
        {"{\"" + id + "\":{\"filename\":\"Teal.cube\",\"favorite\":true}}", "", 1},
        {"{\"" + id + "\":{\"filename\":\"Teal.cube\",\"favorite\":true,\"builtIn\":null,\"x\":[1]}}", "", 1},
        {"{\"" + id + "\":{\"filename\":\"Teal.cube\"}}", malformed},
        {"{\"" + id + "\":{\"filename\":\"Teal.cube\",\"favorite\":1}}", malformed},
        {"{\"" + id + "\":{\"filename\":7,\"favorite\":true}}", malformed},
        {"[]", malformed},
        {"{\"a\":", malformed},
        {"not json", malformed},
        {"{\"" + id + "\":{\"filename\":\"Teal.CUBE\",\"favorite\":true}}", "The saved LUT catalog is invalid."},
        {"{\"" + id + "\":{\"filename\":\"a/Teal.cube\",\"favorite\":true}}", "The saved LUT catalog is invalid."},
        {"{\"" + id + "\":{\"filename\":\"Te\\u0000al.cube\",\"favorite\":true}}", "The saved LUT catalog is invalid."},
        {"{\"look:Sepia\":{\"filename\":\"Teal.cube\",\"builtIn\":\"Sepia\",\"favorite\":true}}",
         "The saved LUT catalog is invalid."},
        {"{\"look:Winter\":{\"filename\":\"Teal.cube\",\"builtIn\":\"Mono\",\"favorite\":true}}",
         "The saved LUT catalog is invalid."},
        {"{\"look:Mono\":{\"filename\":\"Teal.cube\",\"builtIn\":\"Mono\",\"favorite\":false}}", "", 1},
        {"{}", "", 0},
    };
    for (const auto& c : cases) {
        Library l;
        l.write("Teal.cube", cubeText(1));
        l.writeCatalog(c.text);
        fs::copy_file(l.root / "Teal.cube", l.folder / "Teal.cube");
        if (c.failure.empty()) {
            EXPECT_EQ(l.vault.load().entries.size(), c.entries) << c.text;
            continue;
        }
        EXPECT_EQ(test::failureText([&] { l.vault.load(); }), c.failure) << c.text;
        // Saves fail with the same sentence, so the catalog is never overwritten.
        EXPECT_EQ(test::failureText([&] { l.save(l.asset(l.cube("a/New.cube")), true); }), c.failure) << c.text;
        EXPECT_EQ(l.catalogText(), c.text);
        EXPECT_EQ(l.savedNames(), std::vector<std::string>{"Teal.cube"});
    }
}

TEST(LUTVault, ReadsAreBoundedAndRefuseWhatIsNoCubeFile) {
    Library l;
    const auto sized = [&](const std::string& name, off_t size) {
        const Url url = l.write(name, "");
        EXPECT_EQ(::truncate(url.path().c_str(), size), 0);
        return url;
    };
    EXPECT_EQ(LUTVault::readImport(l.asset(sized("max.cube", 47'999'999))).size(), 47'999'999u);
    const std::string tooLarge = "Choose a .cube file smaller than 48 MB.";
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport(l.asset(sized("big.cube", 48'000'000))); }), tooLarge);
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport(l.asset(sized("empty.cube", 0))); }), tooLarge);
    fs::create_directories(l.root / "folder.cube");
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport(l.asset(Url::fromFilePath((l.root / "folder.cube").string()))); }),
              tooLarge);
    ASSERT_EQ(::mkfifo((l.root / "pipe.cube").c_str(), 0600), 0);
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport(l.asset(Url::fromFilePath((l.root / "pipe.cube").string()))); }),
              tooLarge);
    EXPECT_EQ(LUTVault::readImport(l.asset(l.write("UPPER.CUBE", "abc"), "UPPER")).size(), 3u);

    const std::string local = "Choose a local .cube file.";
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport(l.asset(l.write("look.txt", "abc"), "look")); }), local);
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport({"Teal", std::nullopt, std::nullopt}); }), local);
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport({"Teal", Url::parse("https://a.b/c.cube"), std::nullopt}); }),
              local);
    EXPECT_EQ(test::failureText([&] { LUTVault::readImport(l.asset(Url::fromFilePath((l.root / "none.cube").string()))); }),
              "The file “none.cube” couldn’t be opened because there is no such file.");
}

TEST(LUTVault, IdentitiesAreDigestsOrBuiltInNames) {
    Library l;
    EXPECT_EQ(LUTVault::assetID(l.asset(l.write("abc.cube", "abc"))), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(LUTVault::assetID({"Winter", std::nullopt, std::nullopt}), "look:Winter");
    // A file named like a built-in look still has a digest.
    EXPECT_EQ(LUTVault::assetID(l.asset(l.write("Mono.cube", "abc"))).size(), 44u);
    EXPECT_EQ(test::failureText([&] { LUTVault::assetID({"Sepia", std::nullopt, std::nullopt}); }),
              "This look is unavailable.");
    EXPECT_EQ(test::failureText([&] { LUTVault::assetID({"mono", std::nullopt, std::nullopt}); }),
              "This look is unavailable.");
}

TEST(LUTVault, AChangedLatticeIsRefusedAndLeavesNothing) {
    Library l;
    const Url url = l.cube("a/Teal.cube");
    const Cube seen = Cube::load(url);
    l.write("a/Teal.cube", cubeText(50));
    EXPECT_EQ(test::failureText([&] { l.save({"Teal", url, seen}); }),
              "The LUT changed on disk. Reload it before saving or sharing.");
    EXPECT_FALSE(fs::exists(l.folder / "Library.json"));
    EXPECT_TRUE(!fs::exists(l.folder) || l.savedNames().empty());
    EXPECT_TRUE(l.temporaryIsEmpty());

    // The cube the user saw still in the file: saved. A file that is no cube: the
    // reader's sentence, and no temporary copy left.
    l.write("a/Teal.cube", cubeText(1));
    EXPECT_NO_THROW(l.save({"Teal", url, seen}));
    const Url broken = l.write("a/Broken.cube", "LUT_3D_SIZE 2\n0 0 0\n");
    EXPECT_EQ(test::failureText([&] { l.save(l.asset(broken)); }),
              "Use a unit-range 1D .cube or a 3D .cube with 2–65 points per side.");
    EXPECT_TRUE(l.temporaryIsEmpty());
    EXPECT_EQ(l.savedNames(), std::vector<std::string>{"Teal.cube"});
}

TEST(LUTVault, ListingsSortByValueAndLeaveOutWhatIsAsked) {
    Library l;
    l.save(l.asset(l.cube("a/Look 10.cube")), true);
    l.save(l.asset(l.cube("a/Look 2.cube")));
    l.save(l.asset(l.cube("a/alpha.cube")), true);
    l.save({"Mono", std::nullopt, std::nullopt}, true);
    const auto catalog = l.vault.load();
    const auto names = [](const std::vector<LUTOption>& options) {
        std::vector<std::string> out;
        for (const auto& o : options) out.push_back(o.name + (o.url ? "@" + o.url->lastPathComponent() : ""));
        return out;
    };
    EXPECT_EQ(names(LUTVault::entriesAsOptions(catalog, false, false)),
              (std::vector<std::string>{"alpha@alpha.cube", "Look 2@Look 2.cube", "Look 10@Look 10.cube", "Mono"}));
    EXPECT_EQ(names(LUTVault::entriesAsOptions(catalog, true, false)),
              (std::vector<std::string>{"alpha@alpha.cube", "Look 10@Look 10.cube", "Mono"}));
    EXPECT_EQ(names(LUTVault::entriesAsOptions(catalog, true, true)),
              (std::vector<std::string>{"alpha@alpha.cube", "Look 10@Look 10.cube"}));

    // An option swaps for its saved copy only through a file entry's id.
    const LUTOption outside{"Look 2", Url::fromFilePath((l.root / "a/Look 2.cube").string())};
    const std::string id = LUTVault::assetID(l.asset(*outside.url));
    EXPECT_EQ(LUTVault::option(catalog, outside, id),
              (LUTOption{"Look 2", catalog.folder.appendingPathComponent("Look 2.cube")}));
    EXPECT_EQ(LUTVault::option(catalog, outside, std::nullopt), outside);
    EXPECT_EQ(LUTVault::option(catalog, outside, std::string("unknown")), outside);
    const LUTOption mono{"Mono", std::nullopt};
    EXPECT_EQ(LUTVault::option(catalog, mono, std::string("look:Mono")), mono);
}

TEST(LUTVault, ABuiltInLookIsBakedIntoACube) {
    Library l;
    const auto saved = l.save({"Mono", std::nullopt, std::nullopt});
    EXPECT_EQ(saved.id, "look:Mono");
    EXPECT_EQ(saved.catalog.entries.at("look:Mono"), (LUTVault::Entry{"Mono.cube", std::string("Mono"), false}));
    const Cube baked = Cube::load(Url::fromFilePath((l.folder / "Mono.cube").string()));
    ASSERT_EQ(baked.dimension, 33);
    // Black and white: every lattice point grey, and white stays white.
    const auto& lattice = *baked.data;
    for (std::size_t i = 0; i < lattice.size(); i += 4 * 97) {
        EXPECT_NEAR(lattice[i], lattice[i + 1], 1e-4) << i;
        EXPECT_NEAR(lattice[i + 1], lattice[i + 2], 1e-4) << i;
    }
    EXPECT_NEAR(lattice[lattice.size() - 4], 1.0, 0.01);
    // Saved again: the entry is there, nothing is written.
    EXPECT_EQ(l.save({"Mono", std::nullopt, std::nullopt}).catalog, saved.catalog);

    // Winter is a cube: without it there is nothing to bake. A name that is no look.
    EXPECT_EQ(test::failureText([&] { l.save({"Winter", std::nullopt, std::nullopt}); }), "This look is unavailable.");
    EXPECT_EQ(test::failureText([&] { l.save({"Sepia", std::nullopt, std::nullopt}); }), "This look is unavailable.");
    const Cube inverted = Cube::load(l.write("inv.cube", "LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n"));
    const auto winter = l.save({"Winter", std::nullopt, inverted}, true);
    EXPECT_EQ(winter.catalog.entries.at("look:Winter"), (LUTVault::Entry{"Winter.cube", std::string("Winter"), true}));
    const Cube bakedWinter = Cube::load(Url::fromFilePath((l.folder / "Winter.cube").string()));
    EXPECT_NEAR(bakedWinter.data->at(0), 1.0, 1e-3);  // black becomes white
    EXPECT_NEAR(bakedWinter.data->back() - 1, 0.0, 1e-6);  // alpha
    EXPECT_NEAR(bakedWinter.data->at(bakedWinter.data->size() - 2), 0.0, 1e-3);  // white becomes black
}

TEST(LUTVault, PlantedLinksAreNeverWrittenThrough) {
    Library l;
    fs::create_directories(l.folder);
    const fs::path target = l.root / "elsewhere.cube";
    fs::create_symlink(target, l.folder / "Teal.cube");
    const auto saved = l.save(l.asset(l.cube("a/Teal.cube")));
    EXPECT_EQ(saved.catalog.entries.at(saved.id).filename, "Teal 2.cube");
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(l.folder / "Teal.cube"));

    // A link in place of the catalog: refused, and the file it points to stays as it was.
    Library m;
    m.write("real.json", "{}");
    fs::create_directories(m.folder);
    fs::create_symlink(m.root / "real.json", m.folder / "Library.json");
    const std::string unreadable = "The LUT library’s catalog couldn’t be read.";
    EXPECT_EQ(test::failureText([&] { m.vault.load(); }), unreadable);
    EXPECT_EQ(test::failureText([&] { m.save(m.asset(m.cube("a/Teal.cube"))); }), unreadable);
    EXPECT_EQ(readText(m.root / "real.json"), "{}");
    EXPECT_TRUE(fs::is_symlink(m.folder / "Library.json"));
    EXPECT_TRUE(m.savedNames().empty());
}

TEST(LUTVault, ACatalogThatCannotBeWrittenTakesTheNewFileBack) {
    Library l;
    // Three entries with long names make a catalog larger than the small file below.
    for (const char* name : {"A rather long name for a look number one", "A rather long name for a look number two",
                             "A rather long name for a look number three"})
        l.save(l.asset(l.cube("a/" + std::to_string(l.seed) + ".cube"), name));
    const std::string catalog = l.catalogText();
    const Url small = l.write("b/Small.cube", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
    ASSERT_LT(fs::file_size(small.path()), catalog.size());

    // Files may grow no larger than the LUT: its copy is written, the catalog is not.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit limited = old;
    limited.rlim_cur = fs::file_size(small.path()) + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string failure = test::failureText([&] { l.save(l.asset(small)); });
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(failure, "The file “Library.json” couldn’t be saved because it is too large for the volume.");
    EXPECT_EQ(l.catalogText(), catalog);
    EXPECT_FALSE(fs::exists(l.folder / "Small.cube"));
    EXPECT_EQ(l.savedNames().size(), 3u);
    EXPECT_TRUE(l.temporaryIsEmpty());
}

TEST(LUTVault, TheSharedLibraryLivesInTheUsersDataFolder) {
    const auto& shared = LUTVault::shared();
    EXPECT_EQ(&shared, &LUTVault::shared());
    const std::string path = shared->folderPath();
    EXPECT_TRUE(path.size() > 11 && path.substr(path.size() - 11) == "/Kelmo/LUTs") << path;
}

}  // namespace
}  // namespace kelmo
