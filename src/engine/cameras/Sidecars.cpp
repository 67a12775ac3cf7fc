#include "engine/cameras/Sidecars.h"

#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <utility>

namespace kelmo::CameraMetadata {

std::vector<Bytes> readSidecars(const Url& clip) {
    if (!isSafeLocalFileURL(clip)) throw ReadFailure(ReadError::readFailed);
    const std::string path = clip.path();
    const auto slash = path.rfind('/');
    const std::string folder = path.substr(0, slash + 1);
    std::string base = path.substr(slash + 1);
    // The base name drops the extension: the text after the last dot, unless that dot
    // starts the name.
    if (const auto dot = base.rfind('.'); dot != std::string::npos && dot > 0) base.resize(dot);

    std::vector<Bytes> sidecars;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const auto suffix : kSidecarSuffixes) {
        const std::string candidate = folder + base + std::string(suffix);
        // The name's own entry, not what a link points to: a link is skipped, and a
        // named pipe is never opened.
        struct stat info {};
        if (::lstat(candidate.c_str(), &info) != 0) continue;
        if (!S_ISREG(info.st_mode)) continue;
        if (!seen.insert({info.st_dev, info.st_ino}).second) continue;
        if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kPayloadLimit) {
            throw ReadFailure(ReadError::fileTooLarge);
        }
        const auto size = static_cast<std::size_t>(info.st_size);
        if (size == 0) {
            sidecars.emplace_back();  // nothing to read; it parses as no document
            continue;
        }
        Bytes bytes;
        try {
            bytes = readBoundedFile(Url::fromFilePath(candidate), static_cast<std::int64_t>(kPayloadLimit),
                                    "The sidecar could not be read.");
        } catch (const Problem&) {
            throw ReadFailure(ReadError::readFailed);
        }
        if (bytes.size() != size) throw ReadFailure(ReadError::corruptFile);
        sidecars.push_back(std::move(bytes));
    }
    return sidecars;
}

}  // namespace kelmo::CameraMetadata
