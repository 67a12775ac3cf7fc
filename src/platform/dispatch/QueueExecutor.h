#pragma once
// A named queue over the shared pool that runs at most `width` of its tasks at once,
// in the order they were posted: width 1 is a serial queue, a wider one an operation
// queue that can be widened while it runs.
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "platform/dispatch/Executor.h"
#include "platform/dispatch/ThreadPool.h"

namespace kelmo {

class QueueExecutor final : public Executor, public std::enable_shared_from_this<QueueExecutor> {
public:
    static constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

    static std::shared_ptr<QueueExecutor> serial(std::string name, ThreadPool& pool = ThreadPool::shared());
    // A serial queue whose tasks run ahead of other pool work (see ThreadPool::submit).
    static std::shared_ptr<QueueExecutor> urgentSerial(std::string name, ThreadPool& pool = ThreadPool::shared());
    static std::shared_ptr<QueueExecutor> concurrent(std::string name, std::size_t width = unlimited,
                                                     ThreadPool& pool = ThreadPool::shared());

    void post(Task task) override;
    // Drops the tasks that have not started; running ones finish.
    void cancelPending();
    void setWidth(std::size_t width);
    std::size_t width() const;
    // Tasks waiting plus running.
    std::size_t pendingCount() const;
    const std::string& name() const { return name_; }

    QueueExecutor(std::string name, std::size_t width, ThreadPool& pool);

private:
    void startMore();  // with mutex_ held
    void runOne(Task task);

    std::string name_;
    ThreadPool& pool_;
    mutable std::mutex mutex_;
    std::deque<Task> waiting_;
    std::size_t running_ = 0;
    std::size_t width_;
    bool urgent_ = false;
};

}  // namespace kelmo
