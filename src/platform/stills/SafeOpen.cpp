/*
 * Turns a local file URL into an open descriptor and its size, closing the descriptor again when
 * the file is refused.
 */
#include "platform/stills/SafeOpen.h"

#include "platform/files/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmo {

SafeOpenedFile openSafeRegularFile(const Url& url) {
    if (!isSafeLocalFileURL(url)) return {};
    const std::string path = url.path();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat info {};
    // Asking the descriptor rather than the path ties the answer to the file actually opened.
    if (::fstat(fd, &info) != 0 || (info.st_mode & S_IFMT) != S_IFREG || info.st_size < 1) {
        ::close(fd);
        return {};
    }
    return {fd, static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace kelmo
