#pragma once
// The staged write: a file shows up under its final name only once it is complete.
// It is written into a hidden staging folder beside the target (".kelmo-" and a new
// UUID), then moved to the target's name by a rename that fails instead of replacing
// anything, and the staging folder goes on every way out. The still export and the
// timeline's movie export both write this way, each with its own staged file name and
// its own sentence for a name taken meanwhile.
#include "platform/core/Url.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/files/ExclusiveRename.h"

#include <functional>
#include <string>

namespace kelmo {

inline constexpr const char* kStagingPrefix = ".kelmo-";
inline constexpr const char* kExportCollisionMessage =
    "Another file already has that name. Export again for a new name.";

// The file a writer writes: a new name in the staging folder.
struct StagedFile {
    int folder = -1;   // the staging folder's descriptor: open the file relative to it
    std::string name;  // the staged file's name in it
    std::string path;  // the same as a path, for writers that open files by name
    std::string targetName;  // the final file's name, for the sentence of a failed write
};

struct StagedWrite {
    Url target;                      // the final file
    std::string stagedName;          // the file's name inside the staging folder ("media.jpg")
    std::string collisionSentence;   // the failure when the target's name was taken meanwhile
    // Writes the complete file (and flushes it to the disk); throws on failure.
    std::function<void(const StagedFile& file)> write;
    // Called once the file is under its final name, before the staging folder goes; a
    // stop of the write waits for it.
    std::function<void()> published;
    // The exclusive move; tests pass the fallback to check it too.
    int (*move)(int, const std::string&, int, const std::string&) = renameExclusively;
};

// Carries out the write. Throws Cancelled when `cancel` is cancelled before the
// staging folder is made or before the file is moved into place; FileError when the staging
// folder cannot be made (nothing is left behind); the writer's error unchanged;
// Problem(collisionSentence) when the target's name is taken; FileError with the
// system's error number when the move fails otherwise. The target folder is flushed
// to the disk after the move.
void runStagedWrite(const StagedWrite& write, const CancellationToken& cancel);

// "media." and the extension in lower case: the staged file of an exported file.
std::string stagedMediaName(const Url& target);

// Removes a folder and everything in it through descriptors, never following a link
// out of it (a link inside is removed as a link). Reports nothing.
void removeFolderTree(int parent, const std::string& name);

}  // namespace kelmo
