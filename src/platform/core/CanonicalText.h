#pragma once
// Text comparison under Unicode canonical equivalence: "é" written as one
// precomposed character equals "e" followed by a combining acute accent.
// Texts are compared and hashed through their canonical decomposition (NFD).
#include <cstddef>
#include <string>
#include <string_view>

namespace kelmo {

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

}  // namespace kelmo
