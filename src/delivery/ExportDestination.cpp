/*
 * Settles which folder an export writes into and finds a free file name there. prepare first tries
 * writableFolder, and when that throws it turns to the user through choose, whose pick must pass
 * checkWritableFolder as well. uniqueExportURL repeats that check and then tries the names from
 * numberedFileName one by one. Failures travel as a Problem whose sentence is shown to the user,
 * as an alert or as the next panel's message. No result is kept, so each call looks at the disk
 * anew.
 */
#include "delivery/ExportDestination.h"

#include "platform/core/Problem.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelmo {

namespace {

constexpr std::size_t kNameLimit = 255;

bool systemWritable(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

// The folder URL of a path, without a trailing "/".
Url folderURL(const std::string& path) { return Url::fromFilePath(path); }

// Makes "Exports" beside the project file, refusing links on the way.
bool makeExportsFolder(const Url& project) {
    const std::string folder = project.deletingLastPathComponent().path();
    // The project file is tested and the folder made relative to this descriptor, so both steps
    // act on the same directory even if its path is renamed in between.
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return false;
    struct stat info {};
    if (::fstatat(directory.get(), project.lastPathComponent().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode))
        return false;
    // EEXIST says only that something has the name, perhaps a file or a link. writableFolder
    // therefore runs checkWritableFolder afterwards, which insists on a real folder.
    return ::mkdirat(directory.get(), kExportsFolderName, 0700) == 0 || errno == EEXIST;
}

// The length of the longest start of `text` of at most `bytes` bytes that ends
// between two UTF-8 characters.
std::size_t wholeCharacters(std::string_view text, std::size_t bytes) {
    // Returning here also keeps text[bytes] below within bounds. Cutting "né" (3 bytes) at 2 lands
    // on the second byte of "é", so the loop steps back to 1 and keeps "n".
    if (bytes >= text.size()) return text.size();
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    return bytes;
}

}  // namespace

void checkWritableFolder(const Url& folder, const WritableTest& writable) {
    const bool local = folder.isFileURL() && (!folder.host() || folder.host()->empty());
    struct stat info {};
    const std::string path = folder.path();
    if (!local || ::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !(writable ? writable(path) : systemWritable(path)))
        throw Problem(kUnwritableFolderMessage);
}

std::optional<Url> ExportDestination::folder() const {
    if (chosenFolder) return chosenFolder;
    if (project && isSafeLocalFileURL(*project))
        return project->deletingLastPathComponent().appendingPathComponent(kExportsFolderName);
    return std::nullopt;
}

Url ExportDestination::writableFolder(const WritableTest& writable) const {
    const std::optional<Url> named = folder();
    if (!named) throw Problem(kChooseFolderMessage);
    // Must come before the check, which fails for a folder that doesn't exist. A chosen folder is
    // never created here.
    if (!chosenFolder && project && !makeExportsFolder(*project)) throw Problem(kUnwritableFolderMessage);
    checkWritableFolder(*named, writable);
    return *named;
}

std::optional<Url> ExportDestination::choose(DestinationDialogs& dialogs, bool exportHere,
                                             const std::optional<std::string>& message,
                                             const WritableTest& writable) const {
    DestinationPanel panel;
    panel.message = message.value_or(kChooseFolderMessage);
    panel.prompt = exportHere ? "Export here" : "Choose";
    if (chosenFolder) panel.startIn = chosenFolder;
    else if (project) panel.startIn = folderURL(project->deletingLastPathComponent().path());
    const std::optional<Url> picked = dialogs.chooseFolder(panel);
    if (!picked) return std::nullopt;
    const Url chosen = folderURL(picked->path());
    try {
        checkWritableFolder(chosen, writable);
    } catch (const Problem& problem) {
        // The panel isn't opened again after a refused folder: the caller gets none, just as for a
        // cancel.
        dialogs.alert(problem.what());
        return std::nullopt;
    }
    return chosen;
}

std::optional<Url> ExportDestination::prepare(DestinationDialogs& dialogs, const WritableTest& writable) const {
    std::string failure;
    try {
        return writableFolder(writable);
    } catch (const Problem& problem) {
        failure = problem.what();
    }
    if (chosenFolder) return choose(dialogs, true, failure, writable);
    // No folder was chosen at this point, so folder() has a value only when the project file
    // passes the safe local file check.
    if (project && folder()) {
        // Both sides are standardized before they are compared, so another spelling of the
        // project's folder still counts as that folder.
        const std::string projectFolder = standardizedFileURL(project->deletingLastPathComponent()).path();
        const std::string folderName = Url::fromFilePath(projectFolder).lastPathComponent();
        const std::optional<Url> picked = choose(
            dialogs, true,
            "Choose \u201c" + folderName +
                "\u201d to allow Kelmo to use its Exports subfolder, or choose another folder just for this export.",
            writable);
        if (!picked) return std::nullopt;
        if (standardizedFileURL(*picked).path() != projectFolder) return picked;
        try {
            // The pick may have opened access to the project's folder, so "Exports" is tried once
            // more. The grant is stored only after that succeeds.
            const Url exports = writableFolder(writable);
            dialogs.rememberWritableFolder(*picked);
            return exports;
        } catch (const Problem&) {
            return choose(dialogs, true, std::string(kUnusableExportsMessage), writable);
        }
    }
    return choose(dialogs, true, failure, writable);
}

OutputName exportOutputName(const Url& source) {
    std::string name = source.lastPathComponent();
    const auto dot = name.find_last_of('.');
    // Only the last extension goes: "IMG.1.mov" gives "IMG.1". A name whose only dot comes first,
    // such as ".mov", is kept whole.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return {std::move(name), " \u2013 Kelmo"};
}

std::string numberedFileName(const OutputName& name, int n, std::string_view extension) {
    const std::string tail = name.suffix + (n >= 2 ? " " + std::to_string(n) : std::string()) + "." +
                             std::string(extension);
    // The tail is measured in bytes: " – Kelmo 2.jpg" takes 16, as the dash alone takes 3, which
    // leaves 239 for the stem. A longer number shortens the stem further.
    const std::size_t room = tail.size() < kNameLimit ? kNameLimit - tail.size() : 0;
    return name.stem.substr(0, wholeCharacters(name.stem, room)) + tail;
}

Url uniqueExportURL(const Url& folder, const OutputName& name, std::string_view extension,
                    const WritableTest& writable) {
    checkWritableFolder(folder, writable);
    const std::string base = folder.path();
    for (int n = 1;; ++n) {
        const std::string file = numberedFileName(name, n, extension);
        const std::string path = (base == "/" ? base : base + "/") + file;
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) continue;
        // Only ENOENT shows that a name is free. Any other error ends the search instead of moving
        // on to the next number.
        if (errno == ENOENT) return Url::fromFilePath(path);
        throw Problem(kUnwritableFolderMessage);
    }
}

}  // namespace kelmo
