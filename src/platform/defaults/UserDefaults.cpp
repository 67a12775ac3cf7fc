/*
 * Keeps values under string keys in one of two stores: a folder with one file for each key, or a
 * map in memory. boolValue interprets what data returns and so works over both. Methods that reach
 * stored values hold the object's mutex throughout and hand out copies. In the file store fileFor
 * alone turns a key into a path, so reading, writing and removing agree on the file.
 */
#include "platform/defaults/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/core/Product.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"

namespace kelmo {

// Only the exact texts count: "TRUE" gives the fallback, just as a missing key does.
bool UserDefaults::boolValue(const std::string& key, bool fallback) const {
    auto value = data(key);
    if (!value) return fallback;
    if (*value == "true" || *value == "1") return true;
    if (*value == "false" || *value == "0") return false;
    return fallback;
}

FileUserDefaults::FileUserDefaults(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path FileUserDefaults::standardFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path base;
    // A relative or empty XDG_CONFIG_HOME is passed over for HOME; when that is unset or empty
    // too, the folder lies under "/tmp/.config".
    if (config && *config == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && *home ? home : "/tmp") / ".config";
    }
    return base / kProductName;
}

std::filesystem::path FileUserDefaults::fileFor(const std::string& key) const {
    // Keys are the program's own names, but keep the file name to a safe alphabet so
    // that no key can name a path outside the folder.
    static const char* hex = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : key) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            name += static_cast<char>(c);
        } else {
            // "%" is escaped as well, so that different keys get different names: "a/b" becomes
            // "a%2Fb", and the key "a%2Fb" becomes "a%252Fb".
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    // Keeps "." and ".." from becoming names; an empty key is stored as "%". No escape looks like
    // this, since two hex digits follow its "%".
    if (name.empty() || name[0] == '.') name = "%" + name;
    return folder_ / name;
}

std::optional<std::string> FileUserDefaults::data(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const std::optional<RegularFile> file = RegularFile::open(fileFor(key).string());
    if (!file) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(file->size()), '\0');
    const std::int64_t got = file->readAt(0, bytes.data(), bytes.size());
    if (got < 0) return std::nullopt;
    // Without the cut, a short read would leave zero bytes from the buffer at the end of the
    // value.
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return bytes;
}

namespace {
// The temporaries of an earlier form of this store: ".tmp-", digits, "-" and the key's file.
bool isEarlierTemporary(std::string_view entry) {
    if (!entry.starts_with(".tmp-")) return false;
    // In ".tmp-12-key" this dash is at 7, behind two digits; in ".tmp--key" it is at 5, with no
    // digits before it, and the entry is refused.
    const std::size_t dash = entry.find('-', 5);
    return dash != std::string_view::npos && dash > 5 && dash + 1 < entry.size() &&
           std::all_of(entry.begin() + 5, entry.begin() + std::ptrdiff_t(dash), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

bool FileUserDefaults::setData(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    std::error_code error;
    // The error code keeps this from throwing and is not looked at; the method's result rests on
    // the write below.
    std::filesystem::create_directories(folder_, error);
    ::chmod(folder_.c_str(), 0700);
    // A record can be megabytes: what a killed write left of any key goes now.
    removeStaleTemporaries(folder_.string(), std::nullopt, isEarlierTemporary);
    try {
        writeFileAtomically(fileFor(key).string(), value, FileWriteMode::replace, 0600);
        return true;
    } catch (const FileError&) {
        return false;
    }
}

void FileUserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    ::unlink(fileFor(key).c_str());
}

std::optional<std::string> MemoryUserDefaults::data(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

bool MemoryUserDefaults::setData(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    // Counts a call that stores the same value again too; remove does not count.
    ++writes_;
    return true;
}

std::vector<std::string> MemoryUserDefaults::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
}

std::size_t MemoryUserDefaults::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void MemoryUserDefaults::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

}  // namespace kelmo
