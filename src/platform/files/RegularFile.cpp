/*
 * Moves whole byte counts through `pread` and `write`, and opens paths as checked regular files.
 * Opening by URL tests the URL first, then takes the path route with its default of refusing
 * links. The size, identity and modification time come from one `fstat` on the open descriptor, so
 * they describe the same file as later reads.
 */
#include "platform/files/RegularFile.h"

#include "platform/files/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelmo {

std::int64_t readFileAt(int fd, std::uint64_t offset, void* into, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(into);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::pread(fd, bytes + filled, count - filled, static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            // Bytes already read outrank the error: with 6 of 10 read, a failure returns 6, not
            // -1, so callers compare the result with `count`.
            return filled > 0 ? static_cast<std::int64_t>(filled) : -1;
        }
        if (got == 0) break;  // the end, or a file that shrank
        filled += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(filled);
}

bool writeFileFully(int fd, const void* from, std::size_t count) {
    auto* bytes = static_cast<const unsigned char*>(from);
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // After 4 of 10 bytes, the next call starts 4 further on and asks for 6.
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

std::optional<RegularFile> RegularFile::open(const std::string& path, Links links, int* error) {
    const auto fail = [error](int number) -> std::optional<RegularFile> {
        if (error) *error = number;
        return std::nullopt;
    };
    // `c_str()` would end at an embedded zero byte and open a different, shorter name.
    if (path.empty() || path.find('\0') != std::string::npos) return fail(ENOENT);
    // Non-blocking, so that a named pipe does not hold the open.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    FileDescriptor fd(::open(path.c_str(), flags));
    if (!fd) return fail(errno);
    struct stat info {};
    // `errno` is passed on before the destructor of `fd` runs, whose close could overwrite it.
    if (::fstat(fd.get(), &info) != 0) return fail(errno);
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode) || info.st_size < 0) return fail(0);
    // The non-blocking flag stays: reads from a regular file never block anyway.
    return RegularFile(std::move(fd), static_cast<std::int64_t>(info.st_size), static_cast<std::uint64_t>(info.st_dev),
                       static_cast<std::uint64_t>(info.st_ino), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                       static_cast<std::int64_t>(info.st_mtim.tv_nsec));
}

std::optional<RegularFile> RegularFile::open(const Url& url) {
    if (!isSafeLocalFileURL(url)) return std::nullopt;
    return open(url.path());
}

}  // namespace kelmo
