/*
 * Judges names purely as text and never touches the file system. Project file names are classified
 * by their last one or two extensions, with letter case folded by lowercaseExtension. A typed
 * folder name goes further: it is decoded into characters, trimmed, then tested for length, dots
 * and forbidden characters. The accepted name is cut from the original bytes, so nothing is
 * re-encoded.
 */
#include "projects/ProjectNames.h"

#include "records/FileKinds.h"

#include <vector>

namespace kelmo {

namespace {
// The name without its last extension (a leading dot does not start one).
std::string_view withoutExtension(std::string_view name) {
    // "Trip.kelmo.json" gives "Trip.kelmo", while ".json" comes back whole. The result is a view
    // into the caller's text and must not outlive it.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return name;
    return name.substr(0, dot);
}
// The characters of a UTF-8 text, or none when it is not UTF-8.
std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = p[i];
        // The lead byte fixes the length. Continuation bytes, 0xC0, 0xC1 and anything from 0xF5 up
        // give 0 and are refused.
        std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The shifted mask keeps the lead byte's payload: for C3 A9, C3 & 0x1F is 3, and (3 << 6)
        // | 0x29 is 0xE9.
        char32_t code = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return std::nullopt;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Refuses characters spelled with more bytes than they need, surrogates, and codes above
        // 0x10FFFF. Overlong two-byte forms already failed on their lead byte.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return std::nullopt;
        out.push_back(code);
        i += length;
    }
    return out;
}

// White space and line breaks, as trimmed from a typed name.
bool isSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Control characters and the invisible format characters (bidirectional overrides,
// zero-width characters, the byte order mark, tags …).
bool isControl(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kRanges[] = {
        {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
        {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    for (const auto& r : kRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

}  // namespace

std::optional<std::string> projectFolderName(std::string_view typed) {
    const auto characters = decodeUtf8(typed);
    if (!characters) return std::nullopt;
    // Byte offsets of each character, to cut the text where the trimmed part ends.
    std::vector<std::size_t> offsets;
    std::size_t at = 0;
    for (char32_t c : *characters) {
        offsets.push_back(at);
        // Sizes derived from the code match the bytes consumed only because the decoder refuses
        // overlong forms.
        at += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    }
    // The extra end offset keeps offsets[last] valid when nothing is trimmed from the end, and for
    // empty text.
    offsets.push_back(at);
    std::size_t first = 0, last = characters->size();
    while (first < last && isSpace((*characters)[first])) ++first;
    while (last > first && isSpace((*characters)[last - 1])) --last;
    const std::string name(typed.substr(offsets[first], offsets[last] - offsets[first]));
    // Emptiness is tested first because front() and back() need at least one character; text of
    // white space alone ends here.
    if (name.empty() || name.size() > 249 || name.front() == '.' || name.back() == '.') return std::nullopt;
    // Only the kept characters are tested, so a trailing line break is trimmed away while one
    // inside the name refuses it.
    for (std::size_t i = first; i < last; ++i) {
        const char32_t c = (*characters)[i];
        if (c == '/' || c == ':' || isControl(c)) return std::nullopt;
    }
    return name;
}

bool isProjectFileName(std::string_view name) {
    const std::string extension = lowercaseExtension(name);
    return extension == "kelmo" || extension == "json";
}

bool isSnapshotFileName(std::string_view name) {
    return lowercaseExtension(name) == "json" && lowercaseExtension(withoutExtension(name)) != "kelmo";
}

std::string projectTitle(const Url& url) {
    const std::string component = url.lastPathComponent();
    // The view points into component, which therefore has to stay a named local until the title is
    // copied out.
    std::string_view name = withoutExtension(component);
    if (lowercaseExtension(name) == "kelmo") name = withoutExtension(name);
    return std::string(name);
}

}  // namespace kelmo
