#pragma once
// When the open project is written back after edits: 0.65 s after the last edit of a
// run, and never later than 4 s after its first. One per studio.
#include <functional>
#include <optional>

#include "platform/dispatch/Executor.h"
#include "projects/ProjectFile.h"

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

private:
    Timer pending_;
    std::optional<Clock::TimePoint> firstEdit_;
};

}  // namespace kelmo
