/*
 * Turns EXIF blocks into an orientation and capture dates, and capture dates back into an EXIF
 * block, with Exiv2 doing the parsing and encoding. Both directions silence Exiv2's log first and
 * catch what it throws, so callers get default facts or an empty vector instead of an exception.
 * Reading finds tags by number and group and trims their text in one helper; writing sets them by
 * key name.
 */
#include "platform/stills/ExifBlock.h"

#include <exiv2/error.hpp>
#include <exiv2/exif.hpp>
#include <exiv2/tags.hpp>

#include <cstring>
#include <mutex>
#include <string>

namespace kelmo {

namespace {

// Exiv2 reports odd metadata on standard error; a picture with broken metadata is
// still a picture, so we keep it quiet.
void muteExiv2() {
    // The log level belongs to the whole process, so it is set once, even when several threads
    // read metadata together.
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

std::optional<std::string> textOf(const Exiv2::ExifData& data, std::uint16_t tag, const char* group) {
    const auto found = data.findKey(Exiv2::ExifKey(tag, group));
    if (found == data.end()) return std::nullopt;
    std::string text = found->toString();
    // ASCII values end in NUL bytes, often padded with spaces.
    while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
    // Text behind an inner NUL is dropped: 12, NUL, 34 gives 12. If nothing is left, the tag
    // counts as missing.
    if (const auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

ExifFacts readExifFacts(std::span<const std::uint8_t> block) {
    ExifFacts facts;
    if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0) block = block.subspan(6);
    // A TIFF header alone takes 8 bytes. The upper bound keeps the 32-bit cast in the decode call
    // from cutting the size.
    if (block.size() < 8 || block.size() > 0xFFFFFFFFu) return facts;
    muteExiv2();
    try {
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, block.data(), static_cast<std::uint32_t>(block.size()));

        const auto orientation = data.findKey(Exiv2::ExifKey(0x0112, "Image"));
        // An entry may hold no components, and toLong(0) needs one. A value that is not valid
        // leaves the default 1.
        if (orientation != data.end() && orientation->count() > 0) {
            const long value = orientation->toLong(0);
            if (isValidOrientation(static_cast<int>(value))) facts.orientation = static_cast<int>(value);
        }

        StillDates& dates = facts.dates;
        dates.dateTime = textOf(data, 0x0132, "Image");
        dates.dateTimeOriginal = textOf(data, 0x9003, "Photo");
        dates.dateTimeDigitized = textOf(data, 0x9004, "Photo");
        dates.offsetTimeOriginal = textOf(data, 0x9011, "Photo");
        dates.offsetTimeDigitized = textOf(data, 0x9012, "Photo");
        dates.subsecTimeOriginal = textOf(data, 0x9291, "Photo");
        dates.subsecTimeDigitized = textOf(data, 0x9292, "Photo");
    } catch (...) {
        // Exiv2 throws for blocks it cannot walk: such a block counts as absent.
        facts = ExifFacts{};
    }
    return facts;
}

std::vector<std::uint8_t> exportExifBlock(const StillDates& dates) {
    muteExiv2();
    try {
        Exiv2::ExifData data;
        data["Exif.Image.Orientation"] = std::uint16_t(1);
        const auto text = [&data](const char* key, const std::optional<std::string>& value) {
            // An unset date creates no key, so the block carries no empty tag for it.
            if (value) data[key] = *value;
        };
        text("Exif.Image.DateTime", dates.dateTime);
        text("Exif.Photo.DateTimeOriginal", dates.dateTimeOriginal);
        text("Exif.Photo.DateTimeDigitized", dates.dateTimeDigitized);
        text("Exif.Photo.SubSecTimeOriginal", dates.subsecTimeOriginal);
        text("Exif.Photo.SubSecTimeDigitized", dates.subsecTimeDigitized);
        text("Exif.Photo.OffsetTimeOriginal", dates.offsetTimeOriginal);
        text("Exif.Photo.OffsetTimeDigitized", dates.offsetTimeDigitized);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        return std::vector<std::uint8_t>(blob.begin(), blob.end());
    } catch (...) {
        return {};
    }
}

}  // namespace kelmo
