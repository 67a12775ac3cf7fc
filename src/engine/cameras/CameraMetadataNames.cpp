// Matching the gamma, gamut and log transfer-function names that cameras record
// against the profiles.
#include "engine/cameras/CameraMetadata.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace kelmo::CameraMetadata {

namespace {

// Length of the white space, line break or NUL character that starts `text`, or 0.
// The set is the Unicode one: controls 9 to 13, U+0085 and the separators.
std::size_t leadingSpace(std::string_view text) {
    // Callers loop until this returns 0, so empty text has to give 0 or the trimming loops would
    // not stop.
    if (text.empty()) return 0;
    // Plain char may be signed, in which case a byte such as 0xC2 would compare as negative and
    // match none of the tests below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first == ' ' || first == '\0' || (first >= 0x09 && first <= 0x0D)) return 1;
    // These are U+0085 (C2 85) and the no-break space U+00A0 (C2 A0).
    if (text.size() >= 2 && first == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
    if (text.size() >= 3) {
        const unsigned b1 = byte(1), b2 = byte(2);
        if (first == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;                               // U+1680
        // Third bytes 80 to 8A are U+2000 to U+200A, A8 and A9 the line and paragraph separators,
        // AF is U+202F. The zero-width space U+200B (E2 80 8B) is not in the set and stays in the
        // name.
        if (first == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
            return 3;                                                                          // U+2000..U+202F
        if (first == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;                               // U+205F
        if (first == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;                               // U+3000
    }
    return 0;
}

// Length of the white space, line break or NUL character that ends `text`, or 0.
std::size_t trailingSpace(std::string_view text) {
    // Tries tails of one, two and three bytes, as no character in the set takes more. For text
    // ending in U+3000 (E3 80 80), the first two tails start with a continuation byte, and the
    // third starts with E3 and gives 3.
    for (std::size_t length = 1; length <= std::min<std::size_t>(3, text.size()); ++length) {
        const std::string_view tail = text.substr(text.size() - length);
        // A multi-byte character starts with a lead byte; a lone continuation byte is
        // only part of one.
        if (length > 1 && (static_cast<unsigned char>(tail[0]) & 0xC0) == 0x80) continue;
        // The whole tail has to be the space character. A space followed by a stray continuation
        // byte gives 1 for a tail of 2, so nothing is cut.
        if (leadingSpace(tail) == length) return length;
        // This byte begins the last character, which is not a space, so longer tails need no look.
        if ((static_cast<unsigned char>(tail[0]) & 0xC0) != 0x80) return 0;
    }
    return 0;
}

// Changes ASCII letters only, independent of the locale, so the bytes of multi-byte characters
// pass through untouched.
std::string lowercased(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) { return lowercased(a) == lowercased(b); }

// A row matches when the gamma is in one list and the gamut in the other. Names must be written as
// normalize() leaves them, lower case without spaces, dots, hyphens or underscores, because the
// comparison is exact.
struct PairRow {
    CameraProfile profile;
    std::initializer_list<std::string_view> gammas;
    std::initializer_list<std::string_view> gamuts;
};

// No gamma and gamut pair occurs in two rows, so the order of rows does not affect the result. A
// shared gamma is told apart by its gamut: "slog3" gives sLog3Cine with "sgamut3cine" and sLog3
// with "sgamut3". Keep new rows free of such overlaps, and raise the array size with them.
const std::array<PairRow, 22>& pairTable() {
    static const std::array<PairRow, 22> rows = {{
        {CameraProfile::vLog, {"vlog", "vlogl"}, {"vgamut"}},
        {CameraProfile::sLog3Cine, {"slog3cine", "slog3"}, {"sgamut3cine"}},
        {CameraProfile::sLog3, {"slog3"}, {"sgamut3"}},
        {CameraProfile::sLog2, {"slog2"}, {"sgamut"}},
        {CameraProfile::appleLog, {"applelog"}, {"rec2020"}},
        {CameraProfile::appleLog2, {"applelog2"}, {"applewidegamut"}},
        {CameraProfile::fLog, {"flog"}, {"fgamut", "rec2020"}},
        {CameraProfile::fLog2, {"flog2"}, {"fgamut", "rec2020"}},
        {CameraProfile::fLog2C, {"flog2c", "flog2"}, {"fgamutc"}},
        {CameraProfile::nLog, {"nlog"}, {"rec2020"}},
        {CameraProfile::logC3, {"logc3"}, {"arriwidegamut3", "alexawidegamut3", "awg3", "awg3(ei800)"}},
        {CameraProfile::logC4, {"logc4"}, {"arriwidegamut4", "awg4"}},
        {CameraProfile::redLog3G10, {"log3g10", "redlog3g10"}, {"redwidegamutrgb"}},
        {CameraProfile::blackmagicGen5,
         {"blackmagicfilmgen5"},
         {"blackmagicwidegamut", "blackmagicwidegamutgen5", "blackmagiccamerawidegamutgen5", "widegamut"}},
        {CameraProfile::davinciIntermediate, {"davinciintermediate"}, {"davinciwidegamut", "dwg"}},
        {CameraProfile::canonLog2, {"canonlog2", "clog2"}, {"cinemagamut"}},
        {CameraProfile::canonLog2BT2020, {"canonlog2", "clog2"}, {"rec2020"}},
        {CameraProfile::canonLog2BT709, {"canonlog2", "clog2"}, {"rec709"}},
        {CameraProfile::canonLog3, {"canonlog3", "clog3"}, {"cinemagamut"}},
        {CameraProfile::canonLog3BT2020, {"canonlog3", "clog3"}, {"rec2020"}},
        {CameraProfile::canonLog3BT709, {"canonlog3", "clog3"}, {"rec709"}},
        {CameraProfile::dLog, {"dlog"}, {"dgamut"}},
    }};
    return rows;
}

bool listed(std::initializer_list<std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Cuts one character per round from the front, then from the back. The result is a view into the
// caller's text, so it is valid only as long as that text; text of nothing but white space gives
// an empty view.
std::string_view trimmed(std::string_view text) {
    while (const std::size_t length = leadingSpace(text)) text.remove_prefix(length);
    while (const std::size_t length = trailingSpace(text)) text.remove_suffix(length);
    return text;
}

// Brings spelling variants to the form the table uses: "S-Gamut3.Cine" becomes "sgamut3cine".
// Other characters stay, parentheses included, so "AWG3 (EI800)" becomes "awg3(ei800)".
std::string normalize(std::string_view name) {
    std::string result;
    for (const char c : lowercased(trimmed(name))) {
        if (c != ' ' && c != '.' && c != '-' && c != '_') result.push_back(c);
    }
    return result;
}

// Expects both names already normalized; a raw "S-Log3" finds nothing here.
std::optional<CameraProfile> profileForPair(std::string_view gamma, std::string_view gamut) {
    for (const auto& row : pairTable()) {
        if (listed(row.gammas, gamma) && listed(row.gamuts, gamut)) return row.profile;
    }
    return std::nullopt;
}

// Normalizes both names, then tries the gamma without a maker's name and finally as a whole. "Sony
// S-Log3" becomes "sonyslog3", and its rest "slog3" is looked up with the gamut.
std::optional<CameraProfile> matchProfile(std::string_view gamma, std::string_view gamut) {
    const std::string g = normalize(gamma);
    std::string m = normalize(gamut);
    // The table knows these two colour spaces only as "rec2020" and "rec709", so the other
    // spellings are folded into them first: "ITU-R BT.2020" arrives as "iturbt2020".
    if (m == "bt2020" || m == "itu2020" || m == "itur2020" || m == "iturbt2020") m = "rec2020";
    if (m == "bt709" || m == "itu709" || m == "itur709" || m == "iturbt709") m = "rec709";

    // A gamma may carry the maker's name in front; the profile found without it must
    // then be that maker's. The Apple names are only matched whole.
    static constexpr std::array<std::string_view, 9> prefixes = {"panasonic", "sony",  "fujifilm", "nikon",    "arri",
                                                                 "canon",     "dji",   "red",      "blackmagic"};
    for (const auto prefix : prefixes) {
        if (!std::string_view(g).starts_with(prefix)) continue;
        const auto profile = profileForPair(std::string_view(g).substr(prefix.size()), m);
        if (profile && lowercased(maker(*profile)) == prefix) return profile;
    }
    // Also serves names whose prefix belongs to the listed name: "canonlog3" loses "canon" above,
    // "log3" is in no row, and the whole name matches here.
    return profileForPair(g, m);
}

// Separators are kept, unlike in normalize(), so a name has to agree with the constant in its
// punctuation too; only case and outer white space are ignored.
std::optional<CameraProfile> profileForLogFunction(std::string_view name) {
    const std::string value = lowercased(trimmed(name));
    if (equalIgnoringCase(value, kLogTransferFunctionAppleLog)) return CameraProfile::appleLog;
    if (equalIgnoringCase(value, kLogTransferFunctionAppleLog2)) return CameraProfile::appleLog2;
    return std::nullopt;
}

}  // namespace kelmo::CameraMetadata
