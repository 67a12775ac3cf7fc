#include "platform/core/Url.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kelmo {
namespace {

TEST(Url, ParsesEveryComponentKeepingThePathEncoded) {
    const auto url = Url::parse("http://ann:secret@example.com:8080/a%20b/c.cube?x=1&y#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->user(), "ann");
    EXPECT_EQ(url->password(), "secret");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->port(), "8080");
    EXPECT_EQ(url->encodedPath(), "/a%20b/c.cube");
    EXPECT_EQ(url->path(), "/a b/c.cube");
    EXPECT_EQ(url->query(), "x=1&y");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_FALSE(url->isFileURL());
    EXPECT_FALSE(url->hasBase());
    EXPECT_EQ(url->string(), "http://ann:secret@example.com:8080/a%20b/c.cube?x=1&y#top");
}

TEST(Url, FileUrlsWithEmptyHostOrNoAuthority) {
    const auto three = Url::parse("file:///Users/me/a.cube");
    ASSERT_TRUE(three);
    EXPECT_TRUE(three->isFileURL());
    EXPECT_EQ(three->host(), "");
    EXPECT_FALSE(three->user() || three->password() || three->port() || three->query() || three->fragment());
    EXPECT_EQ(three->path(), "/Users/me/a.cube");

    const auto one = Url::parse("FILE:/tmp/x");
    ASSERT_TRUE(one);
    EXPECT_TRUE(one->isFileURL());
    EXPECT_FALSE(one->host());
    EXPECT_EQ(one->path(), "/tmp/x");

    // Empty delimiters still count as present.
    const auto empties = Url::parse("file://@:/x?#");
    ASSERT_TRUE(empties);
    EXPECT_EQ(empties->user(), "");
    EXPECT_EQ(empties->port(), "");
    EXPECT_EQ(empties->query(), "");
    EXPECT_EQ(empties->fragment(), "");
}

TEST(Url, AbsoluteStringsAreNotNormalised) {
    const auto url = Url::parse("file:///a/b/../c/./d");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), "/a/b/../c/./d");
    const auto doubled = Url::parse("file:////etc/passwd");
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->host(), "");
    EXPECT_EQ(doubled->path(), "//etc/passwd");
}

TEST(Url, RefusesMalformedText) {
    for (const char* text : {"", "no-scheme/path", "/abs/path", "1http://x", "file:///a b", "file:///a%zz",
                             "file:///a%2", "file:///caf\xc3\xa9", "file:///a\tb", "file:///a#b#c",
                             "http://h:80x/", "http://a@b@c/", "file:///a[1]", "http://[::1/"}) {
        EXPECT_FALSE(Url::parse(text)) << text;
    }
    const auto literal = Url::parse("http://[::1]:9/x");
    ASSERT_TRUE(literal);
    EXPECT_EQ(literal->host(), "[::1]");
    EXPECT_EQ(literal->port(), "9");
}

TEST(Url, ResolvesRelativeReferencesAndKeepsTheBase) {
    const auto base = Url::parse("http://a/b/c/d;p?q");
    ASSERT_TRUE(base);
    // The normal examples of RFC 3986 section 5.4.1.
    const std::pair<const char*, const char*> cases[] = {
        {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},      {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},          {"//g", "http://g"},            {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},   {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"},
        {";x", "http://a/b/c/;x"},     {"", "http://a/b/c/d;p?q"},     {".", "http://a/b/c/"},
        {"..", "http://a/b/"},         {"../g", "http://a/b/g"},       {"../..", "http://a/"},
        {"../../../g", "http://a/g"},  {"/./g", "http://a/g"},         {"g;x=1/../y", "http://a/b/c/y"},
    };
    for (const auto& [reference, expected] : cases) {
        const auto url = Url::parse(reference, *base);
        ASSERT_TRUE(url) << reference;
        EXPECT_EQ(url->string(), expected) << reference;
        EXPECT_TRUE(url->hasBase());
        EXPECT_EQ(url->relativeString(), reference);
        EXPECT_EQ(*url->base(), *base);
    }
    const auto absolute = Url::parse("file:///x", *base);
    ASSERT_TRUE(absolute);
    EXPECT_FALSE(absolute->hasBase());
    EXPECT_FALSE(Url::parse("b", Url()));  // nothing to resolve against
    EXPECT_FALSE(Url::parse("1a:b", *base));
}

TEST(Url, FilePathsArePercentEncoded) {
    const Url url = Url::fromFilePath("/path/with space/#1?%;é.cube");
    EXPECT_EQ(url.string(), "file:///path/with%20space/%231%3F%25;%C3%A9.cube");
    EXPECT_EQ(url.path(), "/path/with space/#1?%;é.cube");
    EXPECT_EQ(url.lastPathComponent(), "#1?%;é.cube");
    EXPECT_EQ(url.pathExtension(), "cube");
    EXPECT_EQ(Url::parse(url.string()), url);

    const Url folder = Url::fromFilePath("/tmp/LUTs", true);
    EXPECT_EQ(folder.string(), "file:///tmp/LUTs/");
    EXPECT_EQ(folder.encodedPath(), "/tmp/LUTs/");
    EXPECT_EQ(folder.path(), "/tmp/LUTs");
    EXPECT_EQ(folder.lastPathComponent(), "LUTs");
}

TEST(Url, PathComponentEdits) {
    const Url file = Url::fromFilePath("/a/b/c.tar.gz");
    EXPECT_EQ(file.pathExtension(), "gz");
    EXPECT_EQ(file.deletingLastPathComponent().string(), "file:///a/b/");
    EXPECT_EQ(file.deletingLastPathComponent().deletingLastPathComponent().string(), "file:///a/");
    EXPECT_EQ(Url::fromFilePath("/").lastPathComponent(), "/");
    EXPECT_EQ(Url::fromFilePath("/").deletingLastPathComponent().string(), "file:///");
    EXPECT_EQ(Url::fromFilePath("/a/.hidden").pathExtension(), "");
    EXPECT_EQ(Url::fromFilePath("/a/noext").pathExtension(), "");

    const Url folder = Url::fromFilePath("/a", true);
    EXPECT_EQ(folder.appendingPathComponent("x y.cube").string(), "file:///a/x%20y.cube");
    EXPECT_EQ(Url::fromFilePath("/a").appendingPathComponent("sub/b", true).string(), "file:///a/sub/b/");

    const auto base = Url::parse("file:///root/");
    const auto relative = Url::parse("x/y.cube", *base);
    ASSERT_TRUE(relative);
    EXPECT_FALSE(relative->deletingLastPathComponent().hasBase());
    EXPECT_EQ(relative->deletingLastPathComponent().string(), "file:///root/x/");
}

TEST(Url, PercentDecodingRequiresUtf8) {
    EXPECT_EQ(Url::percentDecode("%41%2e%2E"), "A..");
    EXPECT_FALSE(Url::percentDecode("%FF"));
    EXPECT_FALSE(Url::percentDecode("%C3"));
    EXPECT_FALSE(Url::percentDecode("%ED%A0%80"));  // a surrogate
    EXPECT_FALSE(Url::percentDecode("%C0%AF"));     // an overlong "/"
    EXPECT_EQ(Url::percentDecode("%00")->size(), 1u);
    EXPECT_EQ(Url::parse("file:///%FF")->path(), "");
}

TEST(Url, EqualityIncludesTheBase) {
    const auto base = *Url::parse("file:///a/");
    const auto otherBase = *Url::parse("file:///b/");
    const auto relative = *Url::parse("c", base);
    EXPECT_EQ(relative, *Url::parse("c", base));
    EXPECT_NE(relative, *Url::parse("c", otherBase));
    EXPECT_NE(relative, *Url::parse("file:///a/c"));
    std::unordered_set<Url> set{relative, *Url::parse("file:///a/c"), *Url::parse("file:///a/c")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(Url, TheStandardizedFileURLDropsDotsAndWritesThePathOnceEncoded) {
    const std::pair<const char*, const char*> cases[] = {
        // URL, the path of its standardized form
        {"file:///a/b.jpg", "/a/b.jpg"},                 // already standard
        {"file:///Old%20Disk/b.jpg", "/Old Disk/b.jpg"},  // already standard, with an escape
        {"file:///a/./b.jpg", "/a/b.jpg"},
        {"file:///a/x/../b.jpg", "/a/b.jpg"},
        {"file:///../a", "/a"},
        {"file:///a//b", "/a/b"},
        {"file:///a/b/", "/a/b"},
        {"file:///%41/b", "/A/b"},            // an escape for a plain character
        {"file:///a%2fb", "/a/b"},             // an escaped "/" separates once decoded
        {"file:///caf%c3%a9", "/caf\xC3\xA9"},  // lower-case escapes
        {"file://localhost/a", "/a"},
        {"file:/a/b", "/a/b"},
        {"FILE:///a", "/a"},
    };
    for (const auto& [text, path] : cases) {
        const Url url = *Url::parse(text);
        EXPECT_EQ(standardizedFileURL(url), Url::fromFilePath(path)) << text;
    }
    // Other URLs, and file URLs whose path does not decode, come back as they are.
    for (const char* text : {"https://example.com/a/../b", "file:///%FF/../a"}) {
        const Url url = *Url::parse(text);
        EXPECT_EQ(standardizedFileURL(url), url) << text;
    }
}

}  // namespace
}  // namespace kelmo
