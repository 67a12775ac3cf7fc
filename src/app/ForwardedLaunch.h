#pragma once
// The message a second launch sends to the running one: the files it was asked to
// open, as absolute paths. The receiving side treats it as outside input: a message
// that is not exactly of this form, too long, holds too many paths, a relative path
// or bytes that are not UTF-8 is dropped whole, and every path becomes a file URL
// that must pass the safe local file check.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Url.h"

namespace kelmo {

inline constexpr std::size_t kForwardedMessageLimit = 64 * 1024;  // bytes after the length prefix
inline constexpr std::size_t kForwardedPathLimit = 64;

// The bytes to send: a 4-byte big-endian length, then the header line and one path a
// line. Paths that cannot travel (relative, holding a line break or a NUL) are left
// out; none is left out silently in a way that changes another.
std::string encodeForwardedLaunch(const std::vector<std::string>& absolutePaths);
// The payload's length from the 4-byte prefix, or none when it is over the limit.
std::optional<std::size_t> forwardedPayloadLength(std::string_view prefix);
// The URLs of a payload (the bytes after the prefix), or none when it is refused.
std::optional<std::vector<Url>> decodeForwardedLaunch(std::string_view payload);

// The launch arguments as absolute paths: relative ones taken against `workingFolder`.
std::vector<std::string> absoluteLaunchPaths(const std::vector<std::string>& arguments, const std::string& workingFolder);

}  // namespace kelmo
