/*
 * Packs file paths into one length-prefixed message and unpacks it at the other end. The sender
 * makes its arguments absolute and then encodes them; the receiver gets the length from the
 * four-byte prefix and decodes that many bytes. Encoding skips a path it cannot send, while
 * decoding refuses the entire payload for one bad line.
 */
#include "app/ForwardedLaunch.h"

#include <QStringDecoder>

#include <cstdint>
#include <filesystem>

#include "platform/files/SafeFile.h"

namespace kelmo {

namespace {
constexpr std::string_view kHeader = "kelmo-open 1\n";

// Qt's decoder reports bytes that are not UTF-8.
bool isValidUtf8(std::string_view text) {
    // Stateless makes a sequence cut off at the end an error. hasError means something only after
    // the conversion to QString has run.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

bool canTravel(const std::string& path) {
    return !path.empty() && path.front() == '/' && path.find('\n') == std::string::npos &&
           path.find('\0') == std::string::npos;
}
}  // namespace

std::string encodeForwardedLaunch(const std::vector<std::string>& absolutePaths) {
    std::string payload(kHeader);
    std::size_t count = 0;
    for (const auto& path : absolutePaths) {
        if (!canTravel(path) || count == kForwardedPathLimit) continue;
        // The first path that would pass the limit ends the list, even if a shorter one follows.
        if (payload.size() + path.size() + 1 > kForwardedMessageLimit) break;
        payload += path;
        payload += '\n';
        ++count;
    }
    std::string message(4, '\0');
    const auto size = static_cast<std::uint32_t>(payload.size());
    // Highest byte first: the 13-byte header and "/a.jpg" with its line break make 20, sent as 0,
    // 0, 0, 20.
    for (int i = 0; i < 4; ++i) message[std::size_t(i)] = char((size >> (24 - 8 * i)) & 0xFF);
    return message + payload;
}

std::optional<std::size_t> forwardedPayloadLength(std::string_view prefix) {
    if (prefix.size() != 4) return std::nullopt;
    std::size_t size = 0;
    for (char c : prefix) size = (size << 8) | static_cast<unsigned char>(c);
    if (size < kHeader.size() || size > kForwardedMessageLimit) return std::nullopt;
    return size;
}

std::optional<std::vector<Url>> decodeForwardedLaunch(std::string_view payload) {
    if (payload.size() > kForwardedMessageLimit || !payload.starts_with(kHeader)) return std::nullopt;
    if (!isValidUtf8(payload) || payload.find('\0') != std::string_view::npos) return std::nullopt;
    std::string_view rest = payload.substr(kHeader.size());
    if (!rest.empty() && rest.back() != '\n') return std::nullopt;  // cut short
    std::vector<Url> urls;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string path(rest.substr(0, end));
        // The check for a closing line break above guarantees that find succeeded, so end is a
        // real position.
        rest.remove_prefix(end + 1);
        if (path.empty() || path.front() != '/' || urls.size() == kForwardedPathLimit) return std::nullopt;
        Url url = Url::fromFilePath(path);
        if (!isSafeLocalFileURL(url)) return std::nullopt;
        urls.push_back(std::move(url));
    }
    return urls;
}

std::vector<std::string> absoluteLaunchPaths(const std::vector<std::string>& arguments, const std::string& workingFolder) {
    std::vector<std::string> paths;
    for (const auto& argument : arguments) {
        if (argument.empty()) continue;
        std::filesystem::path path(argument);
        // With "/home/x" as the folder, "../b.jpg" becomes "/home/b.jpg". This works on the text
        // alone, so links are not resolved.
        if (path.is_relative()) path = std::filesystem::path(workingFolder) / path;
        paths.push_back(path.lexically_normal().string());
    }
    return paths;
}

}  // namespace kelmo
