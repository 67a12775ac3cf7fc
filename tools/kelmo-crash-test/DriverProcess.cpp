/*
 * Runs a child process with its standard output on a pipe and cuts the bytes into lines. The
 * constructor forks and execs; readLine fills buffer_, which carries a partial line over from one
 * call to the next. Once wait has reaped the child it keeps the status, and signal and the
 * destructor stop using pid_, which the kernel may by then have given to another process.
 */
#include "DriverProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace kelmo::crash {

DriverProcess::DriverProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the driver");
    // Built before the fork, so the child allocates nothing between fork and exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("the driver could not be started");
    if (pid_ == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    output_ = ends[0];
}

DriverProcess::~DriverProcess() {
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    if (output_ >= 0) ::close(output_);
}

std::optional<std::string> DriverProcess::readLine(Deadline deadline) {
    for (;;) {
        // Buffered lines come before the checks for end and deadline, so lines already read are
        // still returned after a kill. With "a\nb" left at the end, "a" is returned and the torn
        // "b" is not.
        if (const auto end = buffer_.find('\n'); end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (ended_) return std::nullopt;
        // Rounds down to whole milliseconds: 0.6 ms left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{output_, POLLIN, 0};
        const int got = ::poll(&ready, 1, int(left.count()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        char chunk[4096];
        const ssize_t count = ::read(output_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) ended_ = true;
        else buffer_.append(chunk, std::size_t(count));
    }
}

void DriverProcess::signal(int number) {
    if (!reaped_) ::kill(pid_, number);
}

int DriverProcess::wait() {
    if (reaped_) return status_;
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    return status_;
}

}  // namespace kelmo::crash
