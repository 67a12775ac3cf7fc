/*
 * Tells a picture's format by comparing its leading bytes with known signatures, one format after
 * another, and stops at the first match. The length of the span is checked before its bytes are
 * compared, so a short or empty head ends as unknown instead of being read past its end. HEIF
 * takes the most work, because its kind can stand anywhere in a list of brands that has to be
 * walked.
 */
#include "platform/stills/StillFileType.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelmo {

namespace {

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The array of five is four characters and the terminator; only the four are compared.
bool textAt(std::span<const std::uint8_t> bytes, std::size_t offset, const char (&text)[5]) {
    return bytes.size() >= offset + 4 && std::memcmp(bytes.data() + offset, text, 4) == 0;
}

// An ISO base media file whose major or compatible brands name a HEIF image kind.
bool isHeif(std::span<const std::uint8_t> bytes) {
    if (!textAt(bytes, 4, "ftyp")) return false;
    // The box size is big-endian, and the check above has proved that these four bytes exist.
    // Bytes 00 00 00 18 give 24, so the compatible brands lie at offsets 16 and 20.
    const std::uint32_t boxSize = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                  (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    static constexpr std::array<const char*, 10> brands = {"heic", "heix", "heim", "heis", "hevc",
                                                           "hevx", "mif1", "msf1", "avif", "avis"};
    const auto isImageBrand = [&](std::size_t offset) {
        return std::any_of(brands.begin(), brands.end(), [&](const char* brand) {
            return bytes.size() >= offset + 4 && std::memcmp(bytes.data() + offset, brand, 4) == 0;
        });
    };
    if (isImageBrand(8)) return true;
    // Compatible brands follow the major brand and its minor version.
    const std::size_t end = std::min<std::size_t>(boxSize, bytes.size());
    // A box size below 20 leaves nothing to walk, so only the major brand counts. With a head of
    // 64 bytes, at most twelve brands (offsets 16 to 60) are looked at.
    for (std::size_t offset = 16; offset + 4 <= end; offset += 4) {
        if (isImageBrand(offset)) return true;
    }
    return false;
}

}  // namespace

StillFileType detectStillFileType(std::span<const std::uint8_t> head) {
    if (startsWith(head, {0xFF, 0xD8, 0xFF})) return StillFileType::jpeg;
    if (startsWith(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return StillFileType::png;
    // Classic and big TIFF, either byte order.
    if (startsWith(head, {'I', 'I', 42, 0}) || startsWith(head, {'M', 'M', 0, 42}) ||
        startsWith(head, {'I', 'I', 43, 0}) || startsWith(head, {'M', 'M', 0, 43}))
        return StillFileType::tiff;
    // Bytes 4 to 7 hold the RIFF chunk size, which differs from file to file and is skipped.
    if (textAt(head, 0, "RIFF") && textAt(head, 8, "WEBP")) return StillFileType::webp;
    if (isHeif(head)) return StillFileType::heif;
    return StillFileType::unknown;
}

std::string_view stillFileTypeName(StillFileType format) {
    switch (format) {
        case StillFileType::jpeg: return "JPEG";
        case StillFileType::png: return "PNG";
        case StillFileType::tiff: return "TIFF";
        case StillFileType::heif: return "HEIF";
        case StillFileType::webp: return "WebP";
        case StillFileType::unknown: break;
    }
    return "unknown";
}

}  // namespace kelmo
