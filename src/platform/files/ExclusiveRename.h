#pragma once
// The one way a finished file gets its final name without ever replacing anything:
// project files created new and exported files both come in through it.
#include <string>

namespace kelmo {

// Moves the entry `from` of the folder `fromFolder` to the name `to` in `toFolder`
// (folder descriptors, on one file system), failing where anything already has that
// name. renameat2 with RENAME_NOREPLACE; where the file system has no such rename
// (EINVAL, ENOSYS, EOPNOTSUPP), a hard link under the new name, then the old name
// unlinked. Returns 0, or the error number: EEXIST when the name is taken, whatever
// the system said otherwise. Never a plain rename.
int renameExclusively(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// The fallback alone (link, then unlink), for file systems without the exclusive
// rename and for the tests of callers that must work there too.
int linkExclusively(int fromFolder, const std::string& from, int toFolder, const std::string& to);

}  // namespace kelmo
