#include "platform/qt/QtMainExecutor.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace kelmo {

QtMainExecutor::QtMainExecutor() : context_(QCoreApplication::instance()) {}

void QtMainExecutor::post(Task task) {
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

Timer QtMainExecutor::postAfter(Clock::Duration delay, Task task) {
    Timer timer(std::make_shared<std::atomic<bool>>(false));
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, Clock::Duration::zero()));
    // A Qt timer must start on the thread that owns its context.
    post([context = context_, ms, timer, task = std::move(task)]() mutable {
        QTimer::singleShot(ms, Qt::PreciseTimer, context, [timer, task = std::move(task)] {
            if (!timer.isCancelled()) task();
        });
    });
    return timer;
}

bool QtMainExecutor::isMainThread() const { return QThread::currentThread() == context_->thread(); }

}  // namespace kelmo
