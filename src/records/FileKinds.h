#pragma once
// The kinds of file the program handles, decided by the file's extension in lower
// case. Each set is built once, on first use, and then only read (from any thread).
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kelmo {

using ExtensionSet = std::unordered_set<std::string>;

// "mov", "mp4", "m4v".
const ExtensionSet& clipExtensions();
// The 24 RAW kinds.
const ExtensionSet& rawExtensions();
// Clips, RAW kinds and the seven still kinds: what the import accepts as items.
const ExtensionSet& supportedExtensions();
// The 13 kinds accepted as timeline sounds (audio files and the sound of movies).
const ExtensionSet& soundExtensions();

// The RAW kinds in their fixed order ("rw2", "dng", "cr3", ...).
const std::vector<std::string_view>& rawExtensionsInOrder();

// The extension of a file name or path, without the dot, in lower case ("" when none).
std::string lowercaseExtension(std::string_view path);

bool isClipFile(std::string_view path);
bool isRawFile(std::string_view path);
bool isSupportedFile(std::string_view path);
bool isSoundFile(std::string_view path);

}  // namespace kelmo
