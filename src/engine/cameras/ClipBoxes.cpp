#include "engine/cameras/ClipBoxes.h"

#include "platform/files/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kelmo::CameraMetadata {

const std::set<std::string, std::less<>>& watchedKeys() {
    static const std::set<std::string, std::less<>> keys = {
        "mdta/com.panasonic.semi-pro.metadata.xml",
        "mdta/com.apple.proapps.customgamma",
        "mdta/com.blackmagic-design.camera.colorscience",
        "mdta/capturegamma",
        "mdta/capturegamut",
        "mdta/capture_gamma",
        "mdta/capture_gamut",
        "mdta/capturegammaequation",
        "mdta/capturecolorprimaries",
        "mdta/capture_gamma_equation",
        "mdta/capture_color_primaries",
    };
    return keys;
}

const char* ReadFailure::what() const noexcept {
    switch (error_) {
        case ReadError::fileTooLarge: return "The file is too large.";
        case ReadError::corruptFile: return "The file is corrupt.";
        case ReadError::readFailed: return "The file could not be read.";
    }
    return "The file could not be read.";
}

ClipReadHandle::ClipReadHandle(const Url& file) {
    if (!isSafeLocalFileURL(file)) throw ReadFailure(ReadError::readFailed);
    const std::string path = file.path();
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) throw ReadFailure(ReadError::readFailed);
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || (info.st_mode & S_IFMT) != S_IFREG || info.st_size < 0) {
        ::close(fd_);
        fd_ = -1;
        throw ReadFailure(ReadError::readFailed);
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
}

ClipReadHandle::~ClipReadHandle() {
    if (fd_ >= 0) ::close(fd_);  // a failure to close changes nothing that was read
}

Bytes ClipReadHandle::read(std::uint64_t offset, std::size_t count) {
    Bytes buffer(count);
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got =
            ::pread(fd_, buffer.data() + filled, count - filled, static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ReadFailure(ReadError::readFailed);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    buffer.resize(filled);
    return buffer;
}

namespace {

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

std::uint64_t bigEndian64(const std::uint8_t* bytes) {
    return (std::uint64_t{bigEndian32(bytes)} << 32) | bigEndian32(bytes + 4);
}

// Four-character codes are compared byte for byte: a code that is not valid UTF-8
// can never equal one of the ASCII codes the walk looks for.
std::string_view fourCC(const std::uint8_t* bytes) {
    return {reinterpret_cast<const char*>(bytes), 4};
}

char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

void scanBoxes(std::uint64_t start, std::uint64_t end, std::string_view path, int& budget, ClipReadHandle& file,
               KeysTable& keys, std::vector<Bytes>& xmlPayloads) {
    std::string handler;  // the handler type named by an earlier sibling "hdlr"
    std::uint64_t pos = start;
    while (pos <= end) {
        if (end - pos < 8) return;
        if (budget < 1) return;
        --budget;

        const Bytes header = file.read(pos, 16);
        if (header.size() < 8) return;
        const std::string_view type = fourCC(header.data() + 4);
        std::uint64_t size = bigEndian32(header.data());
        std::uint64_t headerSize = 8;
        if (size == 0) {
            size = end - pos;
        } else if (size == 1) {
            if (header.size() != 16) return;
            size = bigEndian64(header.data() + 8);
            if (size < 16 || size > end - pos) return;
            headerSize = 16;
        } else if (size < 8 || size > end - pos) {
            return;
        }

        std::uint64_t payloadStart = pos + headerSize;
        const std::uint64_t payloadEnd = pos + size;
        const std::uint64_t payloadSize = payloadEnd - payloadStart;

        if (type == "moov" && path.empty()) {
            scanBoxes(payloadStart, payloadEnd, "moov", budget, file, keys, xmlPayloads);
        } else if (type == "udta" && path == "moov") {
            scanBoxes(payloadStart, payloadEnd, "udta", budget, file, keys, xmlPayloads);
        } else if (type == "meta" && (path.empty() || path == "moov" || path == "udta")) {
            // QuickTime writes "meta" as a plain box, ISO files as a full box whose
            // version and flags (all zero) come before the children.
            if (payloadSize >= 4) {
                const Bytes versionAndFlags = file.read(payloadStart, 4);
                if (versionAndFlags.size() == 4 &&
                    std::all_of(versionAndFlags.begin(), versionAndFlags.end(), [](auto b) { return b == 0; })) {
                    payloadStart += 4;
                }
            }
            scanBoxes(payloadStart, payloadEnd, path == "udta" ? "udta/meta" : "meta", budget, file, keys,
                      xmlPayloads);
        } else if (type == "hdlr" && endsWith(path, "meta") && payloadSize >= 12) {
            const Bytes code = file.read(payloadStart + 8, 4);
            handler.assign(code.begin(), code.end());
        } else if (type == "keys" && path == "udta/meta" && handler == "mdta" && payloadSize <= kPayloadLimit) {
            if (!keys.empty()) throw ReadFailure(ReadError::corruptFile);
            const Bytes payload = file.read(payloadStart, static_cast<std::size_t>(payloadSize));
            keys = parseKeys(payload);
        } else if (type == "xml " && handler == "nrtm") {
            if (payloadSize > kPayloadLimit || xmlPayloads.size() >= kXmlPayloadLimit) {
                throw ReadFailure(ReadError::fileTooLarge);
            }
            Bytes payload = file.read(payloadStart, static_cast<std::size_t>(payloadSize));
            const auto text = std::find_if(payload.begin(), payload.end(), [](auto b) { return b != 0; });
            payload.erase(payload.begin(), text);
            xmlPayloads.push_back(std::move(payload));
        }
        pos += size;
    }
}

ContainerScan scanContainer(const Url& clip) {
    ClipReadHandle file(clip);
    ContainerScan scan;
    int budget = kBoxHeaderBudget;
    scanBoxes(0, file.size(), "", budget, file, scan.keys, scan.xmlPayloads);
    scan.headersRead = kBoxHeaderBudget - budget;
    return scan;
}

KeysTable parseKeys(std::span<const std::uint8_t> payload) {
    if (payload.size() < 8) return {};
    const std::uint32_t count = bigEndian32(payload.data() + 4);
    if (count < 1 || count > 1024) return {};
    KeysTable table;
    std::size_t offset = 8;
    for (std::uint32_t index = 1; index <= count; ++index) {
        const std::size_t remaining = payload.size() - offset;
        if (remaining < 8) return {};
        const std::uint32_t entrySize = bigEndian32(payload.data() + offset);
        if (entrySize < 8 || entrySize > remaining) return {};
        if (fourCC(payload.data() + offset + 4) == "mdta") {
            std::string name = "mdta/";
            for (std::size_t at = offset + 8; at < offset + entrySize; ++at) {
                name.push_back(lowerASCII(static_cast<char>(payload[at])));
            }
            if (watchedKeys().count(name) != 0) table[index] = std::move(name);
        }
        offset += entrySize;
    }
    return table;
}

}  // namespace kelmo::CameraMetadata
