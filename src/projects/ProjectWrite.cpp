/*
 * Carries out one project write and hands its outcome to whoever waits. Success and failure both
 * end in finish, which stores the outcome under the lock and then leaves the group.
 */
#include "projects/ProjectWrite.h"

#include "platform/core/Problem.h"
#include "projects/ProjectMessages.h"
#include "projects/Projects.h"

namespace kelmo {

std::string ProjectWrite::Outcome::description() const { return describeFailure(error); }

void ProjectWrite::finish(Outcome outcome) {
    {
        std::lock_guard hold(lock_);
        result_ = std::move(outcome);
    }
    // Leaving comes after the result is stored, so a completion run by the group finds it there.
    finished.leave();
}

std::optional<ProjectWrite::Outcome> ProjectWrite::result() const {
    std::lock_guard hold(lock_);
    return result_;
}

void ProjectWrite::notifyCompletion(const std::shared_ptr<ProjectWrite>& write, MainExecutor& main, Task completion) {
    write->finished.notify(main, std::move(completion));
}

void performProjectWrite(ProjectWrite& write, const Url& url, const Date& modified,
                         const std::optional<ProjectRevision>& expected, const Session& document) {
    ProjectWrite::Outcome outcome;
    try {
        const ProjectRevision current = readProjectRevision(url);
        if (current.modified != modified || (expected && current != *expected))
            throw Problem(std::string(messages::kChangedOutside));
        // Passing the identity just read makes writeSavedShoot compare it again after encoding,
        // catching a change made meanwhile.
        writeSavedShoot(savedShootVersion(document), url, false, current);
        outcome.revision = readProjectRevision(url);
    } catch (...) {
        outcome.error = std::current_exception();
    }
    write.finish(std::move(outcome));
}

}  // namespace kelmo
