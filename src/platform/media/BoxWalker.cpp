/*
 * Turns box headers, from memory or through the read callback, into byte ranges. Both routes fetch
 * the 64-bit size only when the 32-bit one is 1, then share one bounds check. A returned box is at
 * least as long as its header, so a walk resuming at its end moves forward.
 */
#include "platform/media/BoxWalker.h"

#include <utility>

namespace kelmo {

namespace {

// The box of a header of `header` bytes at `at` declaring `length` bytes, inside a
// parent that ends at `limit`.
std::optional<IsoBox> boxOf(std::uint64_t length, std::uint32_t type, std::uint64_t header, std::uint64_t at,
                            std::uint64_t limit) {
    if (length == 0) length = limit - at;
    // Comparing with the room left, rather than adding length to at, keeps a huge 64-bit size from
    // wrapping past the check.
    if (length < header || length > limit - at) return std::nullopt;
    return IsoBox{type, at, at + header, at + length};
}

}  // namespace

std::optional<IsoBox> boxIn(const std::uint8_t* data, std::uint64_t size, std::uint64_t at) {
    if (at > size || size - at < 8) return std::nullopt;
    const std::uint32_t length = bigEndian32(data + at);
    const std::uint32_t type = bigEndian32(data + at + 4);
    if (length != 1) return boxOf(length, type, 8, at, size);
    if (size - at < 16) return std::nullopt;
    return boxOf(bigEndian64(data + at + 8), type, 16, at, size);
}

BoxWalker::BoxWalker(ReadAt readAt, std::uint64_t fileSize, std::size_t budget)
    : readAt_(std::move(readAt)), fileSize_(fileSize), budget_(budget) {}

std::optional<IsoBox> BoxWalker::boxAt(std::uint64_t at, std::uint64_t limit) {
    if (counted_ >= budget_ || at > limit || limit - at < 8) return std::nullopt;
    // Counted before the read, so a header that cannot be read uses up budget too.
    ++counted_;
    std::uint8_t h[16];
    if (!readAt_(at, h, 8)) return std::nullopt;
    const std::uint32_t length = bigEndian32(h);
    const std::uint32_t type = bigEndian32(h + 4);
    if (length != 1) return boxOf(length, type, 8, at, limit);
    if (limit - at < 16 || !readAt_(at + 8, h + 8, 8)) return std::nullopt;
    return boxOf(bigEndian64(h + 8), type, 16, at, limit);
}

std::optional<std::vector<std::uint8_t>> BoxWalker::contents(const IsoBox& box, std::uint64_t limit) const {
    const std::uint64_t n = box.payloadSize();
    // Tested before the allocation, so a huge declared size is refused without claiming memory for
    // it.
    if (n > limit) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    if (n > 0 && !readAt_(box.payload, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace kelmo
