/*
 * Sorts files into kinds by looking up their extension in hash sets. The constant lists are the
 * source; each accessor copies the lists it needs into a set on its first call and returns that
 * same set afterwards. The path tests all go through lowercaseExtension, so the list entries must
 * be lower case and without a dot to be found.
 */
#include "records/FileKinds.h"

#include <algorithm>

namespace kelmo {
namespace {

constexpr std::string_view kClips[] = {"mov", "mp4", "m4v"};
constexpr std::string_view kRaws[] = {"rw2", "dng", "cr3", "cr2", "nef", "arw", "raf", "orf",
                                      "pef", "srw", "crw", "nrw", "srf", "sr2", "ori", "rwl",
                                      "3fr", "fff", "iiq", "mrw", "dcr", "kdc", "x3f", "gpr"};
constexpr std::string_view kStills[] = {"jpg", "jpeg", "heic", "heif", "png", "tiff", "tif"};
// The three movie extensions stand here as well as in kClips, so a .mov file is both a clip and a
// sound.
constexpr std::string_view kSounds[] = {"mp3", "m4a", "aac", "wav", "wave", "aiff", "aif",
                                        "aifc", "flac", "caf", "mp4", "mov", "m4v"};

template <std::size_t N>
void insertAll(ExtensionSet& set, const std::string_view (&names)[N]) {
    // Inserting a name that is already present changes nothing, so overlapping lists could be
    // merged too.
    for (auto name : names) set.emplace(name);
}

}  // namespace

// Function-local statics are initialised once, thread-safely, on first use.
const ExtensionSet& clipExtensions() {
    static const ExtensionSet set = [] {
        ExtensionSet s;
        insertAll(s, kClips);
        return s;
    }();
    return set;
}

const ExtensionSet& rawExtensions() {
    static const ExtensionSet set = [] {
        ExtensionSet s;
        insertAll(s, kRaws);
        return s;
    }();
    return set;
}

// Holds 3 + 24 + 7 = 34 extensions. The sound list is not merged in, so "mp3" is not a supported
// item.
const ExtensionSet& supportedExtensions() {
    static const ExtensionSet set = [] {
        ExtensionSet s;
        insertAll(s, kClips);
        insertAll(s, kRaws);
        insertAll(s, kStills);
        return s;
    }();
    return set;
}

const ExtensionSet& soundExtensions() {
    static const ExtensionSet set = [] {
        ExtensionSet s;
        insertAll(s, kSounds);
        return s;
    }();
    return set;
}

const std::vector<std::string_view>& rawExtensionsInOrder() {
    // The array keeps the order that the unordered set loses.
    static const std::vector<std::string_view> order(std::begin(kRaws), std::end(kRaws));
    return order;
}

std::string lowercaseExtension(std::string_view path) {
    // The folders are cut off first; otherwise a dot in "/shots.v2/readme" would give the
    // extension "v2/readme".
    const auto slash = path.find_last_of('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // A leading dot marks a hidden file, not an extension (".mov" has none).
    if (dot == std::string_view::npos || dot == 0) return {};
    // Only the part after the last dot counts: "a.tar.gz" gives "gz", and "name." gives an empty
    // string.
    std::string ext(name.substr(dot + 1));
    // Maps A to Z alone, whatever the locale: 'M' becomes 'm', and the bytes of non-ASCII
    // characters pass unchanged.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return ext;
}

// A path without an extension looks up the empty string, which is in none of the sets.
bool isClipFile(std::string_view path) { return clipExtensions().count(lowercaseExtension(path)) != 0; }
bool isRawFile(std::string_view path) { return rawExtensions().count(lowercaseExtension(path)) != 0; }
bool isSupportedFile(std::string_view path) {
    return supportedExtensions().count(lowercaseExtension(path)) != 0;
}
bool isSoundFile(std::string_view path) { return soundExtensions().count(lowercaseExtension(path)) != 0; }

}  // namespace kelmo
