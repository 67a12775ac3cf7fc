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
// (an unnamed file where the file system has them, otherwise one created
// exclusively, never through a link; the old file's permissions, or `permissions`
// under the file-creation mask for a new file), flushed to the disk, then moved into
// place, and the folder flushed too. A new file is moved in only where nothing has
// the name yet. On failure the temporary is gone, the target untouched, and FileError
// is thrown. Temporaries of earlier writes to the same name that nobody writes any
// more (their writer was killed) are removed first. Blocks on the disk.
void writeFileAtomically(const std::string& path, std::string_view bytes, FileWriteMode mode,
                         unsigned permissions = 0666);

// The absolute `path` with every symbolic link resolved, "." and ".." removed: the
// real path of the file when it exists, else (after following a link that leads
// to nothing yet) the real path of its folder followed by the name; none when the
// folder cannot be resolved either.
std::optional<std::string> resolvedPath(const std::string& path);

// The start of the names of the temporaries writeFileAtomically makes beside `name`:
// "." + name + ".tmp-" (the name cut so that the whole fits in 255 bytes), followed
// by 12 random hexadecimal digits, so stale ones can be recognised.
std::string temporaryPrefix(std::string_view name);

// Whether `entry` is a name writeFileAtomically gives its temporaries: the prefix of
// `target` followed by 12 lower-case hexadecimal digits, or of any name when
// `target` is none.
bool isTemporaryName(std::string_view entry, std::optional<std::string_view> target = std::nullopt);

// Removes from the folder the temporaries of writes that ended without moving them
// into place (the writing process was killed): those of `target`, or every one when
// `target` is none, and, beside them, every entry that `alsoStale` accepts. A
// temporary counts as abandoned when nobody holds its write lock; a writer holds it
// from before the name appears until the file is moved into place. Returns how many
// entries went; reports nothing else (the folder may be unreadable).
std::size_t removeStaleTemporaries(const std::string& folder, std::optional<std::string_view> target = std::nullopt,
                                   bool (*alsoStale)(std::string_view entry) = nullptr);

}  // namespace kelmo
