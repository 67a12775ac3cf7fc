#include "platform/files/SafeFile.h"

#include "platform/core/Problem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kelmo {
namespace {

namespace fs = std::filesystem;
const std::string kMessage = "Choose a local .cube file smaller than 48 MB.";

bool safe(const char* text) {
    const auto url = Url::parse(text);
    return url && isSafeLocalFileURL(*url);
}

TEST(SafeLocalFileURL, AcceptsPlainAbsoluteFileUrls) {
    EXPECT_TRUE(isSafeLocalFileURL(Url::fromFilePath("/home/me/LUTs/Film look.cube")));
    EXPECT_TRUE(safe("file:///a/./b.cube"));      // a single dot is allowed
    EXPECT_TRUE(safe("file:/a/b.cube"));          // no authority at all
    EXPECT_TRUE(safe("file:///a/100%25.cube"));   // a literal percent sign in a name
    EXPECT_TRUE(safe("FILE:///a/b.cube"));
    EXPECT_TRUE(safe("file:///a/..b/c.."));       // dots inside names are not ".."
    EXPECT_TRUE(safe("file:///a%2F/%2Fb"));       // "/a//b": neither leading "//" nor climbing
}

TEST(SafeLocalFileURL, RefusesEverythingElse) {
    for (const char* text : {
             "http:///a/b.cube",             // not a file URL
             "file://server/a/b.cube",       // a host
             "file://localhost/a/b.cube",    // even the local one
             "file://me@/a/b.cube",          // a user
             "file://:pw@/a/b.cube",         // a password (and an empty user)
             "file://:0/a/b.cube",           // any port, 0 included
             "file://:/a/b.cube",            // an empty port
             "file:///a/b.cube?x",           // a query
             "file:///a/b.cube?",            // an empty query
             "file:///a/b.cube#top",         // a fragment
             "file:///a/../b.cube",          // climbing
             "file:///a/%2E%2E/b.cube",      // climbing, escaped
             "file:///a/.%2e",               // climbing, half escaped, at the end
             "file:///..",                   //
             "file:////etc/passwd",          // two leading slashes
             "file:///a/%00b.cube",          // an escaped zero byte
             "file:///a/%FF.cube",           // an escape that is not UTF-8
             "file:///a/folder/",            // a trailing slash: the decoded paths differ
             "file:",                        // no path
             "file:a/b",                     // a relative path
         }) {
        EXPECT_FALSE(safe(text)) << text;
    }
    EXPECT_FALSE(isSafeLocalFileURL(Url()));
}

TEST(SafeLocalFileURL, RefusesUrlsFormedAgainstABase) {
    const auto base = Url::parse("file:///home/me/");
    const auto relative = Url::parse("b.cube", *base);
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->string(), "file:///home/me/b.cube");
    EXPECT_FALSE(isSafeLocalFileURL(*relative));
    EXPECT_TRUE(isSafeLocalFileURL(*Url::parse(relative->string())));
}

TEST(SafeLocalFileURL, LimitsTheAbsoluteStringTo3080Bytes) {
    const std::string prefix = "file:///";
    const auto ofLength = [&](std::size_t total) { return prefix + std::string(total - prefix.size(), 'a'); };
    EXPECT_TRUE(isSafeLocalFileURL(*Url::parse(ofLength(3080))));
    EXPECT_FALSE(isSafeLocalFileURL(*Url::parse(ofLength(3081))));

    // Multi-byte names count by their encoded bytes: "é" is "%C3%A9", six bytes.
    std::string name;
    while (prefix.size() + name.size() * 3 + 6 <= 3080) name += "é";
    const Url atLimit = Url::fromFilePath("/" + name);
    EXPECT_LE(atLimit.string().size(), 3080u);
    EXPECT_TRUE(isSafeLocalFileURL(atLimit));
    const Url over = Url::fromFilePath("/" + name + "é");
    EXPECT_GT(over.string().size(), 3080u);
    EXPECT_FALSE(isSafeLocalFileURL(over));
}

class BoundedRead : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelmo-safefile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& contents) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static Url urlOf(const fs::path& path) { return Url::fromFilePath(path.string()); }
    std::string readText(const fs::path& path, std::int64_t limit) {
        const auto bytes = readBoundedFile(urlOf(path), limit, kMessage);
        return std::string(bytes.begin(), bytes.end());
    }
    void expectRefused(const Url& url, std::int64_t limit) {
        try {
            readBoundedFile(url, limit, kMessage);
            ADD_FAILURE() << url.string() << " was read";
        } catch (const Problem& problem) {
            EXPECT_EQ(problem.message(), kMessage);
        }
    }

    fs::path dir_;
};

TEST_F(BoundedRead, ReadsRegularFilesUpToTheLimit) {
    const auto path = write("lut one.cube", "LUT_3D_SIZE 2\n");
    EXPECT_EQ(readText(path, 14), "LUT_3D_SIZE 2\n");  // exactly at the limit
    EXPECT_EQ(readText(path, 1000), "LUT_3D_SIZE 2\n");
    expectRefused(urlOf(path), 13);                     // one byte over
    expectRefused(urlOf(write("empty.cube", "")), 100);
    expectRefused(urlOf(dir_ / "missing.cube"), 100);
}

TEST_F(BoundedRead, RefusesLinksFoldersAndPipesWithoutBlocking) {
    const auto target = write("real.cube", "data");
    fs::create_symlink(target, dir_ / "link.cube");
    expectRefused(urlOf(dir_ / "link.cube"), 100);

    // A link in a folder on the way is followed as usual.
    fs::create_directory(dir_ / "sub");
    write("sub/inner.cube", "inner");
    fs::create_directory_symlink(dir_ / "sub", dir_ / "sublink");
    EXPECT_EQ(readText(dir_ / "sublink" / "inner.cube", 100), "inner");

    expectRefused(urlOf(dir_ / "sub"), 100);
    expectRefused(Url::fromFilePath((dir_ / "sub").string(), true), 100);

    // Nobody writes to this pipe: a blocking open would hang here.
    ASSERT_EQ(::mkfifo((dir_ / "pipe.cube").c_str(), 0600), 0);
    expectRefused(urlOf(dir_ / "pipe.cube"), 100);

    expectRefused(Url::fromFilePath("/dev/null"), 100);
}

TEST_F(BoundedRead, RefusesUnsafeUrlsBeforeTouchingTheDisk) {
    const auto path = write("real.cube", "data");
    fs::create_directory(dir_ / "sub");
    // The path exists on disk, but the URL climbs.
    expectRefused(urlOf(dir_ / "sub" / ".." / "real.cube"), 100);
    expectRefused(*Url::parse(urlOf(path).string() + "?x"), 100);
    const auto base = Url::fromFilePath(dir_.string(), true);
    expectRefused(*Url::parse("real.cube", base), 100);
}

TEST_F(BoundedRead, RefusesAFileThatChangesWhileRead) {
    const auto path = write("moving.cube", "0123456789");
    const auto grow = [&] { std::ofstream(path, std::ios::app) << "more"; };
    EXPECT_THROW(
        {
            try {
                detail::readBoundedFile(urlOf(path), 100, kMessage, grow);
            } catch (const Problem& problem) {
                EXPECT_EQ(problem.message(), kMessage);
                throw;
            }
        },
        Problem);

    const auto shrinking = write("shrinking.cube", "0123456789");
    const auto shrink = [&] { fs::resize_file(shrinking, 4); };
    EXPECT_THROW(detail::readBoundedFile(urlOf(shrinking), 100, kMessage, shrink), Problem);

    // Unchanged, the same hook point reads the whole file.
    const auto still = write("still.cube", "0123456789");
    const auto bytes = detail::readBoundedFile(urlOf(still), 100, kMessage, [] {});
    EXPECT_EQ(bytes.size(), 10u);
}

}  // namespace
}  // namespace kelmo
