/*
 * Serves reads by offset from an open file or a block of memory. A set file_ marks a file;
 * otherwise memory_ is the source, and owned_ keeps its bytes alive when the input took them over.
 * The size is fixed when the input is made, and readAt clips requests to it, which keeps the
 * memory copy inside the block.
 */
#include "platform/stills/StillInput.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelmo {

namespace {

// The first bytes of a file are read once, when it is opened: the format's signature
// and most headers lie there, so telling the format and reading a header cost no
// further reads.
constexpr std::size_t kHeadBytes = 4096;

}  // namespace

struct StillInput::File {
    explicit File(RegularFile opened) : file(std::move(opened)) {}
    RegularFile file;
    std::array<std::uint8_t, kHeadBytes> head;  // the first bytes, read at opening
    std::size_t headSize = 0;
};

std::optional<StillInput> StillInput::openFile(const Url& url) {
    std::optional<RegularFile> file = RegularFile::open(url);
    if (!file) return std::nullopt;
    return fromFile(std::move(*file));
}

std::optional<StillInput> StillInput::fromFile(RegularFile file) {
    if (file.size() < 1) return std::nullopt;
    StillInput input;
    input.size_ = static_cast<std::uint64_t>(file.size());
    auto opened = std::make_shared<File>(std::move(file));
    const std::int64_t got =
        opened->file.readAt(0, opened->head.data(), static_cast<std::size_t>(std::min<std::uint64_t>(input.size_, kHeadBytes)));
    // A failed read leaves the head empty but still yields an input; readAt then goes to the file
    // for every offset.
    opened->headSize = got > 0 ? static_cast<std::size_t>(got) : 0;
    input.file_ = std::move(opened);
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
    // The span points into the shared vector, so it stays valid in copies of the input, which hold
    // the same vector.
    input.memory_ = *input.owned_;
    input.size_ = input.memory_.size();
    return input;
}

std::size_t StillInput::readAt(std::uint64_t offset, void* destination, std::size_t count) const {
    // This test comes first so that the subtraction below cannot wrap.
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<std::size_t>(size_ - offset);
    if (!file_) {
        std::memcpy(destination, memory_.data() + offset, count);
        return count;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    if (offset < file_->headSize) {
        // With a full head, a read of 200 bytes at 4000 takes 96 from the head and the other 104
        // from the file at 4096.
        done = std::min(count, static_cast<std::size_t>(file_->headSize - offset));
        std::memcpy(out, file_->head.data() + offset, done);
        if (done == count || file_->headSize < kHeadBytes) return done;  // a short head is the whole file
    }
    const std::int64_t got = file_->file.readAt(offset + done, out + done, count - done);
    return done + (got > 0 ? static_cast<std::size_t>(got) : 0);
}

std::span<const std::uint8_t> StillInput::head() const {
    if (!file_) return memory_;
    return {file_->head.data(), file_->headSize};
}

std::optional<std::vector<std::uint8_t>> StillInput::readRange(std::uint64_t offset, std::size_t count) const {
    // The count is compared with what remains because offset + count could wrap. Testing before
    // the allocation also keeps a false length in a header from reserving more than the input
    // holds.
    if (offset > size_ || count > size_ - offset) return std::nullopt;
    std::vector<std::uint8_t> bytes(count);
    if (readAt(offset, bytes.data(), count) != count) return std::nullopt;
    return bytes;
}

}  // namespace kelmo
