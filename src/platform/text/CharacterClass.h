#pragma once
// Unicode general categories of single code points, beside UnicodeText's letter-or-
// number test: the look parser tells letters from numbers.
namespace kelmo::text {

bool isLetter(char32_t codePoint);  // general category L*
bool isNumber(char32_t codePoint);  // general category N*

}  // namespace kelmo::text
