#pragma once
// One run of the driver as a child process whose standard output the harness reads
// line by line, with deadlines, and which it ends with a signal.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelmo::crash {

class DriverProcess {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Starts `program` with `arguments`; throws std::runtime_error when it cannot.
    DriverProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Kills and reaps a child still running.
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // The next whole line (without its line break), or none at the deadline or when
    // the output has ended.
    std::optional<std::string> readLine(Deadline deadline);
    bool ended() const { return ended_; }
    void signal(int number);
    // Waits for the child to end and returns its wait status.
    int wait();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string buffer_;
    bool ended_ = false, reaped_ = false;
    int status_ = 0;
};

}  // namespace kelmo::crash
