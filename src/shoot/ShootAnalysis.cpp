// The analysis run over a shoot.
#include "shoot/ShootAnalysis.h"

#include "platform/core/Problem.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace kelmo::shoot {

unsigned shootConcurrency(std::uint64_t physicalMemory) { return physicalMemory >= 12'000'000'000ull ? 2 : 1; }

std::unordered_set<Url> previewedShots(const std::vector<Url>& shots, const Url& reference) {
    constexpr std::size_t kLimit = 256;
    // Expects distinct URLs, as analyzeShoot passes them: the swap below then keeps the count at
    // 256. With 300 shots and the reference at index 280, shots[255] leaves and the reference
    // enters. A reference that is not among the shots is never added.
    std::unordered_set<Url> chosen(shots.begin(), shots.begin() + std::min(shots.size(), kLimit));
    if (shots.size() > kLimit && !chosen.count(reference) &&
        std::find(shots.begin(), shots.end(), reference) != shots.end()) {
        chosen.erase(shots[kLimit - 1]);
        chosen.insert(reference);
    }
    return chosen;
}

namespace {

// The results the children hand back, and how many are still running.
struct Mailbox {
    // Guards both arrived and running.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::optional<ShotResult>> arrived;  // none: the child was cancelled
    int running = 0;
};

}  // namespace

ShootGrade analyzeShoot(const std::vector<Frame>& shots, const Url& reference, const CubeLibrary& library,
                        const ShootProgress& progress, const MeasureServices& services, unsigned concurrency,
                        const CancellationToken& cancel, ThreadPool& pool) {
    throwIfCancelled(cancel);
    // Points into the caller's list, which outlives this blocking call. The first frame with a
    // given URL wins, and total counts distinct shots only.
    std::vector<const Frame*> distinct;
    std::unordered_set<Url> seen;
    for (const Frame& f : shots)
        if (seen.insert(f.url).second) distinct.push_back(&f);
    if (distinct.empty()) throw Problem(kNoShotsMessage);
    std::vector<Url> urls;
    for (const Frame* f : distinct) urls.push_back(f->url);
    const std::unordered_set<Url> previewed = previewedShots(urls, reference);
    const int total = static_cast<int>(distinct.size());
    // At least one, since with none in flight the loop below would wait for a result that no child
    // will post.
    const int inFlight = static_cast<int>(std::max(1u, concurrency));

    // The children's own token: cancelled with the caller's, and by this run when
    // it stops early, so nothing keeps reading after the run has thrown.
    const CancellationToken children = cancel.child();
    // Shared with each child, because the last one may still be releasing the lock when this
    // function returns.
    auto box = std::make_shared<Mailbox>();
    std::size_t next = 0;
    auto start = [&] {
        const Frame frame = *distinct[next];
        const bool wantsPreview = previewed.count(frame.url) > 0;
        ++next;
        {
            std::lock_guard guard(box->lock);
            // Counted before the job is queued, not when it begins, so that stop also waits for
            // children the pool has not yet reached.
            ++box->running;
        }
        const CancellationToken token = children.child();
        pool.submit([box, frame, wantsPreview, token, &library, &services] {
            std::optional<ShotResult> result;
            try {
                result = readShot(frame, library, wantsPreview, services, token);
            } catch (...) {
                // Cancelled: nothing to report.
            }
            std::lock_guard guard(box->lock);
            // An empty result is posted too, or the loop would wait forever for that shot. Posting
            // and counting down under one lock keeps the sum of running and arrived right at any
            // moment.
            box->arrived.push_back(std::move(result));
            --box->running;
            box->changed.notify_all();
        });
    };
    // Waits until every child has stopped: they read the library and the services
    // by reference.
    auto stop = [&] {
        children.cancel();
        std::unique_lock guard(box->lock);
        box->changed.wait(guard, [&] { return box->running == 0; });
    };

    ShootGrade result;
    result.reference = reference;
    try {
        while (next < distinct.size() && static_cast<int>(next) < inFlight) start();
        int finished = 0;
        while (finished < total) {
            std::optional<ShotResult> arrived;
            {
                std::unique_lock guard(box->lock);
                // A child is always outstanding here: each pass takes one result and refills the
                // free place while shots remain.
                box->changed.wait(guard, [&] { return !box->arrived.empty(); });
                arrived = std::move(box->arrived.front());
                box->arrived.pop_front();
            }
            // The caller's token does not wake the wait; a child's post does, so the token is
            // checked right after it. One empty result ends the whole run.
            if (cancel.isCancelled() || !arrived) throw Cancelled{};
            // Merged on the calling thread alone, so the result needs no lock.
            result.add(*arrived);
            ++finished;
            if (progress) progress(finished, total);
            // Leaves before the check below, so a cancellation during the last progress call still
            // returns the complete result.
            if (finished == total) break;
            throwIfCancelled(cancel);
            while (next < distinct.size()) {
                int running;
                {
                    std::lock_guard guard(box->lock);
                    // Results waiting to be merged take up a place as well, which bounds how many
                    // previews are held when merging falls behind. With two places, one running
                    // and one waiting, nothing new starts.
                    running = box->running + static_cast<int>(box->arrived.size());
                }
                if (running >= inFlight) break;
                start();
            }
        }
    } catch (...) {
        // An exception thrown by the progress callback also comes through here.
        stop();
        throw;
    }
    return result;
}

}  // namespace kelmo::shoot
