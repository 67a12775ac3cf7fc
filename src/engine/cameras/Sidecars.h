#pragma once
// The XML sidecar files that cameras write beside a clip: the clip's base name
// followed by ".XML", ".xml", "M01.XML", "M01.xml", "m01.xml" or "m01.XML".
#include "engine/cameras/ClipBoxes.h"
#include "platform/core/Url.h"

#include <array>
#include <string_view>
#include <vector>

namespace kelmo::CameraMetadata {

// The sidecar name endings, in the order they are read.
inline constexpr std::array<std::string_view, 6> kSidecarSuffixes = {".XML",    ".xml",    "M01.XML",
                                                                     "M01.xml", "m01.xml", "m01.XML"};

// The contents of the clip's sidecars, in the order of the names above. A name that is
// missing, a link, a named pipe or anything but a regular file is skipped without
// being opened, and so is a name for the same file as an earlier one (a volume that
// ignores case). Throws ReadFailure(fileTooLarge) for a sidecar above 524,288 bytes,
// ReadFailure(corruptFile) when the bytes read differ from its recorded size, and
// ReadFailure(readFailed) when it cannot be read.
std::vector<Bytes> readSidecars(const Url& clip);

}  // namespace kelmo::CameraMetadata
