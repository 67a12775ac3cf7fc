/*
 * Checks that a file is written whole or not at all, by looking at what a folder holds after
 * successful, refused, failed and killed writes. writeFileAtomically fills a hidden temporary
 * beside the target and moves it into place, so the tests compare the target's content and also
 * count the folder's entries, where a forgotten temporary would show. A temporary carries its
 * target's name and is locked while its writer works. From these two the next write, or
 * removeStaleTemporaries, tells what may be removed.
 */
#include "platform/files/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/BoxWriter.h"

namespace kelmo {
namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened, so a missing file and an empty one look
// alike here.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts hidden files and links too, which is what makes a leftover temporary visible, but does
// not go into subfolders.
std::size_t entries(const std::string& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(AtomicFile, ReplacesWholeAndKeepsPermissions) {
    test::ScratchFolder folder;
    const std::string path = folder.pathOf("a.kelmo");
    writeFileAtomically(path, "first", FileWriteMode::createNew);
    EXPECT_EQ(contents(path), "first");
    ::chmod(path.c_str(), 0604);
    // A newly made file would commonly get 0644 or 0600, so finding 0604 after the replace means
    // the mode was carried over from the old file.
    const auto before = fs::status(path);
    writeFileAtomically(path, "second and longer", FileWriteMode::replace);
    EXPECT_EQ(contents(path), "second and longer");
    EXPECT_EQ(fs::status(path).permissions(), before.permissions());
    EXPECT_EQ(entries(folder.path()), 1u);  // no temporary left behind
}

TEST(AtomicFile, CreatingNewLeavesAnExistingFileAndALinkAlone) {
    test::ScratchFolder folder;
    const std::string path = folder.pathOf("a.kelmo");
    writeFileAtomically(path, "theirs", FileWriteMode::createNew);
    // The link leads nowhere, so a check that follows links would call the name free. createNew
    // has to refuse it all the same, and must not create the file it points to.
    fs::create_symlink(folder.pathOf("nowhere"), folder.pathOf("link.kelmo"));
    for (const std::string& target : {path, folder.pathOf("link.kelmo")}) {
        try {
            writeFileAtomically(target, "mine", FileWriteMode::createNew);
            FAIL() << target;
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), EEXIST);
        }
    }
    EXPECT_EQ(contents(path), "theirs");
    EXPECT_FALSE(fs::exists(folder.pathOf("nowhere")));
    EXPECT_EQ(entries(folder.path()), 2u);
}

TEST(AtomicFile, AMissingFolderIsReportedInASentence) {
    test::ScratchFolder folder;
    try {
        writeFileAtomically(folder.pathOf("gone/a.kelmo"), "x", FileWriteMode::createNew);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.code(), ENOENT);
        // The sentence names the file by its last component, not by its path.
        EXPECT_STREQ(e.what(), "The file “a.kelmo” couldn’t be saved because the folder doesn’t exist.");
    }
}

// A folder where writes fail for lack of room: a tiny tmpfs where the system lets
// the test mount one, otherwise a file-size limit on this process.
class FullDisk {
public:
    explicit FullDisk(const std::string& folder) : folder_(folder) {
        // Mounting needs privileges that an ordinary user lacks, so a failure here is expected and
        // picks the second way.
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k") == 0;
        if (!mounted_) {
            ::getrlimit(RLIMIT_FSIZE, &old_);
            // Lowers only the soft limit. The hard one stays, so that the destructor can raise the
            // soft limit again.
            const rlimit small{4096, old_.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
            // Writing past the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored, the write fails with EFBIG instead.
            previous_ = std::signal(SIGXFSZ, SIG_IGN);
        }
    }
    // The limit and the signal setting hold for the whole process, so leaving them would break
    // later tests that write more than 4096 bytes to a file.
    ~FullDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        } else {
            ::setrlimit(RLIMIT_FSIZE, &old_);
            std::signal(SIGXFSZ, previous_);
        }
    }
    bool mounted() const { return mounted_; }

private:
    std::string folder_;
    bool mounted_ = false;
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
};

TEST(AtomicFile, AFailedWriteLeavesNoPartialFileAndTheFolderEmpty) {
    test::ScratchFolder scratch;
    const std::string folder = scratch.pathOf("project");
    fs::create_directory(folder);
    FullDisk full(folder);
    // 64 KiB exceeds both the 8 KiB of the tmpfs and the 4 KiB of the file-size limit.
    const std::string big(64 * 1024, 'x');
    try {
        writeFileAtomically(folder + "/Trip.kelmo", big, FileWriteMode::createNew);
        FAIL() << "the write fitted";
    } catch (const FileError& e) {
        // ENOSPC comes from the full tmpfs, EFBIG from the file-size limit.
        EXPECT_TRUE(e.code() == ENOSPC || e.code() == EFBIG) << e.code();
        EXPECT_NE(std::string(e.what()).find("couldn’t be saved because"), std::string::npos) << e.what();
    }
    EXPECT_EQ(entries(folder), 0u);
    // A mount point cannot be removed, so the tmpfs is detached here, ahead of the destructor. The
    // rmdir also fails if anything is left in the folder underneath.
    if (full.mounted()) ::umount2(folder.c_str(), MNT_DETACH);
    EXPECT_EQ(::rmdir(folder.c_str()), 0);
}

TEST(AtomicFile, TheLongestNameStillHasRoomForItsTemporary) {
    test::ScratchFolder folder;
    const std::string longest = std::string(248, 'n') + "\xE2\x82\xAC.kelmo";  // 257 bytes: too long for a name
    const std::string fits = std::string(249 - 6, 'n') + "\xC3\xA9.kelmo";   // 255 bytes, the most a name holds
    writeFileAtomically(folder.pathOf(fits), "x", FileWriteMode::createNew);
    writeFileAtomically(folder.pathOf(fits), "y", FileWriteMode::replace);
    EXPECT_EQ(contents(folder.pathOf(fits)), "y");
    EXPECT_THROW(writeFileAtomically(folder.pathOf(longest), "x", FileWriteMode::createNew), FileError);
    const std::string prefix = temporaryPrefix(fits);
    // The 12 are the hex digits that follow the prefix, and 255 bytes is the most a name may have.
    // This file's name does not fit whole with the additions, so the prefix holds a shortened one
    // between its dot and ".tmp-".
    EXPECT_LE(prefix.size() + 12, 255u);
    EXPECT_EQ(prefix.rfind(".nnn", 0), 0u);
    EXPECT_EQ(prefix.substr(prefix.size() - 5), ".tmp-");
    EXPECT_EQ(temporaryPrefix("Trip.kelmo"), ".Trip.kelmo.tmp-");
    EXPECT_EQ(entries(folder.path()), 1u);
}

// What a write killed between naming its temporary and moving it into place leaves.
void leaveTemporary(const std::string& folder, const std::string& entry) { std::ofstream(folder + "/" + entry) << "torn"; }

TEST(AtomicFile, TheNextWriteRemovesWhatKilledWritesLeftOfTheSameName) {
    test::ScratchFolder folder;
    const std::string own = ".Trip.kelmo.tmp-0123456789ab", other = ".Other.kelmo.tmp-0123456789ab";
    // held is named just like own, so only its lock protects it. foreign does not end in 12 hex
    // digits.
    const std::string foreign = ".Trip.kelmo.tmp-notours", held = ".Trip.kelmo.tmp-ffffffffffff";
    for (const auto& entry : {own, other, foreign, held}) leaveTemporary(folder.path(), entry);
    // A writer still at work holds its temporary's lock.
    const int writer = ::open(folder.pathOf(held).c_str(), O_RDONLY | O_CLOEXEC);
    // A flock belongs to the open file and not to the process, so it holds off the write below
    // although both run in this process.
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    writeFileAtomically(folder.pathOf("Trip.kelmo"), "saved", FileWriteMode::replace);
    EXPECT_EQ(contents(folder.pathOf("Trip.kelmo")), "saved");
    EXPECT_FALSE(fs::exists(folder.pathOf(own)));
    EXPECT_TRUE(fs::exists(folder.pathOf(other)));    // another file's: left for its own next write
    EXPECT_TRUE(fs::exists(folder.pathOf(foreign)));  // not a name of ours
    EXPECT_TRUE(fs::exists(folder.pathOf(held)));
    ::close(writer);

    // Every abandoned temporary of the folder, and what the caller names as stale beside them.
    leaveTemporary(folder.path(), ".tmp-42-old");
    // The three are other, held, whose lock ended with the close, and the entry the predicate
    // names. Passing nullopt takes in the temporaries of every target. Trip.kelmo and foreign
    // remain.
    EXPECT_EQ(removeStaleTemporaries(folder.path(), std::nullopt,
                                     [](std::string_view entry) { return entry == ".tmp-42-old"; }),
              3u);
    EXPECT_TRUE(fs::exists(folder.pathOf(foreign)));
    EXPECT_EQ(entries(folder.path()), 2u);
}

TEST(AtomicFile, TemporaryNames) {
    const std::pair<const char*, bool> cases[] = {
        {".Trip.kelmo.tmp-0123456789ab", true},
        {".Trip.kelmo.tmp-0123456789AB", false},   // upper case is not ours
        {".Trip.kelmo.tmp-0123456789a", false},    // too short
        {".Trip.kelmo.tmp-0123456789abc", false},  // one digit too many for this name
        {"Trip.kelmo.tmp-0123456789ab", false},    // not hidden
        {".Other.kelmo.tmp-0123456789ab", false},
    };
    for (const auto& [entry, ours] : cases) EXPECT_EQ(isTemporaryName(entry, "Trip.kelmo"), ours) << entry;
    EXPECT_TRUE(isTemporaryName(".Other.kelmo.tmp-0123456789ab"));
    // Without a target given any name will do, but there must be one between the leading dot and
    // ".tmp-".
    EXPECT_FALSE(isTemporaryName(".tmp-0123456789ab"));
}

TEST(AtomicFile, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileAndNothingTheNextWriteKeeps) {
    test::ScratchFolder folder;
    const std::string path = folder.pathOf("Trip.kelmo");
    // Both are 1 MiB and made of different letters, so a torn or mixed file equals neither.
    const std::string old(1 << 20, 'o'), fresh(1 << 20, 'n');
    writeFileAtomically(path, old, FileWriteMode::createNew);
    // The delay before the kill changes with the round, to hit different moments of a write: 200
    // µs in round 0, 337 in round 1, 3077 in round 21, and 214 in round 22, where the modulo
    // wraps.
    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Loops until killed, so the child never returns into the test framework.
            for (;;) writeFileAtomically(path, fresh, FileWriteMode::replace);
        }
        ::usleep(static_cast<useconds_t>(200 + round * 137 % 3000));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that it is gone, and its lock with it, before the file
        // is read and the next write clears up.
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = contents(path);
        EXPECT_TRUE(now == old || now == fresh) << "round " << round;
        writeFileAtomically(path, old, FileWriteMode::replace);
        EXPECT_EQ(entries(folder.path()), 1u) << "round " << round;
    }
}

TEST(AtomicFile, ResolvedPaths) {
    test::ScratchFolder folder;
    fs::create_directory(folder.pathOf("real"));
    fs::create_directory_symlink(folder.pathOf("real"), folder.pathOf("alias"));
    std::ofstream(folder.pathOf("real/a.kelmo")) << "x";
    fs::create_symlink(folder.pathOf("real/a.kelmo"), folder.pathOf("b.kelmo"));
    fs::create_symlink("real/later.kelmo", folder.pathOf("c.kelmo"));  // relative, leading nowhere yet
    // The last component may be missing, as it is for a file about to be created, even at the end
    // of a link. A missing folder gives nullopt instead.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {folder.pathOf("alias/a.kelmo"), folder.pathOf("real/a.kelmo")},
        {folder.pathOf("b.kelmo"), folder.pathOf("real/a.kelmo")},
        {folder.pathOf("alias/./new.kelmo"), folder.pathOf("real/new.kelmo")},
        {folder.pathOf("c.kelmo"), folder.pathOf("real/later.kelmo")},
        {folder.pathOf("missing/new.kelmo"), std::nullopt},
    };
    for (const auto& [path, resolved] : cases) EXPECT_EQ(resolvedPath(path), resolved) << path;
}

}  // namespace
}  // namespace kelmo
