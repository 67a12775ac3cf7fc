#pragma once
// The one check every URL received from outside passes before a file is opened by
// it, and the bounded whole-file read for small text and JSON files.
#include "platform/core/Url.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelmo {

// True only for a plain, absolute, local file URL whose path cannot climb out of its
// folder: no base URL; the file scheme; an absolute string of at most 3,080 UTF-8
// bytes; no host (or an empty one), user, password, port, query or fragment; a path
// whose escapes decode to UTF-8 equal to the decoded path (so a folder URL ending in
// "/" fails); a decoded path that begins with "/" but not "//", holds no zero byte and
// has no ".." component. Touches no file; safe on any thread.
bool isSafeLocalFileURL(const Url& url);

// Reads the whole file named by `url`: the URL must pass isSafeLocalFileURL, the last
// path component must not be a symbolic link, the file must be a regular file of 1 to
// `limit` bytes (inclusive), and its length must not change while it is read. Returns
// exactly the file's bytes; on any failure throws Problem carrying `message`
// unchanged. Blocks on disk reads.
std::vector<std::uint8_t> readBoundedFile(const Url& url, std::int64_t limit, const std::string& message);

// Whether the user may read the file at `path` (the system's access check). Code
// that asks takes the test as a parameter, so tests running as a user who may read
// everything can say otherwise.
bool isReadableFile(const std::string& path);
using ReadableTest = std::function<bool(const std::string& path)>;

namespace detail {
// readBoundedFile with a hook run between the size query and the reads, so tests can
// change the file at that moment.
std::vector<std::uint8_t> readBoundedFile(const Url& url, std::int64_t limit, const std::string& message,
                                          const std::function<void()>& afterSizeQuery);
}  // namespace detail

}  // namespace kelmo
