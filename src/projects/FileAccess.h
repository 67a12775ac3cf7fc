#pragma once
// The grants of access to files and folders the user chose, kept across launches.
//
// A grant is one small file in the store folder, named by the SHA-256 of the
// standardized path it was given for, holding that URL as the caller gave it, the
// device and inode the path led to, and whether it was given writable. On Linux a
// grant confers no right by itself (a file is readable through its permissions or
// a mounted drive); restoring one records that access to a path was regained, so
// that a file below a restored folder needs no look-up of its own, and renews a
// grant whose path now leads to another file. Callers test readability themselves
// and ask the user where files stay unreadable.
//
// Storing and restoring never show anything and never fail: what cannot be stored
// or restored is skipped, and the code that then reads the file reports its own
// failure.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Url.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/files/SafeFile.h"
#include "projects/AccessPanels.h"
#include "projects/Session.h"

namespace kelmo {

class FileAccess {
public:
    // The user-defaults records of the two LUT folders the LUT browser searches.
    static constexpr const char* kDownloadsKey = "kelmo.grants.downloads";
    static constexpr const char* kResolveKey = "kelmo.grants.resolve";
    // The most a grant file may hold; a larger one is passed over.
    static constexpr std::int64_t kGrantByteLimit = 16 * 1024;

    // What one grant file records.
    struct Grant {
        Url url;  // as the caller gave it
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool writable = false;

        friend bool operator==(const Grant&, const Grant&) = default;
    };

    // A store in `directory`, which is made (mode 0700, with missing parents) when
    // the first grant is stored. A store without a directory keeps nothing.
    explicit FileAccess(std::filesystem::path directory);
    FileAccess(const FileAccess&) = delete;
    FileAccess& operator=(const FileAccess&) = delete;

    // The program's store, in fileAccessDirectory().
    static FileAccess& shared();
    // "File Access" in the program's data folder: "$XDG_DATA_HOME/Kelmo" when that
    // variable holds an absolute path, else "~/.local/share/Kelmo". Computed once
    // per process, on first use.
    static const std::filesystem::path& fileAccessDirectory();
    // The grant name of a path: the SHA-256 of its UTF-8 bytes exactly as given
    // (no Unicode normalisation), as 64 lower-case hexadecimal digits.
    static std::string fileAccessName(std::string_view path);

    const std::filesystem::path& directory() const { return directory_; }

    // Stores a grant for every local file URL of the list (a file URL without a host,
    // or with an empty one) whose path leads to something now; a newer grant for the
    // same path replaces the older one. Touches only files: safe on any thread.
    void rememberFileAccess(const std::vector<Url>& urls, bool writable) const;

    // Regains access to the file or folder from the store: the grant of the path
    // itself or of the nearest folder above it (never "/") whose stored path still
    // exists. A grant whose path now leads to another file is renewed, writable only
    // when `writable` is asked and the grant is the path's own. A path at or below
    // one already restored needs nothing more. Main thread only.
    void restoreFileAccess(const Url& url, bool writable);
    // Forgets every access restored in this run (at termination). Main thread only.
    void stopAllFileAccess();
    // Access restored in this run: grant name to the URL the grant held.
    const std::map<std::string, Url>& startedFileAccess() const { return started_; }

    // The grant stored under a name, or none when its file is missing, not a plain
    // file of at most kGrantByteLimit bytes, or not a grant.
    std::optional<Grant> grant(const std::string& name) const;

    // Restores access, read-only, to every item, linked LUT and timeline sound of the
    // document that `readable` does not report readable. Main thread only.
    void restoreOriginalsAccess(const Session& document, const ReadableTest& readable = isReadableFile);
    // Restores as above, then shows "Allow Access to Originals" for the first item,
    // then linked LUT, that stays unreadable, and keeps read-only grants for what
    // the user chose. At most one panel a call. Main thread only.
    void askOriginalsAccess(const Session& document, const OpenPanelRunner& panel,
                            const ReadableTest& readable = isReadableFile);
    // One of the two LUT folders: with `ask`, the folder the user chooses now (kept
    // as a grant and in the defaults record); without, the remembered one when it is
    // readable. None when cancelled, never chosen or unreadable. Main thread only.
    std::optional<Url> grantLUTFolderAccess(bool downloads, bool ask, UserDefaults& defaults,
                                            const OpenPanelRunner& panel,
                                            const ReadableTest& readable = isReadableFile);

private:
    void makeDirectory() const;

    std::filesystem::path directory_;
    std::map<std::string, Url> started_;
};

}  // namespace kelmo
