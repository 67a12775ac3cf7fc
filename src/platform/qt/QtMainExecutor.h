#pragma once
// The main executor of the running application: tasks are delivered by the Qt event
// loop of the main thread.
#include <QObject>

#include "platform/dispatch/Executor.h"

namespace kelmo {

class QtMainExecutor final : public MainExecutor {
public:
    // Must be created on the thread that runs the Qt event loop, after the application object.
    QtMainExecutor();

    void post(Task task) override;
    Timer postAfter(Clock::Duration delay, Task task) override;
    bool isMainThread() const override;
    Clock& clock() override { return Clock::system(); }

private:
    QObject* context_;
};

}  // namespace kelmo
