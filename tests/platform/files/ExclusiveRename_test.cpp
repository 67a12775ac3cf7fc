/*
 * Checks that moving a file between two open folders takes a free name and never replaces a taken
 * one. The same steps run for renameExclusively and linkExclusively through one function pointer
 * type, so both must keep the same contract: 0 on success, otherwise an errno value as the result,
 * with the source left in place.
 */
#include "platform/files/ExclusiveRename.h"

#include "platform/files/FileDescriptor.h"
#include "support/BoxWriter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace kelmo {
namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using Move = int (*)(int, const std::string&, int, const std::string&);

TEST(ExclusiveRename, MovesIntoAFreeNameAndNeverReplaces) {
    for (Move move : {Move(renameExclusively), Move(linkExclusively)}) {
        test::ScratchFolder scratch;
        std::filesystem::create_directory(scratch.pathOf("staging"));
        scratch.write("staging/media.jpg", "new");
        scratch.write("taken.jpg", "old");
        // exists() follows links and would call this name free, yet the move must refuse it.
        std::filesystem::create_symlink(scratch.pathOf("nowhere"), scratch.pathOf("dangling.jpg"));
        const FileDescriptor folder(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY));
        const FileDescriptor staging(::open(scratch.pathOf("staging").c_str(), O_RDONLY | O_DIRECTORY));

        EXPECT_EQ(move(staging.get(), "media.jpg", folder.get(), "taken.jpg"), EEXIST);
        EXPECT_EQ(contents(scratch.pathOf("taken.jpg")), "old");
        EXPECT_EQ(move(staging.get(), "media.jpg", folder.get(), "dangling.jpg"), EEXIST);
        EXPECT_FALSE(std::filesystem::exists(scratch.pathOf("nowhere")));  // the link led nowhere and still does
        EXPECT_TRUE(std::filesystem::exists(scratch.pathOf("staging/media.jpg")));

        EXPECT_EQ(move(staging.get(), "media.jpg", folder.get(), "free.jpg"), 0);
        EXPECT_EQ(contents(scratch.pathOf("free.jpg")), "new");
        // This matters most for linkExclusively: a hard link alone would leave the file under both
        // names.
        EXPECT_FALSE(std::filesystem::exists(scratch.pathOf("staging/media.jpg")));
        // The target name is free, so the error can only be about the source, which has already
        // moved.
        EXPECT_EQ(move(staging.get(), "media.jpg", folder.get(), "again.jpg"), ENOENT);
    }
}

}  // namespace
}  // namespace kelmo
