#include "platform/media/MediaFile.h"

#include "platform/core/Problem.h"
#include "platform/files/SafeFile.h"
#include "platform/media/MediaErrors.h"

#include <sys/stat.h>

namespace kelmo {

std::shared_ptr<const MediaFile> MediaFile::open(const Url& url, std::string demuxer, Kind kind) {
    const std::string name = url.lastPathComponent();
    // The file itself cannot be had: a sound says to check the original file.
    const auto refused = [&] {
        return Problem(kind == Kind::sound ? MediaErrors::soundUnreadable(name) : MediaErrors::unreadable(name));
    };
    if (!isSafeLocalFileURL(url)) throw refused();
    const std::string path = url.path();

    // Looked at before opening, so a FIFO or a device is never opened at all.
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) throw refused();

    // A link or a FIFO swapped in since is refused, and so is any other file.
    std::optional<RegularFile> file = RegularFile::open(path);
    if (!file || file->device() != static_cast<std::uint64_t>(before.st_dev) ||
        file->inode() != static_cast<std::uint64_t>(before.st_ino) || file->size() < 1)
        throw refused();
    return std::shared_ptr<const MediaFile>(new MediaFile(std::move(*file), url, name, std::move(demuxer), kind));
}

MediaFile::MediaFile(RegularFile file, Url url, std::string name, std::string demuxer, Kind kind)
    : file_(std::move(file)), url_(std::move(url)), name_(std::move(name)), demuxer_(std::move(demuxer)), kind_(kind) {}

std::string MediaFile::unreadable() const {
    return kind_ == Kind::sound ? MediaErrors::soundUndecodable(name_) : MediaErrors::unreadable(name_);
}

std::string MediaFile::undecodable() const {
    return kind_ == Kind::sound ? MediaErrors::soundUndecodable(name_) : MediaErrors::undecodable(name_);
}

}  // namespace kelmo
