#include "platform/media/MediaFile.h"

#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "platform/media/MediaErrors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelmo {

std::shared_ptr<const MediaFile> MediaFile::open(const Url& url) {
    const std::string name = url.lastPathComponent();
    if (!isSafeLocalFileURL(url)) throw Problem(MediaErrors::unreadable(name));
    const std::string path = url.path();

    // Looked at before opening, so a FIFO or a device is never opened at all.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) throw Problem(MediaErrors::unreadable(name));

    // No-follow refuses a link swapped in since; non-blocking keeps a FIFO swapped
    // in from holding the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw Problem(MediaErrors::unreadable(name));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != before.st_dev ||
        info.st_ino != before.st_ino || info.st_size < 1) {
        ::close(fd);
        throw Problem(MediaErrors::unreadable(name));
    }
    // Reads from a regular file never block on O_NONBLOCK, but clear it anyway.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::shared_ptr<const MediaFile>(
        new MediaFile(fd, static_cast<std::uint64_t>(info.st_size), url, name));
}

MediaFile::MediaFile(int fd, std::uint64_t size, Url url, std::string name)
    : fd_(fd), size_(size), url_(std::move(url)), name_(std::move(name)) {}

MediaFile::~MediaFile() { ::close(fd_); }

long long MediaFile::readAt(std::uint64_t offset, void* into, std::size_t size) const {
    auto* bytes = static_cast<unsigned char*>(into);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd_, bytes + filled, size - filled, static_cast<off_t>(offset + filled));
        if (n < 0) {
            if (errno == EINTR) continue;
            return filled > 0 ? static_cast<long long>(filled) : -1;
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(filled);
}

}  // namespace kelmo
