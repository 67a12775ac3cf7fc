#include "platform/text/UnicodeText.h"

#include <gtest/gtest.h>

namespace kelmo::text {
namespace {

TEST(UnicodeText, LowercasesByFullUnicodeRules) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Expected values are Python's str.lower of the same texts.
    const Case cases[] = {
        {"ÉCOLE – Straße", "école – straße"},
        {"ΟΔΟΣ", "οδος"},                        // the final capital sigma becomes ς
        {"İstanbul", "i\xcc\x87stanbul"},        // İ lower-cases to i and a combining dot above
        {"１２３ＡＢＣ", "１２３ａｂｃ"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lowercase(c.in), c.out) << c.in;
}

TEST(UnicodeText, LettersAndNumbersByGeneralCategory) {
    EXPECT_TRUE(isLetterOrNumber(U'a'));
    EXPECT_TRUE(isLetterOrNumber(U'ß'));
    EXPECT_TRUE(isLetterOrNumber(U'\u02BC'));  // modifier letter apostrophe (Lm)
    EXPECT_TRUE(isLetterOrNumber(U'½'));       // No
    EXPECT_TRUE(isLetterOrNumber(U'Ⅻ'));       // Nl
    EXPECT_TRUE(isLetterOrNumber(U'\u0663'));  // Arabic-Indic three (Nd)
    EXPECT_FALSE(isLetterOrNumber(U'\u2019'));
    EXPECT_FALSE(isLetterOrNumber(U'-'));
    EXPECT_FALSE(isLetterOrNumber(U'\u0301'));  // a combining mark alone
    EXPECT_FALSE(isLetterOrNumber(U'😀'));
}

TEST(UnicodeText, RunsSplitOnEverythingElseAndKeepAccents) {
    using Runs = std::vector<std::string>;
    EXPECT_EQ(letterAndNumberRuns("won’t it export?!"), (Runs{"won", "t", "it", "export"}));
    EXPECT_EQ(letterAndNumberRuns(".kelmo.json"), (Runs{"kelmo", "json"}));
    EXPECT_EQ(letterAndNumberRuns("?! \t\n"), Runs{});
    EXPECT_EQ(letterAndNumberRuns("fotoʼs s-log3"), (Runs{"fotoʼs", "s", "log3"}));
    // A decomposed accent stays with its letter: the character is "é".
    EXPECT_EQ(letterAndNumberRuns("cafe\xcc\x81 ok"), (Runs{"cafe\xcc\x81", "ok"}));
    EXPECT_EQ(letterAndNumberRuns("😀😀"), Runs{});
}

TEST(UnicodeText, FoldsDiacritics) {
    EXPECT_EQ(foldDiacritics("café"), "cafe");
    EXPECT_EQ(foldDiacritics("cafe\xcc\x81"), "cafe");
    EXPECT_EQ(foldDiacritics("Ångström, naïve, ijsje"), "Angstrom, naive, ijsje");
    EXPECT_EQ(foldDiacritics("straße"), "straße");  // not a diacritic
}

TEST(UnicodeText, CountsAndCutsGraphemes) {
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeCount("abc"), 3u);
    EXPECT_EQ(graphemeCount("cafe\xcc\x81"), 4u);
    EXPECT_EQ(graphemeCount("👍🏽🇳🇱"), 2u);                      // a toned thumb and a flag
    EXPECT_EQ(graphemeCount("👨‍👩‍👧"), 1u);                          // a joined family
    EXPECT_EQ(graphemePrefix("👍🏽🇳🇱x", 1), "👍🏽");
    EXPECT_EQ(graphemePrefix("cafe\xcc\x81!", 4), "cafe\xcc\x81");
    EXPECT_EQ(graphemePrefix("abc", 10), "abc");
    EXPECT_EQ(graphemePrefix("abc", 0), "");
}

}  // namespace
}  // namespace kelmo::text
