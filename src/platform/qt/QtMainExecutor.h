#pragma once
// The main executor of the running application: tasks are delivered by the Qt event
// loop of the main thread.
//
// No task, and nothing else a poster made, travels through Qt's own cross-thread event
// queue: the tasks wait in a queue of ours under its own lock, and a poster on another
// thread only writes to an eventfd that the main thread's loop watches. Every task is
// therefore ordered after whatever its poster did by that lock (which the race checker
// sees too, unlike the locks and reference counts inside Qt), and it is run and
// destroyed on the main thread, never by the thread that posted it.
#include <QObject>

#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/dispatch/Executor.h"

class QSocketNotifier;

namespace kelmo {

class QtMainExecutor final : public MainExecutor {
public:
    // Must be created on the thread that runs the Qt event loop, after the application object.
    QtMainExecutor();
    // On the main thread; tasks not run by then are dropped. No thread may post any more.
    ~QtMainExecutor() override;
    QtMainExecutor(const QtMainExecutor&) = delete;
    QtMainExecutor& operator=(const QtMainExecutor&) = delete;

    void post(Task task) override;
    Timer postAfter(Clock::Duration delay, Task task) override;
    bool isMainThread() const override;
    Clock& clock() override { return Clock::system(); }

private:
    // On the main thread, when the eventfd is readable: runs, in the order posted, as
    // many tasks as were waiting. A task that runs a nested loop (a modal dialog) lets
    // the ones after it run inside that loop, still in order; tasks posted meanwhile
    // wake the loop again.
    void runPosted();
    // Makes sure a wake-up is pending; mutex_ is held.
    void wakeLocked();

    QObject* context_;
    int wake_ = -1;  // the eventfd
    QSocketNotifier* notifier_ = nullptr;
    std::mutex mutex_;
    std::deque<Task> posted_;  // under mutex_
    bool woken_ = false;       // under mutex_: the eventfd holds a wake-up not yet taken
};

}  // namespace kelmo
