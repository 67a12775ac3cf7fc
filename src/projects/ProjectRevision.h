#pragma once
// The identity of a saved project file, taken without following links: compared to
// notice that another program changed, replaced or moved the file.
#include <cstdint>

#include "platform/core/Date.h"
#include "platform/core/Url.h"
#include "records/JsonFwd.h"

namespace kelmo {

struct ProjectRevision {
    Date modified;            // content modification date
    std::int64_t device = 0;  // st_dev (kept whole: Linux device numbers can exceed 32 bits)
    std::uint64_t inode = 0;  // st_ino
    std::int64_t size = 0;    // bytes
    std::int64_t seconds = 0;  // modification time, whole seconds
    std::int64_t nanos = 0;    // and nanoseconds

    // All six fields equal, the dates exactly.
    friend bool operator==(const ProjectRevision&, const ProjectRevision&) = default;
};

// The identity of the project file at `url`: a safe local file URL whose lower-cased
// extension is "kelmo" or "json", naming a regular file (a symbolic link is refused,
// never followed). Throws Problem "The project moved or is unavailable. Save a copy
// to keep your edits." Blocks on the file system; safe on any thread.
ProjectRevision readProjectRevision(const Url& url);

void writeJson(JsonWriter& out, const ProjectRevision& revision);
void readJson(JsonValue in, ProjectRevision& revision);

}  // namespace kelmo
