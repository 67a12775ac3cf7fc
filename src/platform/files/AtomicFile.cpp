#include "platform/files/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/files/FileDescriptor.h"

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
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw errno;
        }
        done += static_cast<std::size_t>(count);
    }
}

// Makes the temporary visible under `name` without replacing anything there.
int moveInExclusively(int folder, const std::string& temporary, const std::string& name) {
    if (::renameat2(folder, temporary.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the exclusive rename: a hard link fails on an existing name too.
    if (::linkat(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) return errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    return 0;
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

void writeFileAtomically(const std::string& path, std::string_view bytes, FileWriteMode mode) {
    const auto [folderPath, name] = splitPath(path);
    const FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) throw FileError::saving(errno, name);

    // The replacement keeps the permissions of the file it replaces; a new file gets
    // the usual ones for the user's file-creation mask.
    mode_t permissions = 0666;
    bool keepPermissions = false;
    struct stat old {};
    if (mode == FileWriteMode::replace && ::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode)) {
        permissions = old.st_mode & 07777;
        keepPermissions = true;
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporaryPrefix(name) + randomSuffix();
        fd = ::openat(folder.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      permissions);
        if (fd < 0 && errno != EEXIST) throw FileError::saving(errno, name);
    }
    if (fd < 0) throw FileError::saving(EEXIST, name);

    int failure = 0;
    {
        FileDescriptor file(fd);
        try {
            if (keepPermissions && ::fchmod(file.get(), permissions) != 0) throw errno;
            writeAll(file.get(), bytes);
            if (::fsync(file.get()) != 0) throw errno;
        } catch (int code) {
            failure = code;
        }
        if (!failure && !file.close()) failure = errno;
    }
    if (!failure) {
        if (mode == FileWriteMode::createNew) failure = moveInExclusively(folder.get(), temporary, name);
        else if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) failure = errno;
    }
    if (failure) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        throw FileError::saving(failure, name);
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
