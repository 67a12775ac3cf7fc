/*
 * Gives a file its final name only where that name is free, by one rename call or, where that is
 * not offered, by a link and an unlink.
 */
#include "platform/files/ExclusiveRename.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace kelmo {

int renameExclusively(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    if (::renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EEXIST goes straight back here; just these three errors lead to the fallback.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    return linkExclusively(fromFolder, from, toFolder, to);
}

int linkExclusively(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
    // A hard link fails on an existing name too.
    if (::linkat(fromFolder, from.c_str(), toFolder, to.c_str(), 0) != 0) return errno;
    ::unlinkat(fromFolder, from.c_str(), 0);
    return 0;
}

}  // namespace kelmo
