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
    EXPECT_EQ(canonicalHash("Clean"), canonicalHash(std::string("Clean")));
    EXPECT_EQ(canonicalDecomposition("\xC3\xA9"), "e\xCC\x81");
    EXPECT_EQ(canonicalDecomposition("x\xC3"), "x\xC3");  // a cut-off sequence is kept byte for byte
}

}  // namespace
}  // namespace kelmo
