#include "platform/stills/StillInput.h"

#include "platform/stills/SafeOpen.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelmo {

struct StillInput::File {
    int fd = -1;
    ~File() {
        if (fd >= 0) ::close(fd);
    }
};

std::optional<StillInput> StillInput::openFile(const Url& url) {
    const SafeOpenedFile opened = openSafeRegularFile(url);
    if (opened.fd < 0) return std::nullopt;
    StillInput input;
    input.file_ = std::make_shared<File>();
    input.file_->fd = opened.fd;
    input.size_ = opened.size;
    return input;
}

StillInput StillInput::borrowing(std::span<const std::uint8_t> bytes) {
    StillInput input;
    input.memory_ = bytes;
    input.size_ = bytes.size();
    return input;
}

StillInput StillInput::owning(std::vector<std::uint8_t> bytes) {
    StillInput input;
    input.owned_ = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    input.memory_ = *input.owned_;
    input.size_ = input.memory_.size();
    return input;
}

std::size_t StillInput::readAt(std::uint64_t offset, void* destination, std::size_t count) const {
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    if (!file_) {
        std::memcpy(destination, memory_.data() + offset, count);
        return count;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(file_->fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (got == 0) break;  // the file shrank
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::optional<std::vector<std::uint8_t>> StillInput::readRange(std::uint64_t offset, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) return std::nullopt;
    std::vector<std::uint8_t> bytes(count);
    if (readAt(offset, bytes.data(), count) != count) return std::nullopt;
    return bytes;
}

}  // namespace kelmo
