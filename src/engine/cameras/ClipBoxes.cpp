/*
 * Collects camera metadata from a clip by walking its box tree once, without loading the file.
 * scanContainer() opens the file and gives BoxWalker a read callback; Scan then descends into the
 * few container boxes that matter and fills the caller's keys table and XML list. A path string
 * tells each level where it is, and a handler box must come before the boxes it describes.
 * Failures leave the walk as ReadFailure, so a partial scan is not returned.
 */
#include "engine/cameras/ClipBoxes.h"

#include "platform/files/RegularFile.h"
#include "platform/media/BoxWalker.h"

#include <algorithm>
#include <optional>

namespace kelmo::CameraMetadata {

// parseKeys() lower-cases names before looking here, so an entry with a capital letter could not
// match.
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
    // Reached only if the value is none of the listed errors; it keeps every path returning a
    // string.
    return "The file could not be read.";
}

namespace {

// Four-character codes are compared byte for byte: a code that is not valid UTF-8
// can never equal one of the ASCII codes the walk looks for.
std::string_view fourCCText(const std::uint8_t* bytes) { return {reinterpret_cast<const char*>(bytes), 4}; }

char lowerASCII(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// With "meta" as suffix this accepts both "meta" and "udta/meta".
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// One walk: the boxes and what it has collected so far.
struct Scan {
    // All three are references: the walker and the collected data belong to scanContainer() and
    // must outlive the walk.
    BoxWalker& boxes;
    KeysTable& keys;
    std::vector<Bytes>& xmlPayloads;

    // The box's payload read whole; a file that no longer holds it fails the walk.
    Bytes read(std::uint64_t offset, std::uint64_t size) const {
        // The buffer is allocated before anything is read, so callers bound the size first: 4
        // bytes for header fields, kPayloadLimit for whole payloads.
        Bytes bytes(static_cast<std::size_t>(size));
        if (size > 0 && !boxes.read(offset, bytes.data(), bytes.size())) throw ReadFailure(ReadError::readFailed);
        return bytes;
    }

    // The sibling boxes between `start` and `end`. `path` names the enclosing boxes:
    // "" at the top, "moov", "udta" (inside "moov"), "meta" or "udta/meta".
    void walk(std::uint64_t start, std::uint64_t end, std::string_view path) {
        // Local to one level, so a handler found inside one "meta" box does not carry over to its
        // parent or to the next "meta" box.
        std::uint32_t handler = 0;  // the handler type named by an earlier sibling "hdlr"
        boxes.walk(start, end, [&](const IsoBox& box) { visit(box, path, handler); });
    }

    // Handles one box according to its type and path; others are ignored. Each descent moves the
    // path on, which bounds the recursion: the deepest chain is the top, "moov", "udta" and
    // "udta/meta".
    void visit(const IsoBox& box, std::string_view path, std::uint32_t& handler) {
        const std::uint32_t type = box.type;
        const std::uint64_t payloadSize = box.payloadSize();
        if (type == fourCC("moov") && path.empty()) {
            walk(box.payload, box.end, "moov");
        } else if (type == fourCC("udta") && path == "moov") {
            walk(box.payload, box.end, "udta");
        } else if (type == fourCC("meta") && (path.empty() || path == "moov" || path == "udta")) {
            // QuickTime writes "meta" as a plain box, ISO files as a full box whose
            // version and flags (all zero) come before the children.
            std::uint64_t first = box.payload;
            // In a plain box the first four bytes are the size of the first child. A size of 34
            // reads 00 00 00 22, which is not all zero, so the children start right there.
            if (payloadSize >= 4) {
                const Bytes versionAndFlags = read(box.payload, 4);
                if (std::all_of(versionAndFlags.begin(), versionAndFlags.end(), [](auto b) { return b == 0; }))
                    first += 4;
            }
            walk(first, box.end, path == "udta" ? "udta/meta" : "meta");
        } else if (type == fourCC("hdlr") && endsWith(path, "meta") && payloadSize >= 12) {
            // The handler type follows four bytes of version and flags and four more bytes, so it
            // sits at offset 8 and needs a payload of at least 12.
            handler = bigEndian32(read(box.payload + 8, 4).data());
        } else if (type == fourCC("keys") && path == "udta/meta" && handler == fourCC("mdta") &&
                   payloadSize <= kPayloadLimit) {
            if (!keys.empty()) throw ReadFailure(ReadError::corruptFile);
            keys = parseKeys(read(box.payload, payloadSize));
        } else if (type == fourCC("xml ") && handler == fourCC("nrtm")) {
            // Too large a payload or a fifth document ends the whole scan, whereas an oversized
            // "keys" box is merely skipped.
            if (payloadSize > kPayloadLimit || xmlPayloads.size() >= kXmlPayloadLimit) {
                throw ReadFailure(ReadError::fileTooLarge);
            }
            Bytes payload = read(box.payload, payloadSize);
            // A payload of zeros only becomes empty but is still stored, and so counts toward the
            // limit.
            const auto text = std::find_if(payload.begin(), payload.end(), [](auto b) { return b != 0; });
            payload.erase(payload.begin(), text);
            xmlPayloads.push_back(std::move(payload));
        }
    }
};

}  // namespace

ContainerScan scanContainer(const Url& clip) {
    const std::optional<RegularFile> file = RegularFile::open(clip);
    if (!file) throw ReadFailure(ReadError::readFailed);
    const auto readAt = [&file](std::uint64_t offset, void* into, std::size_t size) {
        // A failed read throws at once, while a short one returns false and leaves the decision to
        // whoever asked for the bytes; Scan::read() turns that into readFailed.
        const std::int64_t got = file->readAt(offset, into, size);
        if (got < 0) throw ReadFailure(ReadError::readFailed);
        return got == static_cast<std::int64_t>(size);
    };
    BoxWalker boxes(readAt, static_cast<std::uint64_t>(file->size()), kBoxHeaderBudget);
    ContainerScan scan;
    Scan{boxes, scan.keys, scan.xmlPayloads}.walk(0, boxes.fileSize(), "");
    // Taken after the walk, when the count covers all levels.
    scan.headersRead = static_cast<int>(boxes.counted());
    return scan;
}

// The payload holds four bytes, a four-byte count and then the entries, each with a four-byte
// size, a four-byte namespace and the name. One malformed entry discards the whole table,
// including names already found.
KeysTable parseKeys(std::span<const std::uint8_t> payload) {
    if (payload.size() < 8) return {};
    const std::uint32_t count = bigEndian32(payload.data() + 4);
    if (count < 1 || count > 1024) return {};
    KeysTable table;
    std::size_t offset = 8;
    // The index advances for unwatched entries too, so a stored key keeps its 1-based position in
    // the file's own table.
    for (std::uint32_t index = 1; index <= count; ++index) {
        // Cannot wrap around: offset starts within the payload and grows only by sizes checked
        // against what remains.
        const std::size_t remaining = payload.size() - offset;
        if (remaining < 8) return {};
        const std::uint32_t entrySize = bigEndian32(payload.data() + offset);
        // The size includes the entry's own 8 header bytes, so 20 leaves 12 for a name such as
        // "capturegamma". A smaller size than 8 could not hold the header, and 0 would keep the
        // offset in place.
        if (entrySize < 8 || entrySize > remaining) return {};
        if (fourCCText(payload.data() + offset + 4) == "mdta") {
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
