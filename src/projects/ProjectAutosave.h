#pragma once
// When the open project is written back after edits: 0.65 s after the last edit of a
// run, and never later than 4 s after its first; and the one write in flight. One per
// studio, on the main thread.
#include <functional>
#include <optional>

#include "platform/dispatch/Executor.h"
#include "projects/ProjectFile.h"
#include "projects/ProjectWrite.h"

namespace kelmo {

class ProjectAutosave {
public:
    static constexpr double kQuietDelay = 0.65;
    static constexpr double kLongestWait = 4;

    // Arms (or re-arms) the write for `file` on `main`; `fire` runs when it is due,
    // unless the project changed meanwhile (`current` then no longer answers `file`).
    // Does nothing for a file that is untitled, waiting to resume, or paused.
    void schedule(MainExecutor& main, const ProjectFileRef& file, std::function<ProjectFileRef()> current,
                  std::function<void()> fire);
    // Drops the armed write and ends the run of edits.
    void cancel();

    bool isPending() const { return pending_.isValid() && !pending_.isCancelled(); }
    const std::optional<Clock::TimePoint>& firstEdit() const { return firstEdit_; }

    // The write in flight, if any: whoever takes it (a flush, or the write's own
    // completion) applies its outcome, so that happens exactly once.
    const std::shared_ptr<ProjectWrite>& active() const { return active_; }
    void setActive(std::shared_ptr<ProjectWrite> write) { active_ = std::move(write); }
    std::shared_ptr<ProjectWrite> takeActive() { return std::move(active_); }

private:
    Timer pending_;
    std::optional<Clock::TimePoint> firstEdit_;
    std::shared_ptr<ProjectWrite> active_;
};

}  // namespace kelmo
