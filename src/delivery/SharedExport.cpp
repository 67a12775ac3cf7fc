/*
 * Filters exported files down to those that can be shared, by extension and by their state on disk
 * at the time of the call, and words the help text for their number.
 */
#include "delivery/SharedExport.h"

#include <sys/stat.h>

#include "platform/files/SafeFile.h"
#include "records/FileKinds.h"

namespace kelmo {

std::optional<SharedExport::ContentType> SharedExport::contentType() const {
    const std::string extension = lowercaseExtension(url.lastPathComponent());
    if (extension == "jpg" || extension == "jpeg") return ContentType::jpeg;
    if (extension == "tif" || extension == "tiff") return ContentType::tiff;
    if (extension == "mov") return ContentType::quickTimeMovie;
    if (extension == "mp4") return ContentType::mpeg4Movie;
    return std::nullopt;
}

bool SharedExport::isAvailable() const {
    if (!isSafeLocalFileURL(url)) return false;
    struct stat parent {};
    if (::lstat(url.deletingLastPathComponent().path().c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode)) return false;
    struct stat file {};
    // lstat describes a link itself, so a link to a regular file fails S_ISREG.
    return ::lstat(url.path().c_str(), &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0;
}

std::vector<Url> shareableExports(const std::vector<Url>& urls) {
    std::vector<Url> passing;
    for (const Url& url : urls) {
        const SharedExport item{url};
        // The extension goes first, so a file of another kind costs no disk access. Duplicates in
        // the list stay.
        if (item.contentType() && item.isAvailable()) passing.push_back(url);
    }
    return passing;
}

std::string shareHelp(std::size_t count) {
    // Zero takes the plural form too.
    if (count == 1) return "Share the exported file";
    return "Share all " + std::to_string(count) + " exported files";
}

}  // namespace kelmo
