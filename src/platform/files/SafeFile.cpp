/*
 * Judges file URLs by their text alone and reads small files whole. A bounded read opens the URL
 * through RegularFile, which applies the URL test, then checks the size, runs the hook and reads
 * from that same open file. Each refusal on the way throws Problem with the caller's message, so
 * the causes are not told apart.
 */
#include "platform/files/SafeFile.h"

#include "platform/core/CanonicalText.h"
#include "platform/core/Problem.h"
#include "platform/files/RegularFile.h"

#include <unistd.h>

#include <optional>
#include <string_view>

namespace kelmo {

bool isSafeLocalFileURL(const Url& url) {
    if (url.hasBase()) return false;
    if (!url.isFileURL()) return false;
    if (url.string().size() > 3080) return false;
    if (url.host() && !url.host()->empty()) return false;
    if (url.user() || url.password() || url.port() || url.query() || url.fragment()) return false;

    // The decoded path must be the URL's path: valid UTF-8, no trailing "/". A path
    // without escapes is its own decoding, checked where it is.
    const std::string& encoded = url.encodedPath();
    // Declared out here because `path` may view its storage until the return.
    std::optional<std::string> decoded;
    if (encoded.find('%') == std::string::npos) {
        if (!isValidUTF8(encoded)) return false;
    } else if (!(decoded = Url::percentDecode(encoded))) {
        return false;
    }
    const std::string_view path = decoded ? std::string_view(*decoded) : std::string_view(encoded);
    // The size test lets the root "/" itself through.
    if (path.size() > 1 && path.back() == '/') return false;
    if (path.empty() || path[0] != '/' || path.starts_with("//")) return false;
    if (path.find('\0') != std::string_view::npos) return false;

    std::string_view rest(path);
    // Whole pieces of the decoded path are compared: "/a/%2E%2E/b" gives "", "a", ".." and is
    // refused, while "/a..b" passes.
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        if (piece == "..") return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

// `access` judges by the real user ID, not the effective one.
bool isReadableFile(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

std::vector<std::uint8_t> detail::readBoundedFile(const Url& url, std::int64_t limit, const std::string& message,
                                                  const std::function<void()>& afterSizeQuery) {
    const std::optional<RegularFile> file = RegularFile::open(url);
    if (!file) throw Problem(message);
    const std::int64_t size = file->size();
    if (size < 1 || size > limit) throw Problem(message);
    if (afterSizeQuery) afterSizeQuery();

    // One spare byte reveals a file that grew after the size query.
    const auto expected = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> buffer(expected + 1, 0);
    // For a size of 100 the read asks for 101 bytes: 101 means the file grew, 99 that it shrank or
    // a read failed.
    if (file->readAt(0, buffer.data(), buffer.size()) != size) throw Problem(message);
    buffer.resize(expected);
    return buffer;
}

std::vector<std::uint8_t> readBoundedFile(const Url& url, std::int64_t limit, const std::string& message) {
    return detail::readBoundedFile(url, limit, message, {});
}

}  // namespace kelmo
