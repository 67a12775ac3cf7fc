#include "platform/core/Sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace kelmo {
namespace {

TEST(Sha256, DigestsAreTheStandardOnesInLowerCaseHex) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
    };
    for (const auto& [text, digest] : cases) EXPECT_EQ(sha256Hex(text), digest) << text.size();
}

TEST(Sha256, DigestsAsBase64AreFortyFourCharacters) {
    EXPECT_EQ(sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
    EXPECT_EQ(sha256Base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    // Any bytes, zeros included, and always 44 characters ending in "=".
    const std::string bytes("a\0b\xFF", 4);
    const std::string id = sha256Base64(bytes);
    EXPECT_EQ(id.size(), 44u);
    EXPECT_EQ(id.back(), '=');
    EXPECT_NE(id, sha256Base64("ab\xFF"));
}

}  // namespace
}  // namespace kelmo
