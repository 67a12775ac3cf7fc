#include "platform/core/CanonicalText.h"

#include <gtest/gtest.h>

namespace kelmo {
namespace {

struct Pair {
    const char* a;
    const char* b;
    bool equal;
};

TEST(CanonicalText, EquivalentSpellingsAreEqualAndHashAlike) {
    const Pair cases[] = {
        {"Caf\xC3\xA9", "Cafe\xCC\x81", true},                     // é precomposed / e + acute
        {"\xC3\x85ngstr\xC3\xB6m", "\xE2\x84\xABngstro\xCC\x88m", true},  // Å vs the Angstrom sign
        {"a\xCC\xA3\xCC\x87", "a\xCC\x87\xCC\xA3", true},          // marks of different classes reorder
        {"\xE1\xBA\xA1\xCC\x82", "\xE1\xBA\xAD", true},            // ạ + circumflex = ậ
        {"\xED\x95\x9C", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", true},  // Hangul syllable and its jamo
        {"a\xCC\x81\xCC\x80", "a\xCC\x80\xCC\x81", false},         // same class: order matters
        {"Caf\xC3\xA9", "Cafe", false},
        {"Winter", "winter", false},
        {"\xEF\xAC\x81", "fi", false},                             // compatibility only: not canonical
        {"a\xFF", "a\xFE", false},                                 // invalid bytes stay distinct
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canonicallyEqual(c.a, c.b), c.equal) << c.a << " / " << c.b;
        if (c.equal) {
            EXPECT_EQ(canonicalHash(c.a), canonicalHash(c.b)) << c.a;
            EXPECT_EQ(canonicalDecomposition(c.a), canonicalDecomposition(c.b)) << c.a;
        }
    }
}

TEST(CanonicalText, PlainTextIsItsOwnDecomposition) {
    EXPECT_EQ(canonicalDecomposition("Clean"), "Clean");
    EXPECT_NE(canonicalHash("Clean"), canonicalHash("Clear"));
    EXPECT_EQ(canonicalDecomposition("\xC3\xA9"), "e\xCC\x81");
    EXPECT_EQ(canonicalDecomposition("x\xC3"), "x\xC3");  // a cut-off sequence is kept byte for byte
}

struct Lowering {
    const char* text;
    const char* lower;
};

TEST(CanonicalText, LowercasingIsFullAndTheSameInEveryLocale) {
    const Lowering cases[] = {
        {"IMG_1.JPG", "img_1.jpg"},
        {"I", "i"},                                              // no Turkish dotless i
        {"\xC4\xB0", "i\xCC\x87"},                               // İ: i + combining dot above
        {"\xC3\x80\xC3\x89", "\xC3\xA0\xC3\xA9"},                // ÀÉ
        {"\xE2\x84\xAA", "k"},                                   // the Kelvin sign
        {"\xE2\x84\xA6", "\xCF\x89"},                            // the Ohm sign: ω
        {"\xE1\xBA\x9E", "\xC3\x9F"},                            // capital sharp s: ß
        {"\xC7\x84", "\xC7\x86"},                                // DŽ
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                // Deseret, outside the BMP
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: final ς
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                // ΣΑ: σ inside a word
        {"\xCE\xA3", "\xCF\x83"},                                // Σ alone
        {"A'\xCE\xA3", "a'\xCF\x82"},                            // an apostrophe is skipped
        {"\xCE\x9F\xCE\xA3.JPG", "\xCE\xBF\xCF\x83.jpg"},        // ΟΣ.JPG: a letter follows the dot
        {"\xCE\x9F\xCE\xA3 1", "\xCE\xBF\xCF\x82 1"},            // ΟΣ 1: a space ends the word
        {"A\xFF", "a\xFF"},                                      // invalid bytes are kept
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(lowercased(c.text), c.lower) << c.text;
}

struct Character {
    const char* text;
    bool controlOrFormat;
    bool lineBreak;
};

TEST(CanonicalText, ControlFormatAndLineBreakCharactersAreFound) {
    const Character cases[] = {
        {"plain name.jpg", false, false},
        {"caf\xC3\xA9", false, false},
        {"a\tb", true, false},
        {"a\nb", true, true},
        {"a\rb", true, true},
        {"\x0B", true, true},
        {"\x0C", true, true},
        {"\x7F", true, false},
        {"\xC2\x85", true, true},       // U+0085, a control and a line break
        {"\xC2\x9F", true, false},      // U+009F, the last C1 control
        {"\xC2\xA0", false, false},     // no-break space
        {"\xC2\xAD", true, false},      // soft hyphen (Cf)
        {"\xE2\x80\x8B", true, false},  // zero width space (Cf)
        {"\xE2\x80\xAE", true, false},  // right-to-left override (Cf)
        {"\xEF\xBB\xBF", true, false},  // byte order mark (Cf)
        {"\xE2\x80\xA8", false, true},  // line separator (Zl)
        {"\xE2\x80\xA9", false, true},  // paragraph separator (Zp)
        {"\xF3\xA0\x80\x81", true, false},  // language tag (Cf), outside the BMP
        {"a\xFF", false, false},        // an invalid byte is neither
    };
    for (const auto& c : cases) {
        EXPECT_EQ(containsControlOrFormat(c.text), c.controlOrFormat) << c.text;
        EXPECT_EQ(containsLineBreak(c.text), c.lineBreak) << c.text;
    }
}

TEST(CanonicalText, ComparesInScalarOrderOfTheDecomposition) {
    EXPECT_EQ(canonicalCompare("Caf\xC3\xA9", "Cafe\xCC\x81"), 0);
    EXPECT_LT(canonicalCompare("/A", "/B"), 0);
    EXPECT_LT(canonicalCompare("/B", "/a"), 0);  // upper case sorts first
    EXPECT_LT(canonicalCompare("/\xC3\xA9", "/f"), 0);  // é compares as e + accent: before f
}

}  // namespace
}  // namespace kelmo
