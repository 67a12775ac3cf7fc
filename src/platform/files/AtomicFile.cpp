#include "platform/files/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <vector>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/files/ExclusiveRename.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/RegularFile.h"

namespace kelmo {

namespace {

std::string because(int code) {
    switch (code) {
        case EEXIST: return " because an item with the same name already exists";
        case ENOSPC:
        case EDQUOT: return " because the disk is full";
        case EFBIG: return " because it is too large for the volume";
        case EACCES:
        case EPERM: return " because you don’t have permission";
        case EROFS: return " because the volume is read only";
        case ENOENT:
        case ENOTDIR: return " because the folder doesn’t exist";
        case ENAMETOOLONG: return " because the name is too long";
        case EIO: return " because of a disk error";
        default: return {};
    }
}

std::string quoted(std::string_view name) { return "“" + std::string(name) + "”"; }

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t bits = generator();
    std::string out(12, '0');
    for (auto& c : out) {
        c = kDigits[bits & 0xF];
        bits >>= 4;
    }
    return out;
}

void writeAll(int fd, std::string_view bytes) {
    if (!writeFileFully(fd, bytes.data(), bytes.size())) throw errno;
}

// Whether the folder's file systems offer unnamed files that can be linked in; once
// one has refused, named temporaries serve from then on.
std::atomic<bool> unnamedTemporaries{true};

// A temporary being written, under its write lock: unnamed (no `name`) until it is
// linked in, else created under `name`.
struct Temporary {
    FileDescriptor file;
    std::string name;
};

// Signals that the file system cannot give or link an unnamed file.
struct Unsupported {};

Temporary openTemporary(int folder, const std::string& target, mode_t permissions, bool unnamed) {
    Temporary temporary;
    if (unnamed) {
        temporary.file = FileDescriptor(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, permissions));
        if (!temporary.file) {
            if (errno == EISDIR || errno == EOPNOTSUPP || errno == EINVAL) throw Unsupported{};
            throw FileError::saving(errno, target);
        }
        // Locked before it has a name, so no cleaner can ever take it for abandoned.
        ::flock(temporary.file.get(), LOCK_EX);
        return temporary;
    }
    for (int attempt = 0; attempt < 16 && !temporary.file; ++attempt) {
        temporary.name = temporaryPrefix(target) + randomSuffix();
        temporary.file = FileDescriptor(::openat(folder, temporary.name.c_str(),
                                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions));
        if (!temporary.file && errno != EEXIST) throw FileError::saving(errno, target);
    }
    if (!temporary.file) throw FileError::saving(EEXIST, target);
    // Between the create and the lock a cleaner in another process could take the
    // file for abandoned; only file systems without unnamed files come here.
    ::flock(temporary.file.get(), LOCK_EX);
    return temporary;
}

// Gives the unnamed file `fd` the name `name` in the folder; an existing name fails
// with EEXIST. Throws Unsupported where the system cannot link it.
int linkUnnamed(int fd, int folder, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT && errno != EPERM && errno != EXDEV) return errno;
    // Without /proc the file can be linked by its descriptor, where the process may.
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return errno;
    throw Unsupported{};
}

// Moves the written temporary into place; 0, or the error number. The temporary's
// name is gone afterwards either way.
int moveIntoPlace(Temporary& temporary, int folder, const std::string& name, FileWriteMode mode) {
    int failure = 0;
    if (temporary.name.empty()) {
        if (mode == FileWriteMode::createNew) return linkUnnamed(temporary.file.get(), folder, name);
        // A replacement needs a name to rename from: the temporary gets one, still locked.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string candidate = temporaryPrefix(name) + randomSuffix();
            failure = linkUnnamed(temporary.file.get(), folder, candidate);
            if (failure != EEXIST) {
                if (!failure) temporary.name = candidate;
                break;
            }
        }
        if (failure) return failure;
    }
    if (mode == FileWriteMode::createNew) failure = renameExclusively(folder, temporary.name, folder, name);
    else if (::renameat(folder, temporary.name.c_str(), folder, name.c_str()) != 0) failure = errno;
    if (failure) ::unlinkat(folder, temporary.name.c_str(), 0);
    temporary.name.clear();
    return failure;
}

// Opens the folder entry and removes it when nobody holds its write lock and the
// name still leads to the file that was opened.
bool removeIfAbandoned(int folder, const char* entry) {
    const FileDescriptor file(::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) return false;
    struct stat opened {}, named {};
    if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return false;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return false;  // its writer is still at work
    if (::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino)
        return false;
    return ::unlinkat(folder, entry, 0) == 0;
}

std::size_t removeStaleIn(int folder, std::optional<std::string_view> target, bool (*alsoStale)(std::string_view)) {
    // The listing reads its own descriptor from the start; the folder's stays as it is.
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return 0;
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        ::close(listing);
        return 0;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (isTemporaryName(name, target) || (alsoStale && alsoStale(name))) candidates.emplace_back(name);
    }
    ::closedir(directory);
    std::size_t removed = 0;
    for (const auto& name : candidates) removed += removeIfAbandoned(folder, name.c_str());
    return removed;
}

}  // namespace

FileError FileError::saving(int code, std::string_view name) {
    return FileError(code, "The file " + quoted(name) + " couldn’t be saved" + because(code) + ".");
}

FileError FileError::creatingFolder(int code, std::string_view name) {
    return FileError(code, "The folder " + quoted(name) + " couldn’t be created" + because(code) + ".");
}

std::string temporaryPrefix(std::string_view name) {
    // The temporary's name must fit where the target's does (255 bytes): a long name
    // is cut, at the start of a UTF-8 character, to leave room for the suffix.
    constexpr std::size_t kRoom = 255 - 1 - 5 - 12;
    std::size_t keep = std::min(name.size(), kRoom);
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return "." + std::string(name.substr(0, keep)) + ".tmp-";
}

bool isTemporaryName(std::string_view entry, std::optional<std::string_view> target) {
    constexpr std::size_t kSuffix = 12;
    if (entry.size() <= kSuffix) return false;
    const std::string_view suffix = entry.substr(entry.size() - kSuffix);
    if (!std::all_of(suffix.begin(), suffix.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return false;
    const std::string_view head = entry.substr(0, entry.size() - kSuffix);
    if (target) return head == temporaryPrefix(*target);
    return head.size() > 6 && head.front() == '.' && head.ends_with(".tmp-");
}

std::size_t removeStaleTemporaries(const std::string& folder, std::optional<std::string_view> target,
                                   bool (*alsoStale)(std::string_view)) {
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory) return 0;
    return removeStaleIn(directory.get(), target, alsoStale);
}

void writeFileAtomically(const std::string& path, std::string_view bytes, FileWriteMode mode, unsigned newPermissions) {
    const auto [folderPath, name] = splitPath(path);
    const FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) throw FileError::saving(errno, name);
    removeStaleIn(folder.get(), name, nullptr);

    // The replacement keeps the permissions of the file it replaces; a new file gets
    // the ones asked for, under the user's file-creation mask.
    mode_t permissions = newPermissions & 07777;
    bool keepPermissions = false;
    struct stat old {};
    if (mode == FileWriteMode::replace && ::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        permissions = old.st_mode & 07777;
        keepPermissions = true;
    }

    for (;;) {
        const bool unnamed = unnamedTemporaries.load();
        try {
            Temporary temporary = openTemporary(folder.get(), name, permissions, unnamed);
            int failure = 0;
            try {
                if (keepPermissions && ::fchmod(temporary.file.get(), permissions) != 0) throw errno;
                writeAll(temporary.file.get(), bytes);
                if (::fsync(temporary.file.get()) != 0) throw errno;
            } catch (int code) {
                failure = code;
            }
            // The lock holds until the file is in place: the descriptor closes after the move.
            if (!failure) failure = moveIntoPlace(temporary, folder.get(), name, mode);
            else if (!temporary.name.empty()) ::unlinkat(folder.get(), temporary.name.c_str(), 0);
            if (failure) throw FileError::saving(failure, name);
            break;
        } catch (const Unsupported&) {
            if (!unnamed) throw FileError::saving(EOPNOTSUPP, name);
            unnamedTemporaries = false;  // named temporaries from now on; this write again
        }
    }
    // The rename itself reaches the disk with the folder.
    if (::fsync(folder.get()) != 0 && errno != EINVAL) throw FileError::saving(errno, name);
}

std::optional<std::string> resolvedPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer)) return std::string(buffer);
    if (errno != ENOENT) return std::nullopt;
    // Not there: a link that leads nowhere yet resolves to where it leads.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        const ssize_t length = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
        if (length < 0) return std::nullopt;
        const std::string destination(buffer, static_cast<std::size_t>(length));
        current = destination.starts_with('/') ? destination : splitPath(current).first + "/" + destination;
    }
    const auto [folder, name] = splitPath(current);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    if (!::realpath(folder.c_str(), buffer)) return std::nullopt;
    std::string out(buffer);
    if (out != "/") out += '/';
    return out + name;
}

}  // namespace kelmo
