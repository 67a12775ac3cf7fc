#pragma once
// Text comparison under Unicode canonical equivalence: "é" written as one
// precomposed character equals "e" followed by a combining acute accent.
// Texts are compared and hashed through their canonical decomposition (NFD).
// Beside it, the character tests and the lower-casing that names compared this
// way need, from the same Unicode version.
#include <cstddef>
#include <string>
#include <string_view>

namespace kelmo {

// Whether the UTF-8 text holds a character of the general categories Cc (controls)
// or Cf (format characters, such as U+200B or U+202E).
bool containsControlOrFormat(std::string_view text);
// Whether it holds a line break: U+000A to U+000D, U+0085, U+2028 or U+2029.
bool containsLineBreak(std::string_view text);

// The full lower-case mapping of the text, the same in every locale: "İ" becomes
// "i" with a combining dot above, and a capital sigma that ends a word becomes "ς"
// (the final-sigma rule). Bytes that are not valid UTF-8 are kept as they are.
std::string lowercased(std::string_view text);

// The canonical decomposition of a UTF-8 text, as UTF-8. Bytes that are not
// valid UTF-8 are kept as they are, so distinct invalid texts stay distinct.
std::string canonicalDecomposition(std::string_view text);

// Whether two UTF-8 texts are canonically equivalent.
bool canonicallyEqual(std::string_view a, std::string_view b);

// A hash that agrees with canonicallyEqual.
std::size_t canonicalHash(std::string_view text);

// The order of the canonical decompositions' bytes (Unicode scalar order):
// negative, zero (canonically equal) or positive.
int canonicalCompare(std::string_view a, std::string_view b);

// Function objects for containers keyed by text under canonical equivalence: a
// sorted table orders by canonicalCompare, a hashed one hashes and compares with
// canonicalHash and canonicallyEqual. All take plain texts and views alike.
struct CanonicalLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return canonicalCompare(a, b) < 0; }
};
struct CanonicalHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return canonicalHash(text); }
};
struct CanonicalEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return canonicallyEqual(a, b); }
};

// Whether the bytes are UTF-8: no stray, cut-off or overlong sequence, no surrogate
// and nothing beyond U+10FFFF.
bool isValidUTF8(std::string_view text);

// The full case folding of the text (Unicode's case folding with its expansions), the
// same in every locale: "Straße" and "STRASSE" both fold to "strasse". Bytes that are
// not valid UTF-8 are kept as they are.
std::string caseFolded(std::string_view text);

// The canonical caseless form: decomposed, case folded and decomposed again, so two
// texts that differ only in letter case or in how their accents are written share it.
std::string caselessCanonical(std::string_view text);

// The form a search compares: the canonical caseless form without its combining
// marks, so "Café", "CAFE" and "cafe" all give "cafe".
std::string searchFolded(std::string_view text);

// The length in bytes of the longest start of the text that holds at most `limit`
// bytes and ends between two characters as a reader sees them: never inside a UTF-8
// sequence, and never between a character and the combining marks, variation
// selectors or joiners that belong to it.
std::size_t characterPrefixLength(std::string_view text, std::size_t limit);

}  // namespace kelmo
