#pragma once
// The program's one layer over ICU: lower-casing, the letter and number tests,
// diacritic folding and grapheme (user-perceived character) counting on UTF-8 text.
// Callers above the platform never see ICU types.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelmo::text {

// The full Unicode lower-case mapping in the root locale ("ÉCOLE" → "école",
// "İ" → "i̇", a word-final capital sigma → "ς"). Invalid UTF-8 becomes U+FFFD.
std::string lowercase(std::string_view utf8);

// The full lower-case mapping in the user's locale (ICU's default locale, taken from
// the environment), so that a Turkish user's "I" lowers to "ı".
std::string lowercaseForUser(std::string_view utf8);

// Whether a code point is a letter (general category L*) or a number (N*).
bool isLetterOrNumber(char32_t codePoint);

// The runs of characters that are letters or numbers, in order; every other
// character separates runs. A character is a grapheme cluster and counts by its
// first code point, so a letter keeps its combining accents.
std::vector<std::string> letterAndNumberRuns(std::string_view utf8);

// The text with its diacritics removed: decomposed, non-spacing marks dropped,
// composed again ("café" → "cafe", "Ångström" → "Angstrom").
std::string foldDiacritics(std::string_view utf8);

// The number of grapheme clusters (what a reader counts as characters).
std::size_t graphemeCount(std::string_view utf8);

// The first `count` grapheme clusters of the text (the whole text when shorter).
std::string graphemePrefix(std::string_view utf8, std::size_t count);

// --- One code point, for text layers that work on code points ---------------------

// The canonical combining class (0 for starters).
unsigned char combiningClass(char32_t codePoint);
// The full canonical decomposition (Hangul syllables included); empty when the
// character does not decompose.
std::u32string canonicalDecompositionOf(char32_t codePoint);
// The full lower-case mapping without context (a capital sigma gives σ).
std::u32string fullLowercase(char32_t codePoint);
// The full case folding (Unicode's default folding with its expansions).
std::u32string fullCaseFolding(char32_t codePoint);
// General category Cf.
bool isFormatCharacter(char32_t codePoint);
// The Cased and Case_Ignorable properties, which decide the final-sigma context.
bool isCased(char32_t codePoint);
bool isCaseIgnorable(char32_t codePoint);

}  // namespace kelmo::text
