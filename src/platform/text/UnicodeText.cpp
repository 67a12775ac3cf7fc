/*
 * Text functions turn UTF-8 into ICU's UTF-16 string, work there and convert back, so offsets
 * inside them count UTF-16 units and not bytes. Those that walk characters take a fresh iterator
 * from graphemes, because an iterator holds a position. Most single code point functions first use
 * isScalar to keep surrogates and out-of-range values away from ICU. ICU errors are not reported
 * to callers, who get a fallback result instead.
 */
#include "platform/text/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uniset.h>

#include <memory>

namespace kelmo::text {

namespace {

icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// A fresh character break iterator over `text`; none when ICU cannot make one.
std::unique_ptr<icu::BreakIterator> graphemes(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return nullptr;
    // The iterator reads the string in place, so callers must keep it alive and unchanged for as
    // long as they iterate.
    it->setText(text);
    return it;
}

}  // namespace

std::string lowercase(std::string_view utf8) {
    icu::UnicodeString text = fromUtf8(utf8);
    text.toLower(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string lowercaseForUser(std::string_view utf8) {
    icu::UnicodeString text = fromUtf8(utf8);
    text.toLower(icu::Locale::getDefault());
    return toUtf8(text);
}

bool isLetterOrNumber(char32_t codePoint) {
    return (U_GET_GC_MASK(UChar32(codePoint)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

std::vector<std::string> letterAndNumberRuns(std::string_view utf8) {
    const icu::UnicodeString text = fromUtf8(utf8);
    std::vector<std::string> runs;
    auto it = graphemes(text);
    if (!it) return runs;
    icu::UnicodeString run;
    // start and end bound one cluster. For "ab, c" the clusters a and b collect in run, the comma
    // flushes "ab", the space finds run empty, and c is left for after the loop.
    for (int32_t start = it->first(), end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        if (isLetterOrNumber(char32_t(text.char32At(start)))) {
            run.append(text, start, end - start);
        } else if (!run.isEmpty()) {
            runs.push_back(toUtf8(run));
            run.remove();
        }
    }
    // Text that ends inside a run has no separator to flush it.
    if (!run.isEmpty()) runs.push_back(toUtf8(run));
    return runs;
}

std::string foldDiacritics(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    icu::UnicodeString decomposed = nfd->normalize(fromUtf8(utf8), status);
    if (U_FAILURE(status)) return std::string(utf8);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // "é" has become e and U+0301, and only the second is dropped. Spacing and enclosing marks
        // have other categories and stay.
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i += U16_LENGTH(c);
    }
    // Recomposing also restores what was split without losing a mark, such as Hangul syllables.
    icu::UnicodeString composed = nfc->normalize(kept, status);
    return U_FAILURE(status) ? toUtf8(kept) : toUtf8(composed);
}

std::size_t graphemeCount(std::string_view utf8) {
    const icu::UnicodeString text = fromUtf8(utf8);
    auto it = graphemes(text);
    // Without an iterator, code points stand in for clusters, so e with a combining accent counts
    // as 2 instead of 1.
    if (!it) return std::size_t(text.countChar32());
    std::size_t count = 0;
    // Each boundary after the first closes one cluster; empty text has none and gives 0.
    for (it->first(); it->next() != icu::BreakIterator::DONE;) ++count;
    return count;
}

std::string graphemePrefix(std::string_view utf8, std::size_t count) {
    const icu::UnicodeString text = fromUtf8(utf8);
    auto it = graphemes(text);
    if (!it) return toUtf8(text);
    int32_t end = it->first();
    // end moves only past whole clusters: for "abc" and a count of 2 it goes 0, 1, 2 and gives
    // "ab". A count of 0 leaves it at 0, an empty prefix.
    for (std::size_t n = 0; n < count; ++n) {
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) return toUtf8(text);
        end = next;
    }
    return toUtf8(text.tempSubString(0, end));
}

namespace {

std::u32string codePoints(const icu::UnicodeString& text) {
    std::u32string out;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        out.push_back(char32_t(c));
        // A code point above U+FFFF takes two units, so a fixed step of one would land inside a
        // surrogate pair.
        i += U16_LENGTH(c);
    }
    return out;
}

bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

unsigned char combiningClass(char32_t codePoint) {
    return isScalar(codePoint) ? u_getCombiningClass(UChar32(codePoint)) : 0;
}

std::u32string canonicalDecompositionOf(char32_t codePoint) {
    if (!isScalar(codePoint)) return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposition;
    // An ICU failure and a character without a decomposition both give an empty result.
    if (U_FAILURE(status) || !nfd->getDecomposition(UChar32(codePoint), decomposition)) return {};
    return codePoints(decomposition);
}

std::u32string fullLowercase(char32_t codePoint) {
    // Values that are not scalars come back unchanged, one for one.
    if (!isScalar(codePoint)) return std::u32string(1, codePoint);
    icu::UnicodeString text{UChar32(codePoint)};
    text.toLower(icu::Locale::getRoot());
    // One code point can become several: "İ" gives i and U+0307.
    return codePoints(text);
}

std::u32string fullCaseFolding(char32_t codePoint) {
    if (!isScalar(codePoint)) return std::u32string(1, codePoint);
    icu::UnicodeString text{UChar32(codePoint)};
    // Folding can lengthen too: "ß" becomes "ss".
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return codePoints(text);
}

bool isFormatCharacter(char32_t codePoint) {
    return isScalar(codePoint) && u_charType(UChar32(codePoint)) == U_FORMAT_CHAR;
}

bool isCased(char32_t codePoint) { return isScalar(codePoint) && u_hasBinaryProperty(UChar32(codePoint), UCHAR_CASED); }

bool isCaseIgnorable(char32_t codePoint) {
    return isScalar(codePoint) && u_hasBinaryProperty(UChar32(codePoint), UCHAR_CASE_IGNORABLE);
}

}  // namespace kelmo::text
