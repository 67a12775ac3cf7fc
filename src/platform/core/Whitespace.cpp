#include "platform/core/Whitespace.h"

namespace kelmo {

std::size_t whitespaceLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const unsigned b0 = byte(0);
    if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) return 1;
    if (b0 == 0xC2) return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;  // U+0085, U+00A0
    const unsigned b1 = byte(1), b2 = byte(2);
    if (b0 == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
    if (b0 == 0xE2 && b1 == 0x80)  // U+2000–U+200A, U+2028, U+2029, U+202F
        return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
    if (b0 == 0xE2) return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
    if (b0 == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
    return 0;
}

std::string_view trimmingWhitespace(std::string_view text) {
    std::size_t start = 0;
    while (std::size_t n = whitespaceLength(text, start)) start += n;
    std::size_t end = text.size();
    for (bool trimmed = true; trimmed && end > start;) {
        trimmed = false;
        // A white-space character is one to three bytes long and its first byte says
        // how long: the one that ends here, if any, starts one to three bytes back.
        for (std::size_t k = 1; k <= 3 && k <= end - start; ++k) {
            if (whitespaceLength(text.substr(0, end), end - k) == k) {
                end -= k;
                trimmed = true;
                break;
            }
        }
    }
    return text.substr(start, end - start);
}

std::vector<std::string_view> whitespaceWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0, wordStart = 0;
    while (i < text.size()) {
        if (std::size_t n = whitespaceLength(text, i)) {
            if (i > wordStart) words.push_back(text.substr(wordStart, i - wordStart));
            i += n;
            wordStart = i;
        } else {
            ++i;
        }
    }
    if (i > wordStart) words.push_back(text.substr(wordStart, i - wordStart));
    return words;
}

}  // namespace kelmo
