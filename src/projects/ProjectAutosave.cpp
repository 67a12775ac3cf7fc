/*
 * Runs edits through one re-armed timer, so a burst of them leads to a single call of `fire`.
 */
#include "projects/ProjectAutosave.h"

#include <algorithm>
#include <cmath>

namespace kelmo {

void ProjectAutosave::schedule(MainExecutor& main, const ProjectFileRef& file,
                               std::function<ProjectFileRef()> current, std::function<void()> fire) {
    if (!file || !file->url || file->needsResume || file->saveFailure) return;
    const auto now = main.clock().now();
    if (!firstEdit_) firstEdit_ = now;
    pending_.cancel();
    double untilLongest = toSeconds(*firstEdit_ + seconds(kLongestWait) - now);
    // With the first edit 3.8 s ago, 0.2 s remains and wins over 0.65; past 4 s the delay is zero.
    double delay = std::min(std::isfinite(untilLongest) ? std::max(untilLongest, 0.0) : 0.0, kQuietDelay);
    std::weak_ptr<ProjectFile> weakFile = file;
    pending_ = main.postAfter(seconds(delay), [this, weakFile, current = std::move(current), fire = std::move(fire)] {
        auto held = weakFile.lock();
        if (!held || current() != held) return;
        // Ending the run first lets a `schedule` call made inside `fire` start a new one.
        cancel();
        fire();
    });
}

void ProjectAutosave::cancel() {
    pending_.cancel();
    pending_ = Timer();
    firstEdit_.reset();
}

}  // namespace kelmo
