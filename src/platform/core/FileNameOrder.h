#pragma once
// The file browser's order of names, the one order in which the program lists files
// and LUTs: letter case and the way accents are written do not count, and runs of
// digits compare by their value, so "Look 2" comes before "Look 10".
#include <string>
#include <string_view>

namespace kelmo {

// The form of a name that the order reads (its canonical caseless form); a sort of
// many names prepares each one once.
std::string fileNameKey(std::string_view name);

// Three-way comparison of two prepared names: negative, 0 or positive. Equal digit
// values with more leading zeros come later ("7" before "007"); 0 means the names
// differ at most in letter case or in how their characters are written.
int compareFileNameKeys(std::string_view a, std::string_view b);

// compareFileNameKeys of the two names.
int compareFileNames(std::string_view a, std::string_view b);

// A strict order: by compareFileNames, then names that it finds equal by their bytes.
bool fileNameLess(std::string_view a, std::string_view b);

}  // namespace kelmo
