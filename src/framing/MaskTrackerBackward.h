#pragma once
// The backward direction of a tracking run on a thread of its own. The run hands
// over each stretch of proxies once it has been read whole (the frames before the
// anchor, then each chunk going back) and goes on reading the next one, so the
// decoder does not stand idle while a chunk is followed. Stretches are followed in
// the order given, each from its newest proxy to its oldest, with one follower;
// each proxy is released as soon as it has been followed. The first failed search
// ends the direction: later stretches are dropped unfollowed.
#include "framing/MaskTrackerSearch.h"
#include "platform/dispatch/Cancellation.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kelmo::MaskTracker {

class BackwardFollowing {
public:
    // Starts following with `follower`; `cancellation` stops it before a search.
    BackwardFollowing(const Follower& follower, const Orientation& orientation, const CancellationToken& cancellation);
    // Stops following (after the search in progress) and waits for the thread.
    ~BackwardFollowing();
    BackwardFollowing(const BackwardFollowing&) = delete;
    BackwardFollowing& operator=(const BackwardFollowing&) = delete;

    // Queues `stretch` (oldest proxy first), leaving it empty.
    void follow(std::vector<Proxy>& stretch);
    // Proxies handed over and not yet followed.
    std::size_t held() const;
    // Waits until `buffered` more proxies and those held come to fewer than
    // `limit`, or none are held, or the direction has ended.
    void waitForRoom(std::size_t buffered, std::size_t limit);
    // Whether the detail has been lost (or following has stopped on a cancel).
    bool ended() const;
    // Waits until every queued stretch has been followed and returns the keyframes
    // found, newest first, with `lost` set when the detail was lost. Throws Cancelled
    // when following stopped on a cancel.
    std::vector<MaskKeyframe> finish(bool& lost);

private:
    void run();

    Follower follower_;
    const Orientation orientation_;
    const CancellationToken stop_;  // the run's token's child, also cancelled on destruction
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Proxy>> queue_;
    std::size_t held_ = 0;
    bool closing_ = false;  // no more stretches come
    bool done_ = false;     // the thread has ended
    bool lost_ = false;
    std::exception_ptr error_;
    std::vector<MaskKeyframe> keyframes_;
    std::thread thread_;
};

}  // namespace kelmo::MaskTracker
