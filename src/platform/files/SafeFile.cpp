#include "platform/files/SafeFile.h"

#include "platform/core/Problem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kelmo {

bool isSafeLocalFileURL(const Url& url) {
    if (url.hasBase()) return false;
    if (!url.isFileURL()) return false;
    if (url.string().size() > 3080) return false;
    if (url.host() && !url.host()->empty()) return false;
    if (url.user() || url.password() || url.port() || url.query() || url.fragment()) return false;

    const auto decoded = Url::percentDecode(url.encodedPath());
    if (!decoded || *decoded != url.path()) return false;
    const std::string& path = *decoded;
    if (path.empty() || path[0] != '/' || path.rfind("//", 0) == 0) return false;
    if (path.find('\0') != std::string::npos) return false;

    std::string_view rest(path);
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (piece == "..") return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::vector<std::uint8_t> detail::readBoundedFile(const Url& url, std::int64_t limit, const std::string& message,
                                                  const std::function<void()>& afterSizeQuery) {
    if (!isSafeLocalFileURL(url)) throw Problem(message);
    const std::string path = url.path();
    // No-follow refuses a link as the last component; non-blocking keeps a named
    // pipe from holding the open.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) throw Problem(message);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) throw Problem(message);
    if ((info.st_mode & S_IFMT) != S_IFREG) throw Problem(message);
    const std::int64_t size = info.st_size;
    if (size < 1 || size > limit) throw Problem(message);
    if (afterSizeQuery) afterSizeQuery();

    // One spare byte reveals a file that grew after the size query.
    const auto expected = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> buffer(expected + 1, 0);
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = ::read(file.get(), buffer.data() + filled, buffer.size() - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw Problem(message);
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled != expected) throw Problem(message);
    buffer.resize(expected);
    return buffer;
}

std::vector<std::uint8_t> readBoundedFile(const Url& url, std::int64_t limit, const std::string& message) {
    return detail::readBoundedFile(url, limit, message, {});
}

}  // namespace kelmo
