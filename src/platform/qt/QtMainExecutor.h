#pragma once
// The main executor of the running application: tasks are delivered by the Qt event
// loop of the main thread.
#include <QObject>

#include <deque>
#include <memory>
#include <mutex>

#include "platform/dispatch/Executor.h"

namespace kelmo {

class QtMainExecutor final : public MainExecutor {
public:
    // Must be created on the thread that runs the Qt event loop, after the application object.
    QtMainExecutor();
    ~QtMainExecutor() override;

    void post(Task task) override;
    Timer postAfter(Clock::Duration delay, Task task) override;
    bool isMainThread() const override;
    Clock& clock() override { return Clock::system(); }

private:
    class Receiver;
    // Runs the oldest posted task; one per event the loop delivers.
    void runNext();

    QObject* context_;
    std::unique_ptr<Receiver> receiver_;
    // The tasks travel through this queue, under its lock, and only a bare event
    // through Qt's: whatever a poster did before posting is ordered before the task
    // by the lock alone.
    std::mutex mutex_;
    std::deque<Task> posted_;
};

}  // namespace kelmo
