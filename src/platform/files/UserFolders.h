#pragma once
// The user's standard folders on Linux, as the XDG base-directory rules name them.
#include <filesystem>

namespace kelmo {

// The user's home folder: $HOME when it is an absolute path, else the account's.
std::filesystem::path userHomeFolder();

// Where the program keeps its data: $XDG_DATA_HOME when it is an absolute path, else
// "~/.local/share".
std::filesystem::path userDataFolder();

// The folder for short-lived files: $TMPDIR when it is an absolute path, else "/tmp".
std::filesystem::path temporaryFolder();

}  // namespace kelmo
