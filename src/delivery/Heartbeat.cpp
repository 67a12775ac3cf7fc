/*
 * Measures how long a job has been silent and ends it when the silence passes a limit. Writers
 * stamp the time through beat and keepAlive from their own threads, while watch starts a chain of
 * one-second timers whose checks read that stamp through isStalled. One mutex guards the stamp and
 * the started flag; a second, shared with the timers, guards the pending check.
 */
#include "delivery/Heartbeat.h"

namespace kelmo {

Heartbeat::Heartbeat(Clock& clock) : clock_(clock), last_(clock.now()) {}

void Heartbeat::beat(double progress, const std::function<void(double)>& callback) {
    {
        // The lock ends before the callback runs, so a callback may use this heartbeat again
        // without deadlock.
        std::lock_guard guard(lock_);
        last_ = clock_.now();
        if (progress > 0) started_ = true;
    }
    if (callback) callback(progress);
}

void Heartbeat::keepAlive() {
    std::lock_guard guard(lock_);
    last_ = clock_.now();
}

std::function<void(double)> Heartbeat::beating(std::function<void(double)> callback) {
    // The returned function shares ownership, so the heartbeat lives as long as the callback does.
    return [self = shared_from_this(), callback = std::move(callback)](double progress) {
        self->beat(progress, callback);
    };
}

bool Heartbeat::isStalled() const {
    std::lock_guard guard(lock_);
    double silent = toSeconds(clock_.now() - last_);
    // Sixty silent seconds are a stall before the first positive progress but not after it;
    // exactly 45 are not yet one.
    return silent > (started_ ? kRunningLimit : kStartLimit);
}

void Heartbeat::watch(MainExecutor& timers, CancellationToken job, std::function<void(const Problem&)> stalled,
                      CancellationToken watching) {
    if (watching.isCancelled()) return;
    // One slot holds the pending check, so cancelling the watch stops it at once.
    auto pending = std::make_shared<std::pair<std::mutex, Timer>>();
    watching.onCancel([pending] {
        std::lock_guard guard(pending->first);
        pending->second.cancel();
    });
    scheduleCheck(timers, std::move(job), std::move(stalled), std::move(watching), std::move(pending));
}

void Heartbeat::scheduleCheck(MainExecutor& timers, CancellationToken job,
                              std::function<void(const Problem&)> stalled, CancellationToken watching,
                              std::shared_ptr<std::pair<std::mutex, Timer>> pending) {
    // Testing and storing under one lock leaves no gap in which the cancel handler could miss a
    // newly set timer.
    std::lock_guard guard(pending->first);
    if (watching.isCancelled()) return;
    pending->second = timers.postAfter(seconds(1), [self = shared_from_this(), &timers, job, stalled, watching, pending] {
        if (watching.isCancelled()) return;
        if (self->isStalled()) {
            // The job is cancelled before the stall is reported, and returning without a new check
            // keeps the report to one.
            job.cancel();
            stalled(Problem(kStalledMessage));
            return;
        }
        self->scheduleCheck(timers, job, stalled, watching, pending);
    });
}

}  // namespace kelmo
