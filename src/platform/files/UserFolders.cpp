/*
 * Picks the home, data and temporary folders from the environment, each with a fallback, without
 * checking that they exist.
 */
#include "platform/files/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kelmo {
namespace {

const char* absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    // An empty or relative value counts as unset.
    return value && value[0] == '/' ? value : nullptr;
}

}  // namespace

std::filesystem::path userHomeFolder() {
    if (const char* home = absoluteVariable("HOME")) return home;
    // The record's storage may be reused by later lookups; the returned path holds its own copy.
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && user->pw_dir[0] == '/') return user->pw_dir;
    return "/";
}

std::filesystem::path userDataFolder() {
    if (const char* data = absoluteVariable("XDG_DATA_HOME")) return data;
    return userHomeFolder() / ".local" / "share";
}

std::filesystem::path temporaryFolder() {
    if (const char* folder = absoluteVariable("TMPDIR")) return folder;
    return "/tmp";
}

}  // namespace kelmo
