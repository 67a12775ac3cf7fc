#pragma once
// The one walk over the boxes of an ISO base media file (QuickTime, MP4): headers are
// read by position, never the whole file, and every header read counts against a
// budget shared by the whole walk, so a file of endless tiny boxes costs a bounded
// number of reads. A size that does not fit its parent ends that level quietly.
//
//   BoxWalker walker(readAt, fileSize, 256);
//   walker.walk(0, fileSize, [&](const IsoBox& box) {
//       if (box.type == fourCC("moov")) walker.walk(box.payload, box.end, ...);
//   });
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelmo {

// Reads `size` bytes at `offset` into `into`; false on a short read or an error. It
// may also throw, which ends the walk with that exception.
using ReadAt = std::function<bool(std::uint64_t offset, void* into, std::size_t size)>;

constexpr std::uint32_t fourCC(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

inline std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}
inline std::uint64_t bigEndian64(const std::uint8_t* bytes) {
    return (std::uint64_t{bigEndian32(bytes)} << 32) | bigEndian32(bytes + 4);
}

struct IsoBox {
    std::uint32_t type = 0;     // the four-character code, big-endian
    std::uint64_t start = 0;    // offset of the header
    std::uint64_t payload = 0;  // offset of the contents
    std::uint64_t end = 0;      // one past the last byte
    std::uint64_t payloadSize() const { return end - payload; }
};

// The box whose header starts at `at` in `size` bytes of memory; none when its
// header does not fit or the box overruns them. A size of 0 runs to the end, a size
// of 1 takes the 64-bit size that follows the type.
std::optional<IsoBox> boxIn(const std::uint8_t* data, std::uint64_t size, std::uint64_t at);

class BoxWalker {
public:
    // At most `budget` boxes are counted in the walk (headers read, and what count()
    // adds for boxes parsed from memory).
    BoxWalker(ReadAt readAt, std::uint64_t fileSize, std::size_t budget);

    std::uint64_t fileSize() const { return fileSize_; }

    // The box whose header is at `at`, inside [at, limit): read from the file and
    // counted. None without reading once the budget is spent or when fewer than 8
    // bytes are left; none after reading for a header that is cut short or
    // unreadable, or a box that overruns `limit`.
    std::optional<IsoBox> boxAt(std::uint64_t at, std::uint64_t limit);

    // body(box) for each box from `begin`, one after another up to `end`, until a
    // header fails.
    template <typename Body>
    void walk(std::uint64_t begin, std::uint64_t end, Body&& body) {
        std::uint64_t at = begin;
        while (const std::optional<IsoBox> box = boxAt(at, end)) {
            body(*box);
            at = box->end;
        }
    }

    // Counts one box parsed from memory; false once that goes over the budget.
    bool count() { return ++counted_ <= budget_; }
    std::size_t counted() const { return counted_; }

    // `size` bytes at `offset` of the file (see ReadAt).
    bool read(std::uint64_t offset, void* into, std::size_t size) const { return readAt_(offset, into, size); }
    // The contents of `box`; none when they are longer than `limit` bytes or cannot
    // be read whole.
    std::optional<std::vector<std::uint8_t>> contents(const IsoBox& box, std::uint64_t limit) const;

private:
    ReadAt readAt_;
    std::uint64_t fileSize_;
    std::size_t budget_;
    std::size_t counted_ = 0;
};

}  // namespace kelmo
