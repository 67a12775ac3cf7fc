/*
 * Serves LibRaw's reads from one window of up to 256 KiB over the file. The logical position that
 * reads and seeks move is kept apart from the range of file bytes the window holds, so a seek
 * touches no data and a read that lands inside the window needs no system call. Single characters,
 * lines and numbers go through the window; a large block may bypass it. A read error and the end
 * of the file look the same to the callers: fewer bytes than asked for.
 */
#include "platform/raw/RawFileStream.h"

#include "platform/files/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelmo {

namespace {
constexpr std::int64_t bufferCapacity = 256 * 1024;
}

RawFileStream::RawFileStream(int fd, std::int64_t size) : fd_(fd), size_(std::max<std::int64_t>(size, 0)) {
    buffer_.resize(static_cast<std::size_t>(bufferCapacity));
}

std::int64_t RawFileStream::readAt(std::int64_t offset, unsigned char* destination, std::int64_t length) {
    // Cuts the request at the size given at construction: with a size of 1,000, asking for 256
    // bytes at 900 reads 100, and at 1,000 nothing.
    length = std::min(length, size_ - offset);
    if (length <= 0) return 0;
    const std::int64_t got =
        readFileAt(fd_.get(), static_cast<std::uint64_t>(offset), destination, static_cast<std::size_t>(length));
    return std::max<std::int64_t>(got, 0);
}

bool RawFileStream::fill() {
    if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_) return true;
    if (position_ >= size_) return false;
    // After a failed load the length is 0, so the window covers nothing and the next call tries
    // the file again.
    bufferStart_ = position_;
    bufferLength_ = readAt(position_, buffer_.data(), bufferCapacity);
    return bufferLength_ > 0;
}

int RawFileStream::read(void* destination, size_t size, size_t count) {
    if (size == 0 || count == 0) return 0;
    // Keeps the byte total, and so the returned count, within an int: with size 4, count is cut to
    // at most 536,870,911.
    if (count > static_cast<size_t>(INT32_MAX) / size) count = static_cast<size_t>(INT32_MAX) / size;
    const std::int64_t wanted = static_cast<std::int64_t>(size * count);
    auto* out = static_cast<unsigned char*>(destination);
    std::int64_t done = 0;
    while (done < wanted && position_ < size_) {
        const std::int64_t rest = wanted - done;
        // Bytes already in the window are used up first: a 300 KiB read with 10 KiB left there
        // copies those, then reads the other 290 KiB directly and leaves the window as it is.
        if (rest >= bufferCapacity && !(position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_)) {
            // Large reads go straight to the caller's memory.
            const std::int64_t got = readAt(position_, out + done, rest);
            if (got <= 0) break;
            done += got;
            position_ += got;
            continue;
        }
        if (!fill()) break;
        const std::int64_t available = bufferStart_ + bufferLength_ - position_;
        const std::int64_t take = std::min(available, rest);
        std::memcpy(out + done, buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(take));
        done += take;
        position_ += take;
    }
    // Only whole elements count: 10 bytes at size 4 return 2, though the position has moved by 10.
    return static_cast<int>(done / static_cast<std::int64_t>(size));
}

int RawFileStream::seek(INT64 offset, int whence) {
    std::int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position_; break;
    case SEEK_END: base = size_; break;
    default: return -1;
    }
    if ((offset > 0 && base > INT64_MAX - offset)) return -1;
    const std::int64_t target = base + offset;
    if (target < 0) return -1;
    // A target past the end stops at the end, so position_ stays within 0 to size_.
    position_ = std::min(target, size_);
    return 0;
}

int RawFileStream::get_char() {
    if (!fill()) return -1;
    return buffer_[static_cast<std::size_t>(position_++ - bufferStart_)];
}

char* RawFileStream::gets(char* text, int capacity) {
    // fgets: up to capacity - 1 bytes, through the first newline, always terminated.
    if (capacity <= 0 || position_ >= size_) return nullptr;
    int n = 0;
    while (n < capacity - 1) {
        const int c = get_char();
        if (c < 0) break;
        text[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    text[n] = 0;
    return n > 0 ? text : nullptr;
}

int RawFileStream::scanf_one(const char* format, void* value) {
    // LibRaw asks only for one "%d" or one "%f", skipping leading white space.
    int c = get_char();
    while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') c = get_char();
    if (c < 0) return EOF;
    char token[64];
    int n = 0;
    while (c >= 0 && n < static_cast<int>(sizeof token) - 1 && !std::strchr(" \t\n\r\f\v", c) && c != 0) {
        token[n++] = static_cast<char>(c);
        c = get_char();
    }
    if (c >= 0) --position_;  // leave the delimiter unread
    token[n] = 0;
    // Marks where the number stops: of "12abc" five characters are read, strtol takes two, and the
    // position goes back by three.
    char* end = nullptr;
    if (std::strcmp(format, "%d") == 0) {
        const long v = std::strtol(token, &end, 10);
        if (end == token) return 0;
        *static_cast<int*>(value) = static_cast<int>(v);
    } else if (std::strcmp(format, "%f") == 0) {
        const float v = std::strtof(token, &end);
        if (end == token) return 0;
        *static_cast<float*>(value) = v;
    } else {
        return 0;
    }
    // Unread what the number did not use.
    position_ -= static_cast<std::int64_t>(n - (end - token));
    return 1;
}

}  // namespace kelmo
