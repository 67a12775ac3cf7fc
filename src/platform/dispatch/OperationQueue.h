#pragma once
// A queue of operations over the shared pool that runs at most `width` at once,
// starting waiting operations in priority order (first added first among equals).
// Waiting operations can be re-prioritised or cancelled; a running one always finishes.
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/Executor.h"
#include "platform/dispatch/ThreadPool.h"

namespace kelmo {

enum class OperationPriority : int { veryLow = -8, low = -4, normal = 0, high = 4, veryHigh = 8 };

class OperationQueue;

// The handle of one queued operation.
class Operation {
public:
    OperationPriority priority() const;
    // Takes effect while the operation waits.
    void setPriority(OperationPriority priority);
    // Keeps a waiting operation from starting; a running one finishes.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return state_.load() == State::executing; }
    bool isFinished() const { return state_.load() == State::finished; }

private:
    friend class OperationQueue;
    enum class State { waiting, executing, finished };
    Operation(Task task, OperationPriority priority, std::size_t order, std::weak_ptr<OperationQueue> queue)
        : task_(std::move(task)), priority_(static_cast<int>(priority)), order_(order), queue_(std::move(queue)) {}

    Task task_;
    std::atomic<int> priority_;
    std::size_t order_;
    std::weak_ptr<OperationQueue> queue_;
    std::atomic<bool> cancelled_{false};
    std::atomic<State> state_{State::waiting};
};

using OperationRef = std::shared_ptr<Operation>;

class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    static std::shared_ptr<OperationQueue> make(std::string name, std::size_t width = 1,
                                                ThreadPool& pool = ThreadPool::shared());

    OperationRef add(Task task, OperationPriority priority = OperationPriority::normal);
    // Cancels every waiting operation.
    void cancelAll();
    void setWidth(std::size_t width);
    std::size_t width() const;
    // Waiting plus running operations.
    std::size_t operationCount() const;
    const std::string& name() const { return name_; }

    OperationQueue(std::string name, std::size_t width, ThreadPool& pool);

private:
    friend class Operation;
    void startMore();  // with mutex_ held
    void run();
    void dropCancelled();  // with mutex_ held

    std::string name_;
    ThreadPool& pool_;
    mutable std::mutex mutex_;
    std::vector<OperationRef> waiting_;
    std::size_t running_ = 0;
    std::size_t width_;
    std::size_t order_ = 0;
};

}  // namespace kelmo
