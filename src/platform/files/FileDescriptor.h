#pragma once
// The one owner of an open file descriptor: closes it when it goes away, moves but
// never copies, so every path out of a function that opened a file closes it once.
namespace kelmo {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes ownership of `fd` (a negative value holds nothing).
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Gives up ownership: the caller closes what is returned.
    int release();
    // Closes now; false when the system reports a failure (for a written file, data
    // that may not have reached the disk). Holds nothing afterwards either way.
    bool close();

private:
    int fd_ = -1;
};

}  // namespace kelmo
