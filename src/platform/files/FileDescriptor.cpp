#include "platform/files/FileDescriptor.h"

#include <unistd.h>

#include <utility>

namespace kelmo {

FileDescriptor::~FileDescriptor() {
    // A failure to close a file that was only read changes nothing that was read.
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int FileDescriptor::release() { return std::exchange(fd_, -1); }

bool FileDescriptor::close() {
    if (fd_ < 0) return true;
    return ::close(release()) == 0;
}

}  // namespace kelmo
