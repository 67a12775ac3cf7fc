/*
 * Feeds posted tasks to the pool in order, with running_ as the count of slots taken. A post or a
 * wider width fills free slots through startMore(), and a worker that ends a task takes the next
 * one itself while the width allows.
 */
#include "platform/dispatch/QueueExecutor.h"

namespace kelmo {

QueueExecutor::QueueExecutor(std::string name, std::size_t width, ThreadPool& pool)
    : name_(std::move(name)), pool_(pool), width_(width == 0 ? 1 : width) {}

std::shared_ptr<QueueExecutor> QueueExecutor::serial(std::string name, ThreadPool& pool) {
    return std::make_shared<QueueExecutor>(std::move(name), 1, pool);
}

std::shared_ptr<QueueExecutor> QueueExecutor::urgentSerial(std::string name, ThreadPool& pool) {
    auto queue = std::make_shared<QueueExecutor>(std::move(name), 1, pool);
    // Set before the queue is handed out, so no task can be posted ahead of it; startMore() and
    // runOne() read it later.
    queue->urgent_ = true;
    return queue;
}

std::shared_ptr<QueueExecutor> QueueExecutor::concurrent(std::string name, std::size_t width, ThreadPool& pool) {
    return std::make_shared<QueueExecutor>(std::move(name), width, pool);
}

void QueueExecutor::post(Task task) {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(task));
    startMore();
}

void QueueExecutor::startMore() {
    while (running_ < width_ && !waiting_.empty()) {
        Task task = std::move(waiting_.front());
        waiting_.pop_front();
        // Counted from submission, not from the actual start: a task already handed to the pool is
        // out of reach of cancelPending().
        ++running_;
        // The queue stays alive while one of its tasks is running.
        pool_.submit([self = shared_from_this(), task = std::move(task)]() mutable { self->runOne(std::move(task)); },
                     urgent_);
    }
}

void QueueExecutor::runOne(Task task) {
    ThreadPool::UrgentScope scope(urgent_);
    for (;;) {
        task();
        // Destroys what the task captured before the mutex is taken, so a destructor that posts to
        // this queue does not deadlock.
        task = nullptr;
        std::lock_guard lock(mutex_);
        // Keep this worker on the queue while there is work and room: cheaper than
        // going back through the pool for every task of a serial queue.
        if (running_ <= width_ && !waiting_.empty()) {
            task = std::move(waiting_.front());
            waiting_.pop_front();
            continue;
        }
        --running_;
        startMore();
        return;
    }
}

void QueueExecutor::cancelPending() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
}

void QueueExecutor::setWidth(std::size_t width) {
    std::lock_guard lock(mutex_);
    // Zero becomes 1, since a width of 0 would never start anything. Narrowing stops no task;
    // surplus workers leave as their current tasks end.
    width_ = width == 0 ? 1 : width;
    startMore();
}

std::size_t QueueExecutor::width() const {
    std::lock_guard lock(mutex_);
    return width_;
}

std::size_t QueueExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return waiting_.size() + running_;
}

}  // namespace kelmo
