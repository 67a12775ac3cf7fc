#pragma once
// The identity of a saved project file, taken without following links: compared to
// notice that another program changed, replaced or moved the file.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>

#include "platform/core/Date.h"

namespace kelmo {

struct ProjectRevision {
    Date modified;            // content modification date
    std::int64_t device = 0;  // st_dev (kept whole: Linux device numbers can exceed 32 bits)
    std::uint64_t inode = 0;  // st_ino
    std::int64_t size = 0;    // bytes
    std::int64_t seconds = 0;  // modification time, whole seconds
    std::int64_t nanos = 0;    // and nanoseconds

    friend bool operator==(const ProjectRevision&, const ProjectRevision&) = default;
};

void to_json(nlohmann::json& out, const ProjectRevision& revision);
void from_json(const nlohmann::json& in, ProjectRevision& revision);

}  // namespace kelmo
