#pragma once
// The bytes a still is read from: an open regular file, read by offset, or a block
// of memory (an embedded preview, say). Decoders pull exactly what they need, so a
// header can be read without loading the whole file.
#include "platform/core/Url.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kelmo {

class RegularFile;

class StillInput {
public:
    // Opens a file through the safe local file check; none when it is refused.
    static std::optional<StillInput> openFile(const Url& url);
    // Reads from a file the caller opened and checked; none when it is empty.
    static std::optional<StillInput> fromFile(RegularFile file);
    // Reads from bytes the caller keeps alive for the life of the input.
    static StillInput borrowing(std::span<const std::uint8_t> bytes);
    static StillInput owning(std::vector<std::uint8_t> bytes);

    std::uint64_t size() const { return size_; }

    // Reads up to `count` bytes at `offset`; the count returned is short only at the
    // end of the input or on a read error.
    std::size_t readAt(std::uint64_t offset, void* destination, std::size_t count) const;
    // The first bytes, already in memory (read when a file was opened; all of a block
    // of memory): what readAt(0, …) would give for them, without a copy.
    std::span<const std::uint8_t> head() const;
    // Exactly the bytes [offset, offset + count), or none when they are not all there.
    std::optional<std::vector<std::uint8_t>> readRange(std::uint64_t offset, std::size_t count) const;

private:
    StillInput() = default;

    struct File;
    std::shared_ptr<const File> file_;  // shared so that copies read the same descriptor
    std::shared_ptr<const std::vector<std::uint8_t>> owned_;
    std::span<const std::uint8_t> memory_;
    std::uint64_t size_ = 0;
};

}  // namespace kelmo
