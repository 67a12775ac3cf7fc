/*
 * Decodes UTF-8 into code points, rewrites them with the character tables of UnicodeText and
 * encodes the result, so that texts can be compared, hashed, lower-cased, folded, searched and
 * cut. Bytes that don't decode travel in the same vectors as values from 0x110000 up: they are
 * kept away from the tables and come out as the same bytes. Texts that a byte test shows to need
 * no table take a short path, which has to give the same result as the long one, or equal texts
 * would compare or hash differently.
 */
#include "platform/core/CanonicalText.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/text/UnicodeText.h"

namespace kelmo {
namespace {


// Invalid bytes are carried as values above the Unicode range.
constexpr char32_t kRawByteBase = 0x110000;


// No character below U+00C0 decomposes or combines; in UTF-8 such text has no
// byte of 0xC3 or above.
bool alreadyDecomposed(std::string_view text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as small. U+00C0 itself is C3 80, the first text to fail.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0xC3; });
}

// Gives one value for each valid sequence and one for each byte outside such a sequence, so the
// encoded lengths of the values add up to the size of the text. characterPrefixLength counts its
// offsets on that.
std::vector<char32_t> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        std::size_t length = 0;
        char32_t code = 0, minimum = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            // The lead byte gives the top bits and each following byte adds six: C3 A9 starts as 3
            // and becomes 3 * 64 + 0x29 = 0xE9.
            length = 2, code = b & 0x1F, minimum = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, code = b & 0x0F, minimum = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, code = b & 0x07, minimum = 0x10000;
        }
        // A stray continuation byte, or one from 0xF8 up, leaves length at 0. The size test comes
        // before the loop so that a sequence cut off at the end isn't read past the text.
        bool valid = length != 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) valid = false;
            else code = (code << 6) | (p[i + k] & 0x3F);
        }
        // The minimum refuses overlong forms: C0 80 gives 0, below 0x80. The upper limit also
        // keeps F4 90 80 80, which gives 0x110000, from being taken for a raw byte.
        valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (valid) {
            out.push_back(code);
            i += length;
        } else {
            // One byte is consumed, not the length its lead announced, so what follows is decoded
            // afresh: E2 41 gives 0x1100E2 and then "A".
            out.push_back(kRawByteBase + b);
            ++i;
        }
    }
    return out;
}

void encodeUtf8(char32_t c, std::string& out) {
    // Tested first, as raw values would otherwise be written as four bytes; 0x1100E2 goes out as
    // the single byte E2.
    if (c >= kRawByteBase) {
        out.push_back(static_cast<char>(c - kRawByteBase));
    } else if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text with its capitals lowered, when it is ASCII: then lower-casing and every
// folding here are just that. None for any other text.
std::optional<std::string> foldedAscii(std::string_view text) {
    if (!isAscii(text)) return std::nullopt;
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A raw byte is neither cased nor ignorable, so it ends the walk of casedBeside with false.
bool isCased(char32_t c) { return c < kRawByteBase && text::isCased(c); }
bool isCaseIgnorable(char32_t c) { return c < kRawByteBase && text::isCaseIgnorable(c); }

// Whether a cased character comes first when walking from `at` in `step`
// direction over case-ignorable ones: the two sides of the final-sigma context.
bool casedBeside(const std::vector<char32_t>& codes, std::size_t at, int step) {
    // The index is signed so that a walk to the left ends at -1 instead of wrapping round.
    for (std::ptrdiff_t i = std::ptrdiff_t(at) + step; i >= 0 && i < std::ptrdiff_t(codes.size()); i += step) {
        const char32_t c = codes[static_cast<std::size_t>(i)];
        if (isCased(c)) return true;
        if (!isCaseIgnorable(c)) return false;
    }
    return false;
}

constexpr char32_t kCapitalSigma = 0x03A3, kSmallSigma = 0x03C3, kFinalSigma = 0x03C2;

// Class 0 for a raw byte makes it a boundary: marks are not sorted across it.
unsigned char combiningClass(char32_t c) { return c < kRawByteBase ? text::combiningClass(c) : 0; }

void appendDecomposed(char32_t c, std::vector<char32_t>& out) {
    const std::u32string decomposition = c < kRawByteBase ? text::canonicalDecompositionOf(c) : std::u32string();
    // An empty answer stands for a character that doesn't decompose. Other answers are appended
    // without a second lookup, so the table has to give the full decomposition.
    if (decomposition.empty()) out.push_back(c);
    else out.insert(out.end(), decomposition.begin(), decomposition.end());
}

std::vector<char32_t> decomposedCodes(std::string_view text) {
    std::vector<char32_t> codes;
    for (char32_t c : decodeUtf8(text)) appendDecomposed(c, codes);
    // Canonical ordering: each run of combining marks is sorted stably by class.
    std::size_t i = 0;
    while (i < codes.size()) {
        if (combiningClass(codes[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < codes.size() && combiningClass(codes[end]) != 0) ++end;
        // Marks of different classes may be typed in either order: U+0301 (230) before U+0323
        // (220) is swapped here, so both spellings match. Marks of one class must keep their
        // order, since it carries meaning; hence the stable sort.
        std::stable_sort(codes.begin() + static_cast<std::ptrdiff_t>(i),
                         codes.begin() + static_cast<std::ptrdiff_t>(end),
                         [](char32_t a, char32_t b) { return combiningClass(a) < combiningClass(b); });
        i = end;
    }
    return codes;
}

}  // namespace

bool containsControlOrFormat(std::string_view text) {
    for (char32_t c : decodeUtf8(text)) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;  // Cc
        // U+00AD is the lowest format character, so lower ones skip the lookup.
        if (c >= 0xAD && c < kRawByteBase && text::isFormatCharacter(c)) return true;
    }
    return false;
}

// U+0085 counts when written as C2 85; a lone byte 85 decodes to 0x110085 and doesn't.
bool containsLineBreak(std::string_view text) {
    for (char32_t c : decodeUtf8(text))
        if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) return true;
    return false;
}

std::string lowercased(std::string_view text) {
    if (auto ascii = foldedAscii(text)) return std::move(*ascii);
    std::string out;
    const std::vector<char32_t> codes = decodeUtf8(text);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        if (c == kCapitalSigma) {
            // Looks at the original codes, not at the output. In "ΑΣ" a cased letter stands before
            // and none after, giving "ς"; a lone "Σ" has none before and gives "σ".
            const bool final = casedBeside(codes, i, -1) && !casedBeside(codes, i, +1);
            encodeUtf8(final ? kFinalSigma : kSmallSigma, out);
            continue;
        }
        if (c >= kRawByteBase) {
            encodeUtf8(c, out);
            continue;
        }
        for (char32_t lowered : text::fullLowercase(c)) encodeUtf8(lowered, out);
    }
    return out;
}

std::string canonicalDecomposition(std::string_view text) {
    if (alreadyDecomposed(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char32_t c : decomposedCodes(text)) encodeUtf8(c, out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    // Both texts are their own decomposition here, so different bytes settle it. One such text
    // isn't enough: "K" equals the Kelvin sign U+212A, which decomposes to it.
    if (alreadyDecomposed(a) && alreadyDecomposed(b)) return false;
    return decomposedCodes(a) == decomposedCodes(b);
}

std::size_t canonicalHash(std::string_view text) {
    // The standard gives a string and a view of the same characters the same hash, so "K" and
    // U+212A agree although they take different paths.
    if (alreadyDecomposed(text)) return std::hash<std::string_view>{}(text);
    return std::hash<std::string>{}(canonicalDecomposition(text));
}

int canonicalCompare(std::string_view a, std::string_view b) {
    // Strings compare their bytes as unsigned, and for valid UTF-8 that is the order of the code
    // points.
    if (alreadyDecomposed(a) && alreadyDecomposed(b)) return a.compare(b);
    return canonicalDecomposition(a).compare(canonicalDecomposition(b));
}

}  // namespace kelmo

// --- Case folding --------------------------------------------------------------------------------

namespace kelmo {
namespace {

void appendFolded(char32_t c, std::vector<char32_t>& out) {
    if (c >= kRawByteBase) {
        out.push_back(c);
        return;
    }
    const std::u32string folded = text::fullCaseFolding(c);
    out.insert(out.end(), folded.begin(), folded.end());
}

std::string encoded(const std::vector<char32_t>& codes) {
    std::string out;
    out.reserve(codes.size() + 8);
    for (char32_t c : codes) encodeUtf8(c, out);
    return out;
}

// Canonical decomposition, case folding and canonical decomposition again (folding
// can give characters that decompose further): the canonical caseless form.
std::vector<char32_t> caselessCodes(std::string_view text) {
    std::vector<char32_t> folded;
    for (char32_t c : decomposedCodes(text)) appendFolded(c, folded);
    // Goes through UTF-8 because decomposedCodes takes text; raw bytes survive the round trip.
    return decomposedCodes(encoded(folded));
}

}  // namespace

bool isValidUTF8(std::string_view text) {
    if (isAscii(text)) return true;
    for (char32_t c : decodeUtf8(text))
        if (c >= kRawByteBase) return false;
    return true;
}

// Doesn't decompose, so a precomposed "É" and an "E" with a combining accent fold to different
// texts; caselessCanonical makes them equal.
std::string caseFolded(std::string_view text) {
    if (auto ascii = foldedAscii(text)) return std::move(*ascii);
    std::vector<char32_t> folded;
    for (char32_t c : decodeUtf8(text)) appendFolded(c, folded);
    return encoded(folded);
}

std::string caselessCanonical(std::string_view text) {
    if (auto ascii = foldedAscii(text)) return std::move(*ascii);
    return encoded(caselessCodes(text));
}

std::size_t characterPrefixLength(std::string_view text, std::size_t limit) {
    if (limit >= text.size()) return text.size();
    // Marks, variation selectors, emoji modifiers and joiners belong to the character
    // before them, and the character after a joiner belongs to the one before it.
    const auto extends = [](char32_t c) {
        // The joiner, the variation selectors and the emoji modifiers have combining class 0, so
        // the class test alone would miss them.
        return (c < kRawByteBase && combiningClass(c) != 0) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
               (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF);
    };
    std::size_t best = 0, offset = 0;
    char32_t previous = 0;
    for (char32_t c : decodeUtf8(text)) {
        if (offset > limit) break;
        // Here offset is where c starts, a possible cut. For "e", U+0301, "x" (1 + 2 + 1 bytes) a
        // limit of 3 gives 3, but a limit of 2 gives 0: the first character doesn't fit whole.
        if (offset > 0 && !extends(c) && previous != 0x200D) best = offset;
        // These widths must match what encodeUtf8 writes, with one byte for a raw value.
        offset += c >= kRawByteBase || c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        previous = c;
    }
    return best;
}

std::string searchFolded(std::string_view text) {
    if (auto ascii = foldedAscii(text)) return std::move(*ascii);
    std::vector<char32_t> codes = caselessCodes(text);
    // Works because the codes are already decomposed: "é" has come apart into "e" and U+0301, and
    // the mark is dropped. Raw bytes and marks of class 0 stay.
    std::erase_if(codes, [](char32_t c) { return combiningClass(c) != 0; });
    return encoded(codes);
}

}  // namespace kelmo
