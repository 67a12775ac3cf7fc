#include "platform/media/MediaFile.h"

#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "platform/media/MediaErrors.h"

#include <sys/stat.h>

namespace kelmo {

std::shared_ptr<const MediaFile> MediaFile::open(const Url& url, std::string demuxer) {
    const std::string name = url.lastPathComponent();
    if (!isSafeLocalFileURL(url)) throw Problem(MediaErrors::unreadable(name));
    const std::string path = url.path();

    // Looked at before opening, so a FIFO or a device is never opened at all.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) throw Problem(MediaErrors::unreadable(name));

    // A link or a FIFO swapped in since is refused, and so is any other file.
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file || file->device() != static_cast<std::uint64_t>(before.st_dev) ||
        file->inode() != static_cast<std::uint64_t>(before.st_ino) || file->size() < 1)
        throw Problem(MediaErrors::unreadable(name));
    return std::shared_ptr<const MediaFile>(new MediaFile(std::move(*file), url, name, std::move(demuxer)));
}

MediaFile::MediaFile(RegularFile file, Url url, std::string name, std::string demuxer)
    : file_(std::move(file)), url_(std::move(url)), name_(std::move(name)), demuxer_(std::move(demuxer)) {}

}  // namespace kelmo
