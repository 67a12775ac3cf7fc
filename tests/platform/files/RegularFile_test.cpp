/*
 * Checks how files are opened and read through an owned descriptor. FileDescriptor comes first, on
 * its own: moving, assigning, closing and releasing must leave one owner, and the descriptor
 * number itself is probed to see whether the kernel still has it open. The fixture's tests then
 * open paths and URLs inside a scratch folder and look at the size, the identity and the errno
 * that comes back. The last ones read by offset, through the file and through a descriptor taken
 * out of it.
 */
#include "platform/files/RegularFile.h"

#include "support/BoxWriter.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kelmo {
namespace {

// F_GETFD only asks for the descriptor's flags, so it fails on a number that is not open and
// changes nothing on one that is. The answer concerns the number: an open in between could hand
// out the same one again.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, ClosesOnceWhateverWayItIsLeft) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        FileDescriptor held(raw);
        FileDescriptor moved(std::move(held));
        EXPECT_FALSE(held);
        EXPECT_EQ(moved.get(), raw);
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw));

    raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Both descriptors are open at once, so their numbers differ and the check on the replaced one
    // cannot be confused by reuse.
    FileDescriptor assigned(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int replaced = assigned.get();
    assigned = FileDescriptor(raw);
    EXPECT_FALSE(isOpen(replaced));
    EXPECT_TRUE(assigned.close());
    EXPECT_FALSE(assigned);
    EXPECT_FALSE(isOpen(raw));
    EXPECT_TRUE(assigned.close());  // nothing held: nothing to fail

    raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The temporary is destroyed at the end of this statement. Having released its number it
    // closes nothing, so the test has to close it by hand.
    FileDescriptor(raw).release();
    EXPECT_TRUE(isOpen(raw));
    ::close(raw);
}

class RegularFileTest : public ::testing::Test {
protected:
    test::ScratchFolder folder;

    int errorOpening(const std::string& path, RegularFile::Links links = RegularFile::Links::refuse) {
        // Starts at a value that is no errno, so an open that failed without reporting would show
        // up as -1 and not pass for 0.
        int error = -1;
        EXPECT_FALSE(RegularFile::open(path, links, &error)) << path;
        return error;
    }
};

TEST_F(RegularFileTest, OpensOnlyARegularFileAndSaysWhyNot) {
    folder.write("real.bin", std::string("0123456789"));
    ASSERT_EQ(::symlink(folder.pathOf("real.bin").c_str(), folder.pathOf("link.bin").c_str()), 0);
    ASSERT_EQ(::mkfifo(folder.pathOf("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.pathOf("folder").c_str(), 0700), 0);

    const auto real = RegularFile::open(folder.pathOf("real.bin"));
    ASSERT_TRUE(real);
    EXPECT_EQ(real->size(), 10);
    struct stat info {};
    ASSERT_EQ(::stat(folder.pathOf("real.bin").c_str(), &info), 0);
    EXPECT_EQ(real->inode(), static_cast<std::uint64_t>(info.st_ino));
    EXPECT_EQ(real->device(), static_cast<std::uint64_t>(info.st_dev));

    EXPECT_EQ(errorOpening(folder.pathOf("link.bin")), ELOOP);  // a link as the last component
    const auto followed = RegularFile::open(folder.pathOf("link.bin"), RegularFile::Links::follow);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->inode(), real->inode());

    // The pipe has no writer: a blocking open would never return.
    EXPECT_EQ(errorOpening(folder.pathOf("pipe")), 0);
    EXPECT_EQ(errorOpening(folder.pathOf("folder")), EISDIR);
    EXPECT_EQ(errorOpening(folder.pathOf("missing.bin")), ENOENT);
    EXPECT_EQ(errorOpening(""), ENOENT);
    // The length 8 keeps the zero byte inside the string; a C call would stop there and look up
    // "/tmp/a".
    EXPECT_EQ(errorOpening(std::string("/tmp/a\0b", 8)), ENOENT);
}

TEST_F(RegularFileTest, UrlsMustPassTheSafeLocalFileCheck) {
    const Url url = folder.write("real.bin", std::string("abc"));
    EXPECT_TRUE(RegularFile::open(url));
    const auto withQuery = Url::parse(url.string() + "?x");
    ASSERT_TRUE(withQuery);
    EXPECT_FALSE(RegularFile::open(*withQuery));
    EXPECT_FALSE(RegularFile::open(Url::fromFilePath(folder.pathOf("x/../real.bin"))));
}

TEST_F(RegularFileTest, ReadsByPositionShortOnlyAtTheEnd) {
    const auto file = RegularFile::open(folder.write("data.bin", std::string("0123456789")));
    ASSERT_TRUE(file);
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        std::string expected;
    };
    // At offset 8 two of the five bytes asked for are left, so 2 comes back. Starting at the end
    // (10) or beyond it (25) gives 0, not an error.
    for (const Case& c : std::initializer_list<Case>{
             {0, 10, "0123456789"}, {3, 4, "3456"}, {8, 5, "89"}, {10, 3, ""}, {25, 3, ""}, {4, 0, ""}}) {
        std::string into(c.count, '\0');
        const std::int64_t got = file->readAt(c.offset, into.data(), c.count);
        ASSERT_EQ(got, static_cast<std::int64_t>(c.expected.size())) << c.offset << "+" << c.count;
        EXPECT_EQ(into.substr(0, static_cast<std::size_t>(got)), c.expected);
    }
    char byte;
    // Cleared first, so that the EBADF seen below must come from this read.
    errno = 0;
    EXPECT_EQ(readFileAt(-1, 0, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(RegularFileTest, AReaderCanTakeTheDescriptor) {
    auto file = RegularFile::open(folder.write("data.bin", std::string("xyz")));
    ASSERT_TRUE(file);
    // Releasing needs an rvalue: the file gives up its descriptor, and `fd` closes it at the end
    // of the test.
    FileDescriptor fd = std::move(*file).release();
    char bytes[3];
    EXPECT_EQ(readFileAt(fd.get(), 0, bytes, 3), 3);
    EXPECT_EQ(std::string(bytes, 3), "xyz");
}

}  // namespace
}  // namespace kelmo
