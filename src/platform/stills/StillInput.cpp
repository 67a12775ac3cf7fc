#include "platform/stills/StillInput.h"

#include "platform/files/RegularFile.h"

#include <cstring>

namespace kelmo {

std::optional<StillInput> StillInput::openFile(const Url& url) {
    std::optional<RegularFile> file = RegularFile::open(url);
    if (!file || file->size() < 1) return std::nullopt;
    StillInput input;
    input.size_ = static_cast<std::uint64_t>(file->size());
    input.file_ = std::make_shared<const RegularFile>(std::move(*file));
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
    const std::int64_t got = file_->readAt(offset, destination, count);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::optional<std::vector<std::uint8_t>> StillInput::readRange(std::uint64_t offset, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) return std::nullopt;
    std::vector<std::uint8_t> bytes(count);
    if (readAt(offset, bytes.data(), count) != count) return std::nullopt;
    return bytes;
}

}  // namespace kelmo
