#pragma once
// Runs a producer on a thread of its own, up to `depth` items ahead of the consumer:
// the movie export decodes the next frames while the frames before them are
// developed and encoded. The producer returns none at its end; what it throws is
// thrown to the consumer once the items before it are taken. Giving the reader up
// (destroying it) stops the producer after the item it is making and joins it.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kelmo::Engine {

template <typename Item>
class ReadAhead {
public:
    ReadAhead(std::function<std::optional<Item>()> produce, std::size_t depth)
        : produce_(std::move(produce)), depth_(depth ? depth : 1), thread_([this] { run(); }) {}
    ~ReadAhead() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next item, waiting for it; none at the end.
    std::optional<Item> next() { return take(true); }
    // The next item when it is ready now; none when it is not, or at the end.
    std::optional<Item> nextIfReady() { return take(false); }

private:
    std::optional<Item> take(bool wait) {
        std::unique_lock lock(mutex_);
        if (wait) changed_.wait(lock, [this] { return !items_.empty() || finished_; });
        if (items_.empty()) {
            if (finished_ && failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
            return std::nullopt;
        }
        std::optional<Item> item = std::move(items_.front());
        items_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return item;
    }

    void run() {
        try {
            for (;;) {
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [this] { return items_.size() < depth_ || closed_; });
                    if (closed_) break;
                }
                std::optional<Item> item = produce_();
                if (!item) break;
                {
                    std::lock_guard lock(mutex_);
                    items_.push_back(std::move(*item));
                }
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        changed_.notify_all();
    }

    std::function<std::optional<Item>()> produce_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> items_;
    std::exception_ptr failure_;
    bool finished_ = false;
    bool closed_ = false;
    std::thread thread_;  // last: it starts once everything above is ready
};

}  // namespace kelmo::Engine
