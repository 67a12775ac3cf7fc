#include "engine/cubes/Cube.h"

#include "engine/cubes/CubeReader.h"
#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace kelmo {
namespace {

// The system's own reason for a failed read, as a sentence.
[[noreturn]] void failRead(int error) {
    throw Problem("The built-in Winter look could not be read: " + std::string(std::strerror(error)) + ".");
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Cube Cube::load(const Url& url) {
    const std::string message(kCubeFileRefused);
    // A URL relative to a base is read by its resolved form.
    const auto absolute = url.hasBase() ? Url::parse(url.string()) : std::optional<Url>(url);
    if (!absolute) throw Problem(message);
    const std::vector<std::uint8_t> bytes = readBoundedFile(*absolute, kCubeFileLimit, message);
    return cubeFromText(bytes);
}

Cube Cube::loadWinter(const Url& url) {
    const std::string path = url.path();
    if (path.empty()) failRead(ENOENT);
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) failRead(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) failRead(errno);
    if (S_ISDIR(status.st_mode)) failRead(EISDIR);
    if (!S_ISREG(status.st_mode) || status.st_size != std::int64_t(kWinterBytes))
        throw Problem(std::string(kWinterIncomplete));

    // The lattice is read straight into its final buffer, bytes as they are.
    auto lattice = std::make_shared<CubeLattice>(kWinterBytes / sizeof(float));
    auto* out = reinterpret_cast<char*>(lattice->data());
    std::size_t done = 0;
    while (done < kWinterBytes) {
        const ssize_t got = ::read(file.get(), out + done, kWinterBytes - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            failRead(errno);
        }
        if (got == 0) throw Problem(std::string(kWinterIncomplete));  // shrank while read
        done += std::size_t(got);
    }
    // A file that grew while it was read is not the resource we sized.
    char extra;
    ssize_t more;
    do more = ::read(file.get(), &extra, 1);
    while (more < 0 && errno == EINTR);
    if (more > 0) throw Problem(std::string(kWinterIncomplete));

    Cube cube;
    cube.dimension = kMaxDimension;
    cube.data = std::move(lattice);
    return cube;
}

}  // namespace kelmo
