#pragma once
// The watchdog of one exported file: every progress report stamps the time, and a
// check once a second stops the file's job when the reports stopped for too long.
// Progress comes in coarse steps, so writers also say they are alive (keepAlive) on
// every piece of real work between two reports: an encoded strip, a step of the RAW
// development, a movie sample.
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Problem.h"
#include "platform/dispatch/Cancellation.h"
#include "platform/dispatch/Executor.h"

namespace kelmo {

class Heartbeat : public std::enable_shared_from_this<Heartbeat> {
public:
    // Silence tolerated before the first positive progress, and after it.
    static constexpr double kStartLimit = 45;
    static constexpr double kRunningLimit = 180;
    static constexpr const char* kStalledMessage =
        "The file stopped responding. Check access to the source and export folder, then retry.";

    static std::shared_ptr<Heartbeat> make(Clock& clock = Clock::system()) {
        return std::shared_ptr<Heartbeat>(new Heartbeat(clock));
    }

    // Records a report, then passes the value on to `callback` (outside the lock).
    void beat(double progress, const std::function<void(double)>& callback);
    // Records that the job is still at work without reporting progress: stamps the
    // time and leaves `started` as it is.
    void keepAlive();
    // A progress callback that beats before calling `callback`.
    std::function<void(double)> beating(std::function<void(double)> callback);

    bool isStalled() const;

    // Checks once a second on `timers` until `watching` is cancelled. When the job
    // stalls, cancels `job`, calls `stalled` with the stall problem once, and stops.
    void watch(MainExecutor& timers, CancellationToken job, std::function<void(const Problem&)> stalled,
               CancellationToken watching);

private:
    explicit Heartbeat(Clock& clock);
    void scheduleCheck(MainExecutor& timers, CancellationToken job, std::function<void(const Problem&)> stalled,
                       CancellationToken watching, std::shared_ptr<std::pair<std::mutex, Timer>> pending);

    Clock& clock_;
    mutable std::mutex lock_;
    Clock::TimePoint last_;
    bool started_ = false;
};

}  // namespace kelmo
