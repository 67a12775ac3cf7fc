#pragma once
// White space as Unicode defines it (the space separators, the line and paragraph
// separators, tab, line feed, vertical tab, form feed, carriage return and U+0085),
// found in UTF-8 text without decoding it: bytes that are not valid UTF-8 are never
// white space.
#include <cstddef>
#include <string_view>
#include <vector>

namespace kelmo {

// The length in bytes of the white-space character that starts at `at`, or 0.
std::size_t whitespaceLength(std::string_view text, std::size_t at);

// The text without white space at either end.
std::string_view trimmingWhitespace(std::string_view text);

// The words of the text: its runs between white space, empty ones left out.
std::vector<std::string_view> whitespaceWords(std::string_view text);

}  // namespace kelmo
