/*
 * Hands a fixed number of pool runs the waiting operations, best first. Adding an operation or
 * widening the queue submits runs to the pool; each run loops, picking one operation under the
 * mutex and executing it outside, until nothing waits or the width has shrunk. Cancelling only
 * sets a flag, and a sweep under the same mutex then takes flagged operations out of the waiting
 * list.
 */
#include "platform/dispatch/OperationQueue.h"

#include <algorithm>

namespace kelmo {

OperationPriority Operation::priority() const { return static_cast<OperationPriority>(priority_.load()); }

// Nothing is re-sorted here: run() reads the priorities afresh at each pick, so the new value
// counts from the next pick on.
void Operation::setPriority(OperationPriority priority) { priority_.store(static_cast<int>(priority)); }

void Operation::cancel() {
    cancelled_.store(true);
    // The operation holds its queue weakly, so a handle that outlives the queue only sets its
    // flag.
    if (auto queue = queue_.lock()) {
        std::lock_guard lock(queue->mutex_);
        queue->dropCancelled();
    }
}

OperationQueue::OperationQueue(std::string name, std::size_t width, ThreadPool& pool)
    : name_(std::move(name)), pool_(pool), width_(std::max<std::size_t>(width, 1)) {}

std::shared_ptr<OperationQueue> OperationQueue::make(std::string name, std::size_t width, ThreadPool& pool) {
    return std::make_shared<OperationQueue>(std::move(name), width, pool);
}

OperationRef OperationQueue::add(Task task, OperationPriority priority) {
    std::lock_guard lock(mutex_);
    OperationRef operation(new Operation(std::move(task), priority, order_++, weak_from_this()));
    waiting_.push_back(operation);
    startMore();
    return operation;
}

void OperationQueue::dropCancelled() {
    waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                  [](const OperationRef& op) {
                                      if (!op->isCancelled()) return false;
                                      // A dropped operation reports finished although its task
                                      // never ran.
                                      op->state_.store(Operation::State::finished);
                                      return true;
                                  }),
                   waiting_.end());
}

void OperationQueue::startMore() {
    dropCancelled();
    // Slots are counted, not tied to operations: width 4 with 1 running and 2 waiting submits 2
    // runs. A run that later finds nothing waiting gives its slot back.
    std::size_t startable = std::min(waiting_.size(), width_ > running_ ? width_ - running_ : 0);
    for (std::size_t i = 0; i < startable; ++i) {
        ++running_;
        pool_.submit([self = shared_from_this()] { self->run(); });
    }
}

void OperationQueue::run() {
    for (;;) {
        OperationRef next;
        {
            std::lock_guard lock(mutex_);
            dropCancelled();
            // running_ includes this run, so after narrowing from 4 to 2 two runs leave here and
            // two go on.
            if (waiting_.empty() || running_ > width_) {
                --running_;
                return;
            }
            // Highest priority first, then the order of adding.
            auto best = std::max_element(waiting_.begin(), waiting_.end(), [](const OperationRef& a, const OperationRef& b) {
                int pa = a->priority_.load(), pb = b->priority_.load();
                // The larger order_ compares as less, so among high #1, high #2 and normal #0 the
                // maximum is high #1.
                return pa != pb ? pa < pb : a->order_ > b->order_;
            });
            next = *best;
            waiting_.erase(best);
            next->state_.store(Operation::State::executing);
        }
        next->task_();
        // Frees what the task captured even while a caller still keeps the handle.
        next->task_ = nullptr;
        next->state_.store(Operation::State::finished);
    }
}

void OperationQueue::cancelAll() {
    std::lock_guard lock(mutex_);
    for (auto& op : waiting_) op->cancelled_.store(true);
    dropCancelled();
}

void OperationQueue::setWidth(std::size_t width) {
    std::lock_guard lock(mutex_);
    width_ = std::max<std::size_t>(width, 1);
    startMore();
}

std::size_t OperationQueue::width() const {
    std::lock_guard lock(mutex_);
    return width_;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size() + running_;
}

}  // namespace kelmo
