#include "luts/CubeFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/cubes/CubeReader.h"
#include "platform/core/CanonicalText.h"
#include "platform/core/FileNameOrder.h"
#include "platform/core/Whitespace.h"
#include "platform/files/FileDescriptor.h"

namespace kelmo {
namespace {

constexpr std::size_t kNameLimit = 1024;

// Closes a directory stream on every way out.
struct OpenDirectory {
    DIR* stream = nullptr;
    ~OpenDirectory() {
        if (stream) ::closedir(stream);
    }
};

bool endsWithCube(std::string_view name) {
    if (name.size() < 5) return false;
    static constexpr char kSuffix[] = ".cube";
    for (std::size_t i = 0; i < 5; ++i) {
        char c = name[name.size() - 5 + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kSuffix[i]) return false;
    }
    return true;
}

// A regular file's name may be a candidate: not hidden, at least one byte, a dot and a
// four-byte extension.
bool mayBeCubeName(std::string_view name) {
    return name.size() >= 6 && name.front() != '.' && name[name.size() - 5] == '.';
}

// Whether the open file's head describes one table, read once. `typeKnown`: the
// directory already said the name is a regular file, so the type is not asked again;
// should the name have been swapped since, the file was opened without following a
// link or waiting, and a positioned read refuses a pipe, a socket or a folder.
bool headerOfOpenFile(int fd, bool typeKnown) {
    if (!typeKnown) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    }
    std::uint8_t head[kCubeHeaderBytes];
    ssize_t count;
    do {
        count = ::pread(fd, head, sizeof head, 0);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) return false;
    return cubeHeaderDescribesOneTable(std::span<const std::uint8_t>(head, static_cast<std::size_t>(count)));
}

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;

// What a walk found: the folders it went through and the candidates that passed,
// each by its folder and name, so that URLs are made only for what is returned.
struct Walk {
    struct Hit {
        std::uint32_t folder;
        std::string name;
    };
    std::vector<Url> folders;
    std::vector<std::string> folderPaths;  // decoded, without a trailing "/"
    std::vector<Hit> hits;

    std::uint32_t addFolder(Url url, std::string path) {
        folders.push_back(std::move(url));
        folderPaths.push_back(std::move(path));
        return static_cast<std::uint32_t>(folders.size() - 1);
    }
    Url urlOf(const Hit& hit) const { return folders[hit.folder].appendingPathComponent(hit.name); }
};

bool walk(int folderFD, std::uint32_t folder, int depth, Walk& found, const CancellationToken& cancel) {
    OpenDirectory directory{::fdopendir(folderFD)};
    if (!directory.stream) {
        ::close(folderFD);
        return true;
    }
    const int fd = ::dirfd(directory.stream);
    for (;;) {
        if (cancel.isCancelled()) return false;
        errno = 0;
        const dirent* entry = ::readdir(directory.stream);
        if (!entry) return true;
        const std::string_view name(entry->d_name, std::min(std::strlen(entry->d_name), kNameLimit));
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            if (name.empty() || name.front() == '.') continue;
            struct stat info {};
            if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_LNK;
        }
        if (type == DT_REG) {
            if (!mayBeCubeName(name) || !endsWithCube(name) || !isValidUTF8(name)) continue;
            const FileDescriptor file(::openat(fd, entry->d_name, kOpenFlags));
            if (file && headerOfOpenFile(file.get(), true)) found.hits.push_back({folder, std::string(name)});
            continue;
        }
        if (type != DT_DIR || name.empty() || name.front() == '.' || depth >= kCubeFolderDepth) continue;
        if (!isValidUTF8(name)) continue;
        const int child = ::openat(fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        const std::uint32_t sub = found.addFolder(found.folders[folder].appendingPathComponent(name, true),
                                                  found.folderPaths[folder] + "/" + std::string(name));
        if (!walk(child, sub, depth + 1, found, cancel)) return false;
    }
}

// Walks one given folder into `found`; false when cancelled.
bool walkRoot(const Url& folder, int depth, Walk& found, const CancellationToken& cancel) {
    std::string path = folder.path();
    if (path.empty()) return true;
    // The given folder may be reached through a link; nothing below it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    Url base = folder.encodedPath().ends_with('/') ? folder : Url::fromFilePath(path, true);
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path == "/") path.clear();  // its files are "/" + name
    return walk(fd, found.addFolder(std::move(base), std::move(path)), depth, found, cancel);
}

// A value that parses as a number and equals `expected` exactly (0 of either sign).
bool numberIs(std::string_view word, double expected) {
    const auto value = parseCubeNumber(word);
    return value && *value == expected;
}

}  // namespace

bool cubeHeaderDescribesOneTable(std::span<const std::uint8_t> head) {
    std::string_view rest(reinterpret_cast<const char*>(head.data()), std::min(head.size(), kCubeHeaderBytes));
    if (rest.size() >= 3 && rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
    bool threeD = false, oneD = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\n\r");
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        line = line.substr(0, line.find('#'));
        // The first word alone decides most lines (titles and table rows).
        std::size_t start = 0;
        while (std::size_t n = whitespaceLength(line, start)) start += n;
        std::size_t stop = start;
        while (stop < line.size() && whitespaceLength(line, stop) == 0) ++stop;
        if (start == stop) continue;
        const std::string_view keyword = line.substr(start, stop - start);
        const bool size = keyword == "LUT_3D_SIZE" || keyword == "LUT_1D_SIZE";
        const bool range = keyword == "LUT_3D_INPUT_RANGE" || keyword == "LUT_1D_INPUT_RANGE";
        const bool domain = keyword == "DOMAIN_MIN" || keyword == "DOMAIN_MAX";
        if (!size && !range && !domain) {
            if (parseCubeNumber(keyword)) break;  // the table has begun
            continue;
        }
        const auto words = whitespaceWords(line);
        if (size) {
            const auto points = words.size() == 2 ? parseCubeInteger(words[1]) : std::nullopt;
            if (!points) return false;
            if (keyword == "LUT_3D_SIZE") threeD = *points >= 2 && *points <= 65;
            else oneD = *points >= 2 && *points <= 65536;
        } else if (range) {
            if (words.size() != 3 || !numberIs(words[1], 0) || !numberIs(words[2], 1)) return false;
        } else {
            const double expected = keyword == "DOMAIN_MIN" ? 0 : 1;
            if (words.size() != 4) return false;
            for (std::size_t k = 1; k < 4; ++k)
                if (!numberIs(words[k], expected)) return false;
        }
    }
    return threeD != oneD;
}

bool readCubeHeader(const Url& file) {
    const std::string path = file.path();
    if (path.empty()) return false;
    const FileDescriptor fd(::open(path.c_str(), kOpenFlags));
    return fd && headerOfOpenFile(fd.get(), false);
}

bool walkCubeFolder(const Url& folder, int depth, std::unordered_set<Url>& found, const CancellationToken& cancel) {
    Walk walked;
    const bool finished = walkRoot(folder, depth, walked, cancel);
    for (const auto& hit : walked.hits) found.insert(walked.urlOf(hit));
    return finished;
}

std::vector<Url> findCubeFiles(const std::vector<Url>& folders, const CancellationToken& cancel) {
    Walk walked;
    for (const Url& folder : folders)
        if (!walkRoot(folder, 1, walked, cancel)) return {};

    struct Listed {
        std::string key;
        std::string path;
        const Walk::Hit* hit;
    };
    std::vector<Listed> listed;
    listed.reserve(walked.hits.size());
    for (const auto& hit : walked.hits)
        listed.push_back({fileNameKey(hit.name), walked.folderPaths[hit.folder] + "/" + hit.name, &hit});
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        const int order = compareFileNameKeys(a.key, b.key);
        return order != 0 ? order < 0 : a.path < b.path;
    });
    // One file reached twice under the same URL (a folder given twice, or beside one
    // of its subfolders) is listed once; only several folders can do that.
    std::unordered_set<std::string> seen;
    std::vector<Url> sorted;
    sorted.reserve(listed.size());
    for (const auto& item : listed) {
        Url url = walked.urlOf(*item.hit);
        if (folders.size() > 1 && !seen.insert(url.string()).second) continue;
        sorted.push_back(std::move(url));
    }
    return sorted;
}

}  // namespace kelmo
