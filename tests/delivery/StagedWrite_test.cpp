/*
 * Exercises runStagedWrite on a real scratch folder: the body writes into a staging folder, the
 * result is moved to its target name without replacing anything, `published` is called, and the
 * staging folder is removed. The fixture builds each StagedWrite and wraps its body to record and
 * check the staged path. The tests then look at the folder's entries and the target's bytes after
 * success, a name collision, a failure or a cancellation; one runs a stop against the move from a
 * second thread.
 */
#include "delivery/StagedWrite.h"

#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "support/BoxWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace kelmo {
namespace {

namespace fs = std::filesystem;

std::string contents(const std::string& path) {
    // Binary, so zeros and line ends come back as written; a file that cannot be opened gives an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, so a test can tell that nothing was left behind.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, and callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

void writeBytes(const StagedFile& file, const std::string& bytes) {
    // Opened relative to the staging folder's descriptor; O_EXCL refuses a name that is already
    // there and O_NOFOLLOW a symbolic link in its place.
    const int fd = ::openat(file.folder, file.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (fd < 0) throw std::runtime_error("open");
    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) throw std::runtime_error("write");
    ::close(fd);
}

struct Staged : ::testing::Test {
    test::ScratchFolder scratch;
    Url target = scratch.urlOf("IMG_1 \u2013 Kelmo.jpg");
    CancellationToken cancel;
    std::vector<std::string> stagedPaths;

    StagedWrite writing(std::function<void(const StagedFile&)> body) {
        StagedWrite write{target, stagedMediaName(target), kExportCollisionMessage};
        // The lambda holds `this`, so the returned StagedWrite must not outlive the fixture.
        write.write = [this, body = std::move(body)](const StagedFile& file) {
            stagedPaths.push_back(file.path);
            EXPECT_TRUE(fs::path(file.path).parent_path().filename().string().starts_with(".kelmo-"));
            body(file);
        };
        return write;
    }
};

TEST_F(Staged, TheFileAppearsUnderItsNameOnlyWhenComplete) {
    bool sawStaging = false;
    StagedWrite write = writing([&](const StagedFile& file) {
        EXPECT_EQ(file.name, "media.jpg");
        EXPECT_FALSE(fs::exists(target.path()));
        writeBytes(file, "picture");
    });
    write.published = [&] {
        EXPECT_EQ(contents(target.path()), "picture");
        sawStaging = fs::exists(fs::path(stagedPaths.at(0)).parent_path());
    };
    for (auto move : {renameExclusively, linkExclusively}) {
        SCOPED_TRACE(move == renameExclusively ? "rename" : "link");
        // Both moves refuse a taken name, so the first round's file has to go, and stagedPaths is
        // emptied so that at(0) means this round's folder.
        fs::remove(target.path());
        stagedPaths.clear();
        write.move = move;
        runStagedWrite(write, cancel);
        EXPECT_EQ(contents(target.path()), "picture");
        EXPECT_TRUE(sawStaging);  // published before the staging folder went
        EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{target.lastPathComponent()});
    }
    EXPECT_EQ(stagedMediaName(scratch.urlOf("a.TIFF")), "media.tiff");
}

TEST_F(Staged, ANameTakenMeanwhileKeepsItsFileByteForByte) {
    // The length is given because the literal holds a zero at index 10, where a plain conversion
    // would stop.
    const std::string theirs("their file\0with a zero", 22);
    for (auto move : {renameExclusively, linkExclusively}) {
        fs::remove(target.path());
        StagedWrite write = writing([&](const StagedFile& file) {
            writeBytes(file, "ours");
            // The name is taken after the staged bytes are written and before the move, so a check
            // made ahead of the writing could not notice it; the move itself has to refuse.
            std::ofstream(target.path(), std::ios::binary) << theirs;  // someone else took the name
        });
        bool published = false;
        write.published = [&] { published = true; };
        write.move = move;
        try {
            runStagedWrite(write, cancel);
            FAIL() << "the write should fail";
        } catch (const Problem& problem) {
            EXPECT_STREQ(problem.what(), kExportCollisionMessage);
        }
        EXPECT_FALSE(published);
        EXPECT_EQ(contents(target.path()), theirs);
        EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{target.lastPathComponent()});
    }
}

TEST_F(Staged, FailuresAndCancellationsLeaveNothingBehind) {
    struct Case {
        const char* what;
        std::function<void(const StagedFile&)> body;
        bool cancelBefore;
    };
    const Case cases[] = {
        {"the writer fails half-way",
         [](const StagedFile& file) {
             writeBytes(file, "half");
             throw Problem("Could not save this image. Check folder permissions and available space.");
         },
         false},
        {"cancelled while writing", [&](const StagedFile& file) {
             // The bytes are complete here; the cancel alone must keep them from being published.
             writeBytes(file, "all");
             cancel.cancel();
         },
         false},
        {"cancelled before", [](const StagedFile&) { ADD_FAILURE() << "nothing may be written"; }, true},
        {"the writer leaves folders and links in the staging folder",
         [&](const StagedFile& file) {
             // Nested folders need a recursive removal, and the link leads out of the staging
             // folder to `outside`.
             writeBytes(file, "all");
             fs::create_directories(fs::path(file.path).parent_path() / "deep/deeper");
             std::ofstream(fs::path(file.path).parent_path() / "deep/deeper/x") << "x";
             fs::create_directory_symlink(scratch.pathOf("outside"), fs::path(file.path).parent_path() / "out");
             throw std::runtime_error("failed");
         },
         false},
    };
    fs::create_directory(scratch.pathOf("outside"));
    std::ofstream(scratch.pathOf("outside/keep")) << "keep";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One of the bodies above cancels this member, so each case starts with a token no earlier
        // case has cancelled.
        cancel = CancellationToken();
        if (c.cancelBefore) cancel.cancel();
        EXPECT_ANY_THROW(runStagedWrite(writing(c.body), cancel));
        EXPECT_FALSE(fs::exists(target.path()));
        EXPECT_EQ(entries(scratch.path()), std::vector<std::string>{"outside"});
        EXPECT_EQ(contents(scratch.pathOf("outside/keep")), "keep");  // removal never followed the link
    }
    cancel = CancellationToken();
    cancel.cancel();
    // The loop accepts any exception; here the type is fixed as Cancelled.
    EXPECT_THROW(runStagedWrite(writing([](const StagedFile&) {}), cancel), Cancelled);
}

TEST_F(Staged, WithoutAFolderNothingIsStaged) {
    // Changed before writing() is called, which takes the target and derives the staged name from
    // it.
    target = scratch.urlOf("missing/out.jpg");
    try {
        runStagedWrite(writing([](const StagedFile&) { ADD_FAILURE(); }), cancel);
        FAIL();
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_TRUE(entries(scratch.path()).empty());
}

TEST_F(Staged, AStopDuringTheMoveWaitsUntilTheFileIsInPlaceAndReported) {
    // Whoever stops a write learns from its report alone whether the file got into place:
    // a stop that comes while the file is being moved returns only after the report.
    static CancellationToken* stopping;
    // Static so that the move lambda below reaches these without a capture.
    static std::atomic<bool> stopped;
    static std::thread stopper;
    stopping = &cancel;
    stopped = false;
    StagedWrite write = writing([](const StagedFile& file) { writeBytes(file, "picture"); });
    write.move = [](int from, const std::string& name, int to, const std::string& target) {
        stopper = std::thread([] {
            stopping->cancel();
            stopped = true;
        });
        // Holds the move open long enough for the other thread to enter cancel(). If that returned
        // at once, `stopped` would already be true when `published` reads it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return renameExclusively(from, name, to, target);
    };
    bool stoppedBeforeReport = true;
    write.published = [&] { stoppedBeforeReport = stopped; };
    runStagedWrite(write, cancel);
    // Joined before `stopped` is checked, because cancel() may return only after the report; a
    // static thread left joinable would also end the program when it is destroyed.
    stopper.join();
    EXPECT_FALSE(stoppedBeforeReport);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(contents(target.path()), "picture");
}

}  // namespace
}  // namespace kelmo
