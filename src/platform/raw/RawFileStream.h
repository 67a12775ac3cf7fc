#pragma once
// LibRaw reads through this stream instead of opening the file by name itself: the
// descriptor was opened (and checked to be a regular file) by the caller, so the file
// LibRaw reads is the one that was checked, even if the name is swapped meanwhile,
// and no read can block on a pipe. Reads are buffered and positioned (pread), and a
// file that shrinks while it is read only gives short reads.
//
// Internal to the RAW layer: this header includes LibRaw's.
#include "platform/files/FileDescriptor.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include <libraw/libraw_datastream.h>

namespace kelmo {

class RawFileStream final : public LibRaw_abstract_datastream {
public:
    // Takes ownership of `fd` (closed by the destructor); `size` is the file's size.
    RawFileStream(int fd, std::int64_t size);
    RawFileStream(const RawFileStream&) = delete;
    RawFileStream& operator=(const RawFileStream&) = delete;

    int valid() override { return fd_ ? 1 : 0; }
    int read(void* destination, size_t size, size_t count) override;
    int seek(INT64 offset, int whence) override;
    INT64 tell() override { return position_; }
    INT64 size() override { return size_; }
    int get_char() override;
    char* gets(char* text, int capacity) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override { return position_ >= size_; }
    void* make_jas_stream() override { return nullptr; }
    int lock() override {
        mutex_.lock();
        return 1;
    }
    void unlock() override { mutex_.unlock(); }

private:
    // Makes the buffer hold the bytes at position_; false at the end or on a read error.
    bool fill();
    // Reads up to `length` bytes at `offset` straight from the file.
    std::int64_t readAt(std::int64_t offset, unsigned char* destination, std::int64_t length);

    FileDescriptor fd_;
    std::int64_t size_;
    std::int64_t position_ = 0;
    std::vector<unsigned char> buffer_;
    std::int64_t bufferStart_ = 0;
    std::int64_t bufferLength_ = 0;
    std::mutex mutex_;
};

}  // namespace kelmo
