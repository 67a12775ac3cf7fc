/*
 * Orders names in two steps: each name is first turned into a key, then the two keys are walked
 * side by side, byte by byte outside digit runs and number by number within them. The raw names
 * matter again only in fileNameLess, to break ties.
 */
#include "platform/core/FileNameOrder.h"

#include "platform/core/CanonicalText.h"

namespace kelmo {

std::string fileNameKey(std::string_view name) { return caselessCanonical(name); }

int compareFileNameKeys(std::string_view left, std::string_view right) {
    // UTF-8 bytes compare in the order of their characters, and digits are single
    // bytes, so the comparison walks bytes.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    int zeros = 0;  // the first difference in leading zeros, for otherwise equal names
    while (i < left.size() && j < right.size()) {
        if (isDigit(left[i]) && isDigit(right[j])) {
            std::size_t si = i, sj = j;
            while (si < left.size() && left[si] == '0') ++si;
            while (sj < right.size() && right[sj] == '0') ++sj;
            std::size_t ei = si, ej = sj;
            while (ei < left.size() && isDigit(left[ei])) ++ei;
            while (ej < right.size() && isDigit(right[ej])) ++ej;
            // No number is built, so long runs cannot overflow: "2" against "10" is one digit
            // against two, hence -1.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;  // fewer significant digits: smaller
            for (std::size_t k = 0; k < ei - si; ++k)
                if (left[si + k] != right[sj + k]) return left[si + k] < right[sj + k] ? -1 : 1;
            // Only noted here, since any later difference outranks it: "a07" sorts before "a7b"
            // although its zeros alone would put it after "a7".
            if (zeros == 0 && si - i != sj - j) zeros = si - i < sj - j ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (left[i] != right[j])
            return static_cast<unsigned char>(left[i]) < static_cast<unsigned char>(right[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    const std::size_t restLeft = left.size() - i, restRight = right.size() - j;
    if (restLeft != restRight) return restLeft < restRight ? -1 : 1;
    return zeros;
}

int compareFileNames(std::string_view a, std::string_view b) {
    return compareFileNameKeys(fileNameKey(a), fileNameKey(b));
}

bool fileNameLess(std::string_view a, std::string_view b) {
    const int order = compareFileNames(a, b);
    // Keeps names with equal keys distinct: "A" and "a" tie, then byte order puts "A" first.
    return order != 0 ? order < 0 : a < b;
}

}  // namespace kelmo
