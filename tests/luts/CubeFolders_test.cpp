// The .cube folder search on a tree made by the test, and the header check's table.
#include "luts/CubeFolders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/BoxWriter.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// The span only borrows the bytes of head, which lives until the call returns.
bool accepts(const std::string& head) {
    return cubeHeaderDescribesOneTable(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
}

// 3D sizes pass from 2 to 65 and 1D sizes from 2 to 65536, as whole numbers: "+33" passes, "2.0"
// does not. Domain and input range lines must spell 0 to 1, in whatever number form, and a head
// with both a 1D and a 3D size is refused.
TEST(CubeFolders, TheHeaderCheckWantsExactlyOneTable) {
    // 2 + 8200 + 1 = 8203 bytes, so a size line placed after it starts past the 8,192 that are
    // looked at.
    const std::string padding = "# " + std::string(8200, 'x') + "\n";
    const struct {
        std::string head;
        bool accepted;
    } cases[] = {
        {"LUT_3D_SIZE 33\n0 0 0\n0.5 0.5 0.5\n", true},
        {"LUT_3D_SIZE 65\n", true},
        {"LUT_3D_SIZE 66\n", false},
        {"LUT_3D_SIZE 2\n", true},
        {"LUT_3D_SIZE 1\n", false},
        {"LUT_3D_SIZE 33 33\n", false},
        {"LUT_3D_SIZE 2.0\n", false},
        {"LUT_3D_SIZE +33\n", true},
        {"LUT_1D_SIZE 65536\n", true},
        {"LUT_1D_SIZE 65537\n", false},
        {"LUT_1D_SIZE 2\n", true},
        {"LUT_1D_SIZE 1\n", false},
        {"LUT_1D_SIZE 1024\nLUT_3D_SIZE 33\n", false},
        {"LUT_3D_SIZE 66\nLUT_3D_SIZE 17\n", true},  // a later size line sets the flag again
        {"LUT_3D_SIZE 17\nLUT_3D_SIZE 66\n", false},
        {"DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1.0 1 1e0\nLUT_3D_SIZE 2\n", true},
        {"DOMAIN_MAX 1 1 2\nLUT_3D_SIZE 2\n", false},
        {"DOMAIN_MIN 0 0\nLUT_3D_SIZE 2\n", false},
        {"DOMAIN_MIN -0 0 0.0\nLUT_3D_SIZE 2\n", true},
        {"LUT_3D_INPUT_RANGE 0 1.5\nLUT_3D_SIZE 2\n", false},
        {"LUT_3D_INPUT_RANGE -0 1.000\nLUT_3D_SIZE 2\n", true},
        {"LUT_1D_INPUT_RANGE 0 1\nLUT_1D_SIZE 2\n", true},
        {"LUT_1D_INPUT_RANGE 0 x\nLUT_1D_SIZE 2\n", false},
        {"lut_3d_size 33\n", false},  // keywords are exact
        {"LUT_3D_SIZE 17 # seventeen\n", true},
        {"# LUT_3D_SIZE 17\n", false},
        {"TITLE \"LUT_1D_SIZE 4\"\nLUT_3D_SIZE 17\n", true},  // a title line is skipped
        {"Some text\nLUT_3D_SIZE 2\n", true},
        {"0 0 0\nLUT_3D_SIZE 2\n", false},  // a size after the first row is never seen
        {"-0.25 0 0\nLUT_3D_SIZE 2\n", false},
        {padding + "LUT_3D_SIZE 2\n", false},  // nor one beyond the first 8,192 bytes
        {"\xEF\xBB\xBFLUT_3D_SIZE 2\n", true},
        {"TITLE a\rLUT_3D_SIZE 2\r0 0 0\r", true},
        {"TITLE a\r\nLUT_3D_SIZE 2\r\n0 0 0\r\n", true},
        {"LUT_3D_SIZE\xC2\xA0" "2\n", true},  // Unicode white space separates words
        {"LUT_3D_SIZE\xE2\x80\x8B" "2\n", false},
        {"\xFF\xFE LUT_3D_SIZE 2\nLUT_3D_SIZE 2", true},
        {"", false},
        {"TITLE only\n", false},
    };
    // Expectations rather than assertions, so one wrong row does not hide the rest; the text is
    // cut to 60 characters to keep the long padding out of the message.
    for (const auto& c : cases) EXPECT_EQ(accepts(c.head), c.accepted) << c.head.substr(0, 60);
}

// One row is enough even though a size of 2 calls for 2 × 2 × 2 = 8, because the search judges a
// file by its head and does not count rows.
std::string validCube(int points = 2) { return "LUT_3D_SIZE " + std::to_string(points) + "\n0 0 0\n"; }

// The searched root is a folder inside the scratch folder, which leaves room beside it for files
// and links that lie outside the search. scratch must be declared before root, whose path is built
// from it.
struct Tree {
    test::ScratchFolder scratch;
    fs::path root{fs::path(scratch.path()) / "LUTs"};

    void file(const std::string& relative, const std::string& text = validCube()) {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is written out and closed by the end of this
        // statement, before a search can read it. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    Url url() const { return Url::fromFilePath(root.string(), true); }
    // Gives paths relative to root in the order of the search. An empty list stands for root
    // itself, so a search of no folders has to call findCubeFiles directly, and so does one whose
    // results lie outside root.
    std::vector<std::string> found(std::vector<Url> folders = {}) const {
        if (folders.empty()) folders = {url()};
        std::vector<std::string> out;
        for (const Url& u : findCubeFiles(folders, CancellationToken())) {
            const std::string path = u.path();
            // The extra one drops the slash after root.
            out.push_back(path.substr(root.string().size() + 1));
        }
        return out;
    }
};

TEST(CubeFolders, TheSearchKeepsTheNamesDepthsAndHeadersItShould) {
    Tree t;
    // Files given no text get a valid header, so for them only the name, the depth or the kind of
    // file decides.
    t.file("a.cube");
    t.file("LOOK.CUBE");
    t.file(".cube");
    t.file("x.cub");
    t.file(".hidden.cube");
    t.file("ab.cube.txt");
    t.file("bad.cube", "LUT_3D_SIZE 66\n");
    t.file("both.cube", "LUT_1D_SIZE 1024\nLUT_3D_SIZE 33\n");
    t.file("Film.cube/inner.cube");      // a folder named like a file is entered
    t.file("Looks.bundle/b.cube");       // no packages here: entered too
    t.file(".hidden/c.cube");
    t.file("1/2/3/4/5/deep5.cube");      // five levels below: found
    t.file("1/2/3/4/5/6/deep6.cube");    // six: not
    t.file("name \xFF.cube");            // not UTF-8
    fs::create_symlink(t.root / "a.cube", t.root / "link.cube");
    fs::create_directories(t.scratch.path() + "/outside");
    // This file is valid and lies outside root, so it could be listed only by following the linked
    // folder.
    std::ofstream(t.scratch.path() + "/outside/far.cube") << validCube();
    fs::create_directory_symlink(fs::path(t.scratch.path()) / "outside", t.root / "linked folder");
    // No one writes to this pipe, so a plain blocking open for reading would wait for ever and
    // hang the test.
    ASSERT_EQ(::mkfifo((t.root / "x.cube").c_str(), 0600), 0);  // a pipe never blocks the walk

    // The order goes by file name without regard to case, not by path: a, b, deep5, inner, LOOK.
    // Plain byte order would put LOOK first.
    EXPECT_EQ(t.found(), (std::vector<std::string>{"a.cube", "Looks.bundle/b.cube", "1/2/3/4/5/deep5.cube",
                                                   "Film.cube/inner.cube", "LOOK.CUBE"}));
}

// Numbers in names compare by value, so 2 comes before 10. same.cube and Same.cube tie when case
// is ignored, and then the path puts a/ before b/; Z.cube comes last although its folder is a.
TEST(CubeFolders, ResultsSortByNameThenPathAndAppearOnce) {
    Tree t;
    t.file("Look 10.cube");
    t.file("Look 2.cube");
    t.file("b/Same.cube");
    t.file("a/same.cube");
    t.file("a/Z.cube");
    const Url sub = Url::fromFilePath((t.root / "a").string(), true);
    // The folder twice and one of its subfolders beside it: every file once.
    EXPECT_EQ(t.found({t.url(), t.url(), sub}),
              (std::vector<std::string>{"Look 2.cube", "Look 10.cube", "a/same.cube", "b/Same.cube", "a/Z.cube"}));
    // A folder given through a link is walked; its files keep the link's path.
    fs::create_directory_symlink(t.root / "b", fs::path(t.scratch.path()) / "via");
    // A link handed in as the starting folder is followed, unlike one met during the walk.
    const auto linked = findCubeFiles({Url::fromFilePath(t.scratch.path() + "/via")}, CancellationToken());
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_EQ(linked[0].path(), t.scratch.path() + "/via/Same.cube");
}

TEST(CubeFolders, CancellationAndMissingFoldersGiveEmptyLists) {
    Tree t;
    t.file("a.cube");
    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_TRUE(findCubeFiles({t.url()}, cancelled).empty());
    std::unordered_set<Url> found;
    // The walk returns false when cancelled but true for a folder that does not exist, which
    // counts as finished with nothing found.
    EXPECT_FALSE(walkCubeFolder(t.url(), 1, found, cancelled));
    EXPECT_TRUE(walkCubeFolder(Url::fromFilePath("/nonexistent/folder", true), 1, found, CancellationToken()));
    EXPECT_TRUE(found.empty());
    // Called directly because found() would replace the empty list with root.
    EXPECT_TRUE(findCubeFiles({}, CancellationToken()).empty());
    // A missing folder does not stop the search from going on to the next one.
    EXPECT_EQ(t.found({Url::fromFilePath("/nonexistent"), t.url()}), std::vector<std::string>{"a.cube"});
}

TEST(CubeFolders, TheHeaderOfAFileIsReadSafely) {
    Tree t;
    t.file("good.cube");
    t.file("empty.cube", "");
    ASSERT_EQ(::mkfifo((t.root / "x.cube").c_str(), 0600), 0);
    fs::create_symlink(t.root / "good.cube", t.root / "link.cube");
    const auto at = [&](const char* name) { return Url::fromFilePath((t.root / name).string()); };
    EXPECT_TRUE(readCubeHeader(at("good.cube")));
    EXPECT_FALSE(readCubeHeader(at("empty.cube")));
    EXPECT_FALSE(readCubeHeader(at("x.cube"))) << "a pipe is opened without waiting and refused";
    // The link's target passed above, so it is the link itself that is refused.
    EXPECT_FALSE(readCubeHeader(at("link.cube")));
    EXPECT_FALSE(readCubeHeader(at("missing.cube")));
    EXPECT_FALSE(readCubeHeader(Url::fromFilePath(t.root.string(), true)));
    // The real files of the test data: 3D cubes and 1D tables are listed; the combined
    // files and those on another domain are not.
    const auto listed = findCubeFiles({Url::fromFilePath(KELMO_TEST_DATA "/luts", true)}, CancellationToken());
    std::vector<std::string> names;
    for (const auto& u : listed) names.push_back(u.lastPathComponent());
    EXPECT_EQ(std::count(names.begin(), names.end(), "resolve_1d3d.cube"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "LogC_Video.cube"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "iridas_1d.cube"), 0);
    // Two files share this name in different folders and both are listed: duplicates are dropped
    // by path, not by name.
    EXPECT_EQ(std::count(names.begin(), names.end(), "ACES_Proxy_10_to_ACES.cube"), 2);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Unit.cube"), 2);
}

}  // namespace
}  // namespace kelmo
