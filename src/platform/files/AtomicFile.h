#pragma once
// Writing a whole file in one step, so that readers see either the old file or the
// new one and a failure leaves no partial file behind.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelmo {

// A file operation the system refused: the finished sentence for the user, and the
// system's error number.
class FileError : public std::runtime_error {
public:
    FileError(int code, const std::string& sentence) : std::runtime_error(sentence), code_(code) {}
    int code() const noexcept { return code_; }

    // "The file “Trip.kelmo” couldn’t be saved because the disk is full." and the
    // like, from the error number and the name of the file or folder.
    static FileError saving(int code, std::string_view name);
    static FileError creatingFolder(int code, std::string_view name);

private:
    int code_;
};

enum class FileWriteMode {
    replace,    // the file may exist; it is replaced whole (it keeps its permissions)
    createNew,  // the file must not exist yet; an existing one is left as it is
};

// Writes `bytes` to the file at the absolute `path`: into a new temporary beside it
// (created exclusively, never through a link, with the old file's permissions),
// flushed to the disk, then moved into place, and the folder flushed too. A new file
// is moved in only where nothing has the name yet (an exclusive rename, or a hard
// link where the file system has no such rename). On failure the temporary is gone,
// the target untouched, and FileError is thrown. Blocks on the disk.
void writeFileAtomically(const std::string& path, std::string_view bytes, FileWriteMode mode);

// The absolute `path` with every symbolic link resolved, "." and ".." removed: the
// real path of the file when it exists, else (after following a link that leads
// to nothing yet) the real path of its folder followed by the name; none when the
// folder cannot be resolved either.
std::optional<std::string> resolvedPath(const std::string& path);

// The start of the names of the temporaries writeFileAtomically makes beside `name`:
// "." + name + ".tmp-" (the name cut so that the whole fits in 255 bytes), followed
// by 12 random hexadecimal digits, so stale ones can be recognised.
std::string temporaryPrefix(std::string_view name);

}  // namespace kelmo
