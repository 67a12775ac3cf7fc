#pragma once
// A regular file opened for reading, and the one positioned read loop. Opening never
// blocks on a named pipe and keeps nothing but a regular file, so what is read is the
// file that was checked, even if its name is swapped meanwhile; reads are by
// position, so any number of threads can share one open file.
#include "platform/core/Url.h"
#include "platform/files/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelmo {

// Reads up to `count` bytes at `offset` of the open file `fd`, retrying interrupted
// reads. Returns the count read, short only at the end of the file or when a read
// fails after some bytes arrived, or -1 when the first read fails (errno tells why).
std::int64_t readFileAt(int fd, std::uint64_t offset, void* into, std::size_t count);

// Writes all `count` bytes to the open file `fd` at its position, retrying interrupted
// and partial writes. False when a write fails (errno tells why).
bool writeFileFully(int fd, const void* bytes, std::size_t count);

class RegularFile {
public:
    enum class Links {
        refuse,  // a symbolic link as the last path component is not opened
        follow,  // for the program's own resources, which an installation may link
    };

    // Opens `path` read-only. A named pipe is opened without blocking and then
    // refused, like anything else that is not a regular file. None on any failure;
    // `error`, when given, receives why: the failing call's error number, EISDIR for
    // a folder, 0 for anything else that is not a regular file.
    static std::optional<RegularFile> open(const std::string& path, Links links = Links::refuse, int* error = nullptr);
    // The same for a URL, which must pass isSafeLocalFileURL; links are refused.
    static std::optional<RegularFile> open(const Url& url);

    int descriptor() const { return fd_.get(); }
    // The size when the file was opened.
    std::int64_t size() const { return size_; }
    // What the file is on its disk, to tell whether a name still names it.
    std::uint64_t device() const { return device_; }
    std::uint64_t inode() const { return inode_; }
    // When its content last changed, as the open file reported it at opening.
    std::int64_t modifiedSeconds() const { return modifiedSeconds_; }
    std::int64_t modifiedNanoseconds() const { return modifiedNanoseconds_; }

    // readFileAt on this file.
    std::int64_t readAt(std::uint64_t offset, void* into, std::size_t count) const {
        return readFileAt(fd_.get(), offset, into, count);
    }

    // Gives the descriptor to a reader that keeps it (this file holds nothing after).
    FileDescriptor release() && { return std::move(fd_); }

private:
    RegularFile(FileDescriptor fd, std::int64_t size, std::uint64_t device, std::uint64_t inode,
                std::int64_t modifiedSeconds, std::int64_t modifiedNanoseconds)
        : fd_(std::move(fd)),
          size_(size),
          device_(device),
          inode_(inode),
          modifiedSeconds_(modifiedSeconds),
          modifiedNanoseconds_(modifiedNanoseconds) {}

    FileDescriptor fd_;
    std::int64_t size_ = 0;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::int64_t modifiedSeconds_ = 0;
    std::int64_t modifiedNanoseconds_ = 0;
};

}  // namespace kelmo
