#pragma once
// The bounded walk over a clip file's boxes that collects the camera's own metadata:
// the keys table of the user-data metadata box and the XML documents stored under a
// non-real-time metadata handler. The file is never read whole: at most 256 box
// headers, one keys payload and four XML payloads of at most 524,288 bytes each.
#include "platform/core/Url.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::CameraMetadata {

// The largest metadata payload, sidecar or metadata value that detection accepts.
inline constexpr std::size_t kPayloadLimit = 524'288;
// Box headers read per file, shared by every level of one walk.
inline constexpr int kBoxHeaderBudget = 256;
// XML documents one file may carry.
inline constexpr std::size_t kXmlPayloadLimit = 4;

using Bytes = std::vector<std::uint8_t>;
// 1-based key index -> watched identifier ("mdta/com.apple.proapps.customgamma").
using KeysTable = std::map<std::uint32_t, std::string>;

// The 11 lower-case metadata identifiers that detection reads. Built once; safe to
// first use from several threads.
const std::set<std::string, std::less<>>& watchedKeys();

// Why a read of clip metadata failed. Detection turns every one into "not detected".
enum class ReadError {
    fileTooLarge,  // a payload, a fifth XML box or a sidecar over the limits
    corruptFile,   // a second keys table, a sidecar whose length changed
    readFailed,    // an open, a size query or a read failed
};

class ReadFailure : public std::exception {
public:
    explicit ReadFailure(ReadError error) : error_(error) {}
    ReadError error() const { return error_; }
    const char* what() const noexcept override;

private:
    ReadError error_;
};

// A read handle on a clip file: the URL must pass the safe local file check, the last
// path component may not be a link, and only a regular file opens (a named pipe
// neither blocks nor opens). Reads are positioned and bounded; errors throw
// ReadFailure(readFailed).
class ClipReadHandle {
public:
    explicit ClipReadHandle(const Url& file);
    ~ClipReadHandle();
    ClipReadHandle(const ClipReadHandle&) = delete;
    ClipReadHandle& operator=(const ClipReadHandle&) = delete;

    std::uint64_t size() const { return size_; }
    // Up to `count` bytes from `offset`; fewer only at the end of the file.
    Bytes read(std::uint64_t offset, std::size_t count);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

struct ContainerScan {
    std::vector<Bytes> xmlPayloads;  // at most four, leading zero bytes dropped
    KeysTable keys;
    int headersRead = 0;  // box headers the walk read
};

// Walks the whole file from offset 0. Throws ReadFailure on a read error or a broken
// limit; the handle is closed either way.
ContainerScan scanContainer(const Url& clip);

// Walks the sibling boxes between `start` and `end`. `path` names the enclosing boxes:
// "" at the top, "moov", "udta" (inside "moov"), "meta" or "udta/meta". The budget,
// keys table and payload list are shared by all levels of one walk.
void scanBoxes(std::uint64_t start, std::uint64_t end, std::string_view path, int& budget, ClipReadHandle& file,
               KeysTable& keys, std::vector<Bytes>& xmlPayloads);

// The watched identifiers named by one keys box payload, by key index; empty for a
// malformed payload.
KeysTable parseKeys(std::span<const std::uint8_t> payload);

}  // namespace kelmo::CameraMetadata
