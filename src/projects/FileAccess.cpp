/*
 * Keeps one JSON file per granted path on disk and, in started_, the grants put in force during
 * this run. Storing hashes the standardized path into a file name; restoring hashes the path and
 * then the folders above it the same way until a grant fits. The document and LUT folder calls
 * build on those two steps and leave the verdict to the readability test they are given. started_
 * has no lock, so the calls that change it belong to the main thread.
 */
#include "projects/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <unordered_set>

#include "platform/core/Problem.h"
#include "platform/core/Product.h"
#include "platform/core/Sha256.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/files/UserFolders.h"

namespace kelmo {

namespace {

bool isLocalFileURL(const Url& url) { return url.isFileURL() && (!url.host() || url.host()->empty()); }

struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What the path leads to now (links followed: a grant is for what the user chose
// through it); none when nothing is there.
std::optional<Identity> identityAt(const std::string& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) return std::nullopt;
    return Identity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Writes the grant into a new temporary beside its name, created with mode 0600 so
// that no one else may read it at any moment, then renames it into place.
void writeGrantFile(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    // The temporary sits in the same folder so that the rename stays on one file system and
    // replaces an older grant in one step; a reader finds the old grant or the new one, not half
    // of one.
    std::string temporary = (folder / ("." + name + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    bool ok = ::fchmod(fd, 0600) == 0;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        // A short write goes round again for the rest, an interrupted one is retried, and a result
        // of 0 counts as failure so the loop can't spin.
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<std::size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released even after a failed
    // write.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), (folder / name).c_str()) != 0) ::unlink(temporary.c_str());
}

// Every URL of the document that access is restored for: items, linked LUTs and
// timeline sounds, each once.
std::vector<Url> documentURLs(const Session& document) {
    std::vector<Url> urls;
    std::unordered_set<Url> seen;
    auto add = [&](const Url& url) {
        if (seen.insert(url).second) urls.push_back(url);
    };
    for (const auto& item : document.items) add(item.url);
    for (const auto& [name, url] : document.luts) add(url);
    if (document.audioMix)
        for (const auto& sound : document.audioMix->sounds) add(sound.source);
    return urls;
}

}  // namespace

FileAccess::FileAccess(std::filesystem::path directory) : directory_(std::move(directory).lexically_normal()) {}

FileAccess& FileAccess::shared() {
    static FileAccess store(fileAccessDirectory());
    return store;
}

const std::filesystem::path& FileAccess::fileAccessDirectory() {
    static const std::filesystem::path folder = userDataFolder() / kProductName / "File Access";
    return folder;
}

// A digest has a fixed length and no slash, so a path of any depth becomes one valid file name.
std::string FileAccess::fileAccessName(std::string_view path) { return sha256Hex(path); }

void FileAccess::makeDirectory() const {
    // Each missing folder on the way is made 0700 (set again after the umask); an
    // existing one is left as it is.
    std::filesystem::path partial;
    for (const auto& part : directory_) {
        partial /= part;
        // mkdir fails on a folder that exists, so only a folder made here gets its mode set. For
        // /a/b it tries /, /a and /a/b; a failure passes silently, and writeGrantFile then gives
        // up for want of a folder.
        if (::mkdir(partial.c_str(), 0700) == 0) ::chmod(partial.c_str(), 0700);
    }
}

void FileAccess::rememberFileAccess(const std::vector<Url>& urls, bool writable) const {
    if (directory_.empty()) return;
    makeDirectory();
    for (const Url& url : urls) {
        if (!isLocalFileURL(url)) continue;
        const std::optional<Identity> identity = identityAt(url.path());
        if (!identity) continue;  // nothing to keep a grant for
        const nlohmann::json record = {
            {"url", url.string()}, {"device", identity->device}, {"inode", identity->inode}, {"writable", writable}};
        writeGrantFile(directory_, fileAccessName(standardizedFileURL(url).path()), record.dump());
    }
}

std::optional<FileAccess::Grant> FileAccess::grant(const std::string& name) const {
    if (directory_.empty()) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = readBoundedFile(Url::fromFilePath((directory_ / name).string()), kGrantByteLimit, "");
    } catch (const Problem&) {
        return std::nullopt;
    }
    // With exceptions off, malformed text parses to a discarded value, which is no object and ends
    // at the next test.
    const nlohmann::json record = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!record.is_object()) return std::nullopt;
    const auto url = record.find("url"), device = record.find("device"), inode = record.find("inode"),
               writable = record.find("writable");
    // Device and inode must be unsigned, so a negative or fractional number voids the whole grant
    // instead of being converted.
    if (url == record.end() || !url->is_string() || device == record.end() || !device->is_number_unsigned() ||
        inode == record.end() || !inode->is_number_unsigned() || writable == record.end() || !writable->is_boolean())
        return std::nullopt;
    std::optional<Url> parsed = Url::parse(url->get<std::string>());
    if (!parsed || !isLocalFileURL(*parsed)) return std::nullopt;
    return Grant{std::move(*parsed), device->get<std::uint64_t>(), inode->get<std::uint64_t>(), writable->get<bool>()};
}

void FileAccess::restoreFileAccess(const Url& url, bool writable) {
    if (!isLocalFileURL(url) || url.hasBase()) return;
    const std::string path = url.path();
    if (path.empty() || path.front() != '/') return;
    const Url start = standardizedFileURL(url);
    Url current = start;
    if (current.path() == "/") return;
    // Climbs one folder a round: /a/b/c.mov is looked up as itself, then as /a/b, then as /a, and
    // the walk ends before /.
    for (;;) {
        const std::string level = current.path();
        if (level.empty()) return;
        const std::string name = fileAccessName(level);
        if (started_.contains(name)) return;  // this path or a folder above it is already in force
        if (const std::optional<Grant> stored = grant(name)) {
            // Resolving: the stored path must still lead somewhere, and be this level.
            const std::optional<Identity> now = identityAt(stored->url.path());
            if (now && standardizedFileURL(stored->url).path() == level) {
                started_.insert_or_assign(name, stored->url);
                const bool stale = now->device != stored->device || now->inode != stored->inode;
                // The renewed flag comes from this call, not from the stored grant, so a folder
                // reached from a file below it is renewed read-only.
                if (stale) rememberFileAccess({stored->url}, writable && current == start);
                return;
            }
        }
        const Url parent = standardizedFileURL(current.deletingLastPathComponent());
        if (parent.path() == level || parent.path() == "/") return;
        current = parent;
    }
}

// Only the memory of this run goes; the grant files stay, so a later restore can find them again.
void FileAccess::stopAllFileAccess() { started_.clear(); }

void FileAccess::restoreOriginalsAccess(const Session& document, const ReadableTest& readable) {
    for (const Url& url : documentURLs(document))
        if (!readable(url.path())) restoreFileAccess(url, false);
}

void FileAccess::askOriginalsAccess(const Session& document, const OpenPanelRunner& panel,
                                    const ReadableTest& readable) {
    // Restoring comes first so that the panel is kept for what the store could not bring back.
    // Timeline sounds are restored here too, but the walk below covers items and linked LUTs only.
    restoreOriginalsAccess(document, readable);
    std::vector<Url> walked;
    for (const auto& item : document.items) walked.push_back(item.url);
    for (const auto& [name, url] : document.luts) walked.push_back(url);
    for (const Url& url : walked) {
        if (!isLocalFileURL(url) || readable(url.path())) continue;
        if (!panel) return;
        try {
            rememberFileAccess(panel(originalsAccessPanel(url.lastPathComponent())), false);
        } catch (const Cancelled&) {
        }
        // Reached after a choice or a cancel alike, which keeps it to one panel even if more files
        // stay unreadable.
        return;
    }
}

std::optional<Url> FileAccess::grantLUTFolderAccess(bool downloads, bool ask, UserDefaults& defaults,
                                                    const OpenPanelRunner& panel, const ReadableTest& readable) {
    const std::string key = downloads ? kDownloadsKey : kResolveKey;
    if (ask) {
        if (!panel) return std::nullopt;
        std::vector<Url> chosen;
        try {
            chosen = panel(lutFolderPanel(downloads));
        } catch (const Cancelled&) {
        }
        // A cancelled panel lands here too, as chosen is still empty; the earlier grant and
        // defaults record stay as they were.
        if (chosen.empty()) return std::nullopt;
        const Url folder = chosen.front();
        rememberFileAccess({folder}, false);
        defaults.setString(key, folder.path());
        return folder;
    }
    const std::optional<std::string> remembered = defaults.string(key);
    if (!remembered || remembered->empty() || remembered->front() != '/') return std::nullopt;
    const Url folder = Url::fromFilePath(*remembered, true);
    restoreFileAccess(folder, false);
    if (!readable(*remembered)) return std::nullopt;
    return folder;
}

}  // namespace kelmo
