#pragma once
// One background write of the open project: the copy of the document being
// written, the group the write leaves when it has ended, and its outcome. The
// autosave makes one per write and keeps at most one in flight.
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/Date.h"
#include "platform/core/Url.h"
#include "platform/dispatch/Executor.h"
#include "platform/dispatch/Group.h"
#include "projects/ProjectRevision.h"
#include "projects/Session.h"

namespace kelmo {

class ProjectWrite {
public:
    // The identity of the file as written, or what stopped the write.
    struct Outcome {
        std::optional<ProjectRevision> revision;
        std::exception_ptr error;

        bool succeeded() const { return revision.has_value(); }
        // The sentence of the error (empty for a success).
        std::string description() const;
    };

    ProjectWrite(Url url, Session snapshot) : url(std::move(url)), snapshot(std::move(snapshot)) {}

    const Url url;
    const Session snapshot;  // what is written; on success the last saved state
    // Entered once by whoever starts the write, left once when the outcome is stored.
    const Group finished;

    // Stores the outcome and leaves `finished`; called once, by the write.
    void finish(Outcome outcome);
    // The outcome; none until the write has ended.
    std::optional<Outcome> result() const;

    // Runs `completion` on the main thread once `finished` has been left.
    static void notifyCompletion(const std::shared_ptr<ProjectWrite>& write, MainExecutor& main, Task completion);

private:
    mutable std::mutex lock_;
    std::optional<Outcome> result_;
};

// The body of one background write: the file must still carry `modified` and, when
// given, the `expected` identity; then the document is written over it in one step
// and its new identity read. Never throws: the outcome goes to `write`, whose group
// is left exactly once.
void performProjectWrite(ProjectWrite& write, const Url& url, const Date& modified,
                         const std::optional<ProjectRevision>& expected, const Session& document);

}  // namespace kelmo
