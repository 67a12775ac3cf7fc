/*
 * Captures a project file's identity from one status read and converts it to and from JSON. The
 * URL and extension are checked before the disk is touched, and every refusal throws the same
 * Problem, so callers cannot tell the reasons apart.
 */
#include "projects/ProjectRevision.h"

#include <sys/stat.h>

#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "projects/ProjectMessages.h"
#include "projects/ProjectNames.h"
#include "records/JsonFields.h"

namespace kelmo {

namespace {
// Reading and writing share this table, so a field added here takes part in both directions.
constexpr auto kFields = std::make_tuple(
    field("modified", &ProjectRevision::modified), field("device", &ProjectRevision::device),
    field("inode", &ProjectRevision::inode), field("size", &ProjectRevision::size),
    field("seconds", &ProjectRevision::seconds), field("nanos", &ProjectRevision::nanos));
}  // namespace

ProjectRevision readProjectRevision(const Url& url) {
    const Problem moved(std::string(messages::kProjectMoved));
    if (!isSafeLocalFileURL(url)) throw moved;
    if (!isProjectFileName(url.lastPathComponent())) throw moved;
    struct stat info {};
    // lstat reports on a link itself, so a symbolic link fails the regular-file test. One call
    // supplies all the fields, which therefore describe the same file.
    if (::lstat(url.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) throw moved;
    // The content modification date is the file's own modification time: the same
    // instant for as long as the file is unchanged.
    ProjectRevision revision;
    revision.modified = Date::fromUnix(info.st_mtim);
    revision.device = static_cast<std::int64_t>(info.st_dev);
    revision.inode = static_cast<std::uint64_t>(info.st_ino);
    revision.size = static_cast<std::int64_t>(info.st_size);
    // The timestamp is kept as integers too, so comparing revisions includes the exact
    // nanoseconds.
    revision.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    revision.nanos = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return revision;
}

void writeJson(JsonWriter& out, const ProjectRevision& r) { writeFields(out, r, kFields); }
void readJson(JsonValue in, ProjectRevision& r) { readFields(in, r, kFields); }

}  // namespace kelmo
