/*
 * Runs a worker thread that takes stretches of proxies off a queue and follows each one back in
 * time, collecting keyframes. One mutex guards the queue, the held count and the end flags. One
 * condition variable serves both sides: it tells the worker of new work or closing, and the caller
 * of freed room or the end. keyframes_ has no lock, as the worker alone touches it until finish
 * has joined the thread.
 */
#include "framing/MaskTrackerBackward.h"

namespace kelmo::MaskTracker {

// The thread starts in the initialiser list, so thread_ must stay the last member declared: run()
// needs the others already built.
BackwardFollowing::BackwardFollowing(const Follower& follower, const Orientation& orientation,
                                     const CancellationToken& cancellation)
    : follower_(follower), orientation_(orientation), stop_(cancellation.child()), thread_([this] { run(); }) {}

BackwardFollowing::~BackwardFollowing() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    stop_.cancel();
    changed_.notify_all();
    thread_.join();
}

void BackwardFollowing::follow(std::vector<Proxy>& stretch) {
    {
        std::lock_guard lock(mutex_);
        // Once the direction has ended nothing takes stretches off the queue, so one added now
        // would keep held_ up for good.
        if (!lost_ && !error_ && !stretch.empty()) {
            held_ += stretch.size();
            queue_.push_back(std::move(stretch));
        }
    }
    stretch.clear();
    changed_.notify_all();
}

std::size_t BackwardFollowing::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void BackwardFollowing::waitForRoom(std::size_t buffered, std::size_t limit) {
    std::unique_lock lock(mutex_);
    // With none held the caller must pass even at the limit: its buffer is handed over only when
    // whole, so no more room would ever come.
    changed_.wait(lock, [&] { return held_ == 0 || buffered + held_ < limit || lost_ || error_; });
}

bool BackwardFollowing::ended() const {
    std::lock_guard lock(mutex_);
    return lost_ || error_;
}

std::vector<MaskKeyframe> BackwardFollowing::finish(bool& lost) {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (error_) std::rethrow_exception(error_);
    lost = lost_;
    return std::move(keyframes_);
}

void BackwardFollowing::run() {
    for (;;) {
        std::vector<Proxy> stretch;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
            // Closing ends the loop only when the queue is empty, so stretches queued before
            // finish are still followed.
            if (queue_.empty()) return;
            stretch = std::move(queue_.front());
            queue_.pop_front();
        }
        std::size_t left = stretch.size();
        auto released = [&](std::size_t now) {
            {
                std::lock_guard lock(mutex_);
                // `now` is the number still to follow: going from 10 to 9 takes one off held_.
                held_ -= left - now;
            }
            left = now;
            changed_.notify_all();
        };
        bool lost = false;
        std::exception_ptr error;
        try {
            followBackward(stretch, follower_, lost, keyframes_, orientation_, stop_, released);
        } catch (...) {
            error = std::current_exception();
        }
        if (lost || error) {
            {
                std::lock_guard lock(mutex_);
                lost_ = lost;
                error_ = error;
                queue_.clear();
                held_ = 0;
            }
            changed_.notify_all();
            return;
        }
    }
}

}  // namespace kelmo::MaskTracker
