#pragma once
// What a project file's name says: whether it may hold a project, whether it is a
// JSON snapshot, and the title the program shows for it.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Url.h"

namespace kelmo {

// The lower-cased extension is "kelmo" or "json".
bool isProjectFileName(std::string_view name);
// A ".json" file that is not an older ".kelmo.json" project (any letter case): it
// opens as a snapshot that must be saved as a copy before autosave resumes.
bool isSnapshotFileName(std::string_view name);
// The name without its last extension, and without one more when that one is
// "kelmo" in any letter case: "Trip.kelmo", "Trip.kelmo.json", "Trip.KELMO.json" and
// "Trip.json" are all "Trip".
std::string projectTitle(const Url& url);

// The name of a new project folder as typed: without white space and line breaks at
// either end, not empty, not beginning or ending with ".", without "/", ":" or any
// control or format character, at most 249 bytes of UTF-8; none when it is not fit.
std::optional<std::string> projectFolderName(std::string_view typed);

}  // namespace kelmo
