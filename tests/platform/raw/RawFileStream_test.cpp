/*
 * Runs RawFileStream over small files written to a scratch folder and checks it call by call
 * against stdio-like rules for reading, seeking, lines and numbers. Each call starts where the one
 * before it left the position, so the order of the expectations matters within a test.
 */
#include "platform/raw/RawFileStream.h"

#include "support/BoxWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace kelmo {
namespace {

class RawFileStreamTest : public ::testing::Test {
protected:
    test::ScratchFolder folder;

    // The size is passed in beside the descriptor and has to match what was written. A failed open
    // is only recorded by EXPECT_GE, since ASSERT_GE cannot be used in a function that returns a
    // value.
    std::unique_ptr<RawFileStream> streamOver(const std::string& contents) {
        folder.write("data.bin", test::bytes(contents));
        const int fd = ::open(folder.pathOf("data.bin").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        return std::make_unique<RawFileStream>(fd, static_cast<std::int64_t>(contents.size()));
    }
};

TEST_F(RawFileStreamTest, ReadsSeeksAndReportsTheEnd) {
    auto s = streamOver("0123456789");
    EXPECT_TRUE(s->valid());
    EXPECT_EQ(s->size(), 10);
    char out[8] = {};
    EXPECT_EQ(s->read(out, 2, 2), 2);  // counts whole items
    EXPECT_EQ(std::string(out, 4), "0123");
    EXPECT_EQ(s->tell(), 4);
    EXPECT_EQ(s->read(out, 4, 2), 1);  // 6 bytes left: one whole item of 4, the rest read too
    EXPECT_EQ(s->tell(), 10);
    EXPECT_TRUE(s->eof());
    EXPECT_EQ(s->get_char(), -1);

    // Position 7 of 10. Reading '7' moves to 8, two back is 6, and reading '6' leaves 7, which the
    // refused seek below must keep.
    EXPECT_EQ(s->seek(-3, SEEK_END), 0);
    EXPECT_EQ(s->get_char(), '7');
    EXPECT_EQ(s->seek(-2, SEEK_CUR), 0);
    EXPECT_EQ(s->get_char(), '6');
    EXPECT_EQ(s->seek(-1, SEEK_SET), -1);  // refused, position kept
    EXPECT_EQ(s->tell(), 7);
    EXPECT_EQ(s->seek(100, SEEK_SET), 0);  // past the end reads nothing
    EXPECT_EQ(s->read(out, 1, 4), 0);
}

TEST_F(RawFileStreamTest, LargeReadsBypassTheBuffer) {
    std::string contents(1 << 20, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    auto s = streamOver(contents);
    // One byte is taken first, so the large read starts at offset 1 and must follow on without
    // repeating or losing anything the stream has already fetched.
    EXPECT_EQ(s->get_char(), static_cast<unsigned char>(contents[0]));
    std::vector<char> out(contents.size());
    EXPECT_EQ(s->read(out.data(), 1, out.size()), static_cast<int>(contents.size() - 1));
    EXPECT_EQ(std::string(out.data(), contents.size() - 1), contents.substr(1));
}

TEST_F(RawFileStreamTest, TextLinesAndNumbers) {
    auto s = streamOver("first line\nsecond\n  42 3.5x -7");
    char line[64];
    ASSERT_NE(s->gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "first line\n");
    char shortLine[4];
    ASSERT_NE(s->gets(shortLine, sizeof shortLine), nullptr);
    EXPECT_STREQ(shortLine, "sec");  // capacity - 1 bytes, terminated
    ASSERT_NE(s->gets(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "ond\n");

    // The rest is "  42 3.5x -7": each number skips the blanks before it and stops at the first
    // character it cannot use.
    int whole = 0;
    float fraction = 0;
    EXPECT_EQ(s->scanf_one("%d", &whole), 1);
    EXPECT_EQ(whole, 42);
    EXPECT_EQ(s->scanf_one("%f", &fraction), 1);
    EXPECT_FLOAT_EQ(fraction, 3.5f);
    EXPECT_EQ(s->get_char(), 'x');  // what the number did not use stays unread
    EXPECT_EQ(s->scanf_one("%d", &whole), 1);
    EXPECT_EQ(whole, -7);
    EXPECT_EQ(s->scanf_one("%d", &whole), EOF);
    EXPECT_EQ(s->gets(line, sizeof line), nullptr);
}

}  // namespace
}  // namespace kelmo
