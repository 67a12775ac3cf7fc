/*
 * Letters and numbers are told apart by masking ICU's one-bit general category with a group.
 */
#include "platform/text/CharacterClass.h"

#include <unicode/uchar.h>

namespace kelmo::text {

bool isLetter(char32_t codePoint) { return (U_GET_GC_MASK(UChar32(codePoint)) & U_GC_L_MASK) != 0; }
bool isNumber(char32_t codePoint) { return (U_GET_GC_MASK(UChar32(codePoint)) & U_GC_N_MASK) != 0; }

}  // namespace kelmo::text
