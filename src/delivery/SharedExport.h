#pragma once
// One exported file offered for sharing, and the checks it passes first: sharing
// hands on only a file that is still where the export put it, as it was written.
#include "platform/core/Url.h"

#include <optional>
#include <string>
#include <vector>

namespace kelmo {

inline constexpr const char* kExportGoneMessage = "This export is no longer available. Export it again before sharing.";

struct SharedExport {
    enum class ContentType { jpeg, tiff, quickTimeMovie, mpeg4Movie };

    Url url;

    // The kind the file is offered as, from its extension ("jpg" and "jpeg", "tif" and
    // "tiff", "mov", "mp4", any case); none for any other extension.
    std::optional<ContentType> contentType() const;
    // The file passes the safe local file check, its parent is a folder and the file
    // a regular file above 0 bytes, nothing followed through a link (lstat).
    bool isAvailable() const;
};

// The files of `urls` that can be shared, in order.
std::vector<Url> shareableExports(const std::vector<Url>& urls);
// "Share the exported file" for one, "Share all N exported files" for more.
std::string shareHelp(std::size_t count);

}  // namespace kelmo
