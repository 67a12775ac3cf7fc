// Case folding, the search form, white space and the file browser's order of names.
#include "platform/core/CanonicalText.h"
#include "platform/core/FileNameOrder.h"
#include "platform/core/Whitespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelmo {
namespace {

TEST(TextRules, CaseFoldingIsFullAndLocaleFree) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"Teal LUT", "teal lut"},
        {"Stra\xC3\x9F" "e", "strasse"},                      // ß expands
        {"\xE1\xBA\x9E", "ss"},                                 // capital sharp s
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},             // É → é, precomposed kept
        {"\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x83"},  // capital sigma always folds to σ
        {"\xCF\x82", "\xCF\x83"},                               // final sigma folds to σ too
        {"\xC4\xB0", "i\xCC\x87"},                              // İ: i with a dot above
        {"\xE2\x84\xAA", "k"},                                  // the Kelvin sign
        {"a\xFF", "a\xFF"},                                     // invalid bytes kept
    };
    for (const auto& c : cases) EXPECT_EQ(caseFolded(c.text), c.folded) << c.text;
}

TEST(TextRules, TheSearchFormDropsCaseAndAccents) {
    EXPECT_EQ(searchFolded("Caf\xC3\xA9"), "cafe");
    EXPECT_EQ(searchFolded("CAFE\xCC\x81"), "cafe");
    EXPECT_EQ(searchFolded("\xC3\x85ngstr\xC3\xB6m"), "angstrom");
    EXPECT_EQ(searchFolded("Teal 2"), "teal 2");
    // Letters that are not a base with a mark stay what they are.
    EXPECT_EQ(searchFolded("\xC3\x98"), "\xC3\xB8");  // Ø → ø
    EXPECT_EQ(caselessCanonical("CAF\xC3\x89"), "cafe\xCC\x81");
}

TEST(TextRules, WhiteSpaceIsUnicodes) {
    const std::string all = " \t\n\v\f\r\xC2\x85\xC2\xA0\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9"
                            "\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80";
    EXPECT_EQ(trimmingWhitespace(all), "");
    EXPECT_EQ(trimmingWhitespace(all + "a b" + all), "a b");
    // Not white space: the zero-width space, the next-line's neighbour, a lone byte.
    EXPECT_EQ(trimmingWhitespace("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");
    EXPECT_EQ(trimmingWhitespace("a\xC2"), "a\xC2");
    EXPECT_EQ(trimmingWhitespace("a\xE2\x80"), "a\xE2\x80");
    EXPECT_EQ(whitespaceWords("  LUT_3D_SIZE\xC2\xA0" "33\t\t# x "),
              (std::vector<std::string_view>{"LUT_3D_SIZE", "33", "#", "x"}));
    EXPECT_TRUE(whitespaceWords(all).empty());
}

TEST(TextRules, FileNamesSortAsTheFileBrowserDoes) {
    // "Mono 2.cube" and "Mono.cube" first differ at the space, which sorts before ".";
    // "ETE 2" and "été" at the "t", which sorts before the combining accent.
    const std::vector<std::string> expected = {
        "ETE 2",       "\xC3\xA9t\xC3\xA9", "Look 2.cube", "Look 10.cube", "look 11.cube", "Mono 2.cube",
        "Mono.cube",   "shot 7",            "shot 007",    "x1y2",         "x1y10",        "Zebra",
    };
    std::vector<std::string> shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), [](const auto& a, const auto& b) { return fileNameLess(a, b); });
    EXPECT_EQ(shuffled, expected);
}

TEST(TextRules, NamesEqualButForCaseOrSpellingCompareEqual) {
    EXPECT_EQ(compareFileNames("Teal.cube", "TEAL.CUBE"), 0);
    EXPECT_EQ(compareFileNames("Caf\xC3\xA9", "CAFE\xCC\x81"), 0);
    EXPECT_EQ(compareFileNames("Stra\xC3\x9F" "e", "STRASSE"), 0);
    EXPECT_LT(compareFileNames("7", "007"), 0);
    EXPECT_GT(compareFileNames("b", "A"), 0);
    // The strict order still tells them apart, by their bytes.
    EXPECT_TRUE(fileNameLess("TEAL.CUBE", "Teal.cube"));
    EXPECT_FALSE(fileNameLess("Teal.cube", "TEAL.CUBE"));
    EXPECT_FALSE(fileNameLess("same", "same"));
    EXPECT_EQ(compareFileNameKeys(fileNameKey("Look 2"), fileNameKey("look 10")), -1);
}

}  // namespace
}  // namespace kelmo

namespace kelmo {
namespace {

TEST(TextRules, APrefixEndsBetweenCharacters) {
    const struct {
        std::string text;
        std::size_t limit, length;
    } cases[] = {
        {"abcdef", 4, 4},
        {"abc", 10, 3},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, 2},          // never inside a two-byte character
        {"ae\xCC\x81z", 3, 1},                        // nor between "e" and its accent
        {"ae\xCC\x81z", 4, 4},
        {"a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 6, 1},  // a thumb and its skin tone stay together
        {"a\xE2\x9D\xA4\xEF\xB8\x8F", 4, 1},          // a heart and its emoji selector
        {"x\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 9, 1},  // joined people stay one
        {"a\xFF\xFE", 2, 2},                          // invalid bytes are characters of their own
    };
    for (const auto& c : cases) EXPECT_EQ(characterPrefixLength(c.text, c.limit), c.length) << c.text;
}

}  // namespace
}  // namespace kelmo

namespace kelmo {
namespace {

TEST(TextRules, UTF8IsCheckedStrictly) {
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"plain", true},           {"Caf\xC3\xA9", true},     {"\xF0\x9F\x91\x8D", true}, {"", true},
        {"\xFF", false},           {"a\xC3", false},          {"\xC0\xAF", false},         // overlong "/"
        {"\xED\xA0\x80", false},   {"\xF4\x90\x80\x80", false},                            // surrogate, beyond U+10FFFF
        {"\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUTF8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace kelmo
