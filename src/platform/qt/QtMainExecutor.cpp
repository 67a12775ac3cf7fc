#include "platform/qt/QtMainExecutor.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace kelmo {

QtMainExecutor::QtMainExecutor() : context_(QCoreApplication::instance()) {
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) throw std::runtime_error("no eventfd for the main executor");
    notifier_ = new QSocketNotifier(wake_, QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this] { runPosted(); });
}

QtMainExecutor::~QtMainExecutor() {
    delete notifier_;
    ::close(wake_);
    // The tasks left are destroyed here, on the main thread, after the lock has
    // ordered every poster's work before it.
    std::deque<Task> left;
    std::lock_guard lock(mutex_);
    left.swap(posted_);
}

void QtMainExecutor::wakeLocked() {
    if (woken_) return;
    woken_ = true;
    const std::uint64_t one = 1;
    // Fails only when the counter would overflow, which one pending wake-up cannot reach.
    while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void QtMainExecutor::post(Task task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
    wakeLocked();
}

void QtMainExecutor::runPosted() {
    std::size_t count = 0;
    {
        std::lock_guard lock(mutex_);
        std::uint64_t taken = 0;
        while (::read(wake_, &taken, sizeof taken) < 0 && errno == EINTR) {
        }
        woken_ = false;
        count = posted_.size();
    }
    // Only the tasks waiting now: a poster that keeps posting cannot hold the loop
    // here, and what it posts next is announced by a wake-up of its own.
    for (; count > 0; --count) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return;  // a nested loop ran them
            task = std::move(posted_.front());
            posted_.pop_front();
            // Should this task run a nested loop, the ones behind it run in there.
            if (!posted_.empty()) wakeLocked();
        }
        task();
    }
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
