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

struct ContainerScan {
    std::vector<Bytes> xmlPayloads;  // at most four, leading zero bytes dropped
    KeysTable keys;
    int headersRead = 0;  // box headers the walk read
};

// Walks the whole file from offset 0: the URL must pass the safe local file check,
// the last path component may not be a link, and only a regular file opens (a named
// pipe neither blocks nor opens). Throws ReadFailure: readFailed for a file that
// does not open or a read that fails, the others for a broken limit.
ContainerScan scanContainer(const Url& clip);

// The watched identifiers named by one keys box payload, by key index; empty for a
// malformed payload.
KeysTable parseKeys(std::span<const std::uint8_t> payload);

}  // namespace kelmo::CameraMetadata
