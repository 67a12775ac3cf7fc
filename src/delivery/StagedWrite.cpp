#include "delivery/StagedWrite.h"

#include "platform/core/Problem.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileDescriptor.h"
#include "records/FileKinds.h"
#include "records/Uuid.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kelmo {

namespace {

void removeTree(int parent, const std::string& name, int depth);

void removeEntries(int folder, int depth) {
    // The listing reads a descriptor of its own; `folder` stays usable for the removals.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        ::close(listing);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(directory);
    for (const std::string& name : names) {
        if (::unlinkat(folder, name.c_str(), 0) == 0) continue;
        if (errno == EISDIR && depth < 64) removeTree(folder, name, depth + 1);
    }
}

void removeTree(int parent, const std::string& name, int depth) {
    {
        // O_NOFOLLOW: a link put where the folder was is never entered.
        const FileDescriptor folder(
            ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder) removeEntries(folder.get(), depth);
    }
    ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

void removeFolderTree(int parent, const std::string& name) { removeTree(parent, name, 0); }

std::string stagedMediaName(const Url& target) { return "media." + lowercaseExtension(target.path()); }

void runStagedWrite(const StagedWrite& write, const CancellationToken& cancel) {
    throwIfCancelled(cancel);
    const std::string folderPath = write.target.deletingLastPathComponent().path();
    const std::string targetName = write.target.lastPathComponent();
    const FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) throw FileError::saving(errno, targetName);
    const std::string stagingName = kStagingPrefix + Uuid::random().string();
    if (::mkdirat(folder.get(), stagingName.c_str(), 0777) != 0) throw FileError::creatingFolder(errno, stagingName);

    // Every way out from here removes the staging folder.
    struct Cleanup {
        int folder;
        const std::string& name;
        ~Cleanup() { removeFolderTree(folder, name); }
    } cleanup{folder.get(), stagingName};

    const FileDescriptor staging(
        ::openat(folder.get(), stagingName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!staging) throw FileError::creatingFolder(errno, stagingName);
    write.write({staging.get(), write.stagedName, folderPath + "/" + stagingName + "/" + write.stagedName, targetName});

    // The move and its report happen only while the write is not stopped, and a stop
    // waits for them: whoever stopped the write knows from the report alone whether the
    // file is in place.
    int failure = 0;
    const bool moved = cancel.runUnlessCancelled([&] {
        failure = write.move(staging.get(), write.stagedName, folder.get(), targetName);
        if (!failure && write.published) write.published();
    });
    if (!moved) throw Cancelled{};
    if (failure == EEXIST) throw Problem(write.collisionSentence);
    if (failure) throw FileError::saving(failure, targetName);
    // The new name reaches the disk with its folder.
    ::fsync(folder.get());
}

}  // namespace kelmo
