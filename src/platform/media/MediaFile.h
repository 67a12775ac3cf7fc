#pragma once
// The opened clip file every demuxer of one asset reads from: checked once to be a
// regular local file (no link as its last component, never a FIFO or a device, no
// blocking open), then read by position, so several readers can share it from
// several threads and nothing opens the file by name again.
#include "platform/core/Url.h"
#include "platform/files/RegularFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kelmo {

class MediaFile {
public:
    // What the file was opened as: it chooses the sentences its failures carry.
    enum class Kind { movie, sound };

    // Throws Problem (the unreadable sentence of its kind) for a URL that fails the
    // safe local file check or a file that is not a regular file of at least one
    // byte. `demuxer` is the one FFmpeg demuxer every reader of the file uses.
    static std::shared_ptr<const MediaFile> open(const Url& url, std::string demuxer = "mov", Kind kind = Kind::movie);
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;

    // Reads up to `size` bytes at `offset`, retrying interrupted reads; returns the
    // count read (0 at the end), or −1 on an error.
    long long readAt(std::uint64_t offset, void* into, std::size_t size) const {
        return file_.readAt(offset, into, size);
    }
    std::uint64_t size() const { return static_cast<std::uint64_t>(file_.size()); }
    const std::string& name() const { return name_; }  // last path component, for messages
    const Url& url() const { return url_; }
    const std::string& demuxer() const { return demuxer_; }
    Kind kind() const { return kind_; }

    // The failure sentences of this file's kind: its data cannot be read as that
    // kind, or it does not decode.
    std::string unreadable() const;
    std::string undecodable() const;

private:
    MediaFile(RegularFile file, Url url, std::string name, std::string demuxer, Kind kind);
    RegularFile file_;
    Url url_;
    std::string name_;
    std::string demuxer_;
    Kind kind_;
};

}  // namespace kelmo
