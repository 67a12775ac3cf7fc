#include "platform/qt/QtMainExecutor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <chrono>

namespace kelmo {

namespace {
const QEvent::Type kRunPosted = QEvent::Type(QEvent::registerEventType());
}  // namespace

// Lives on the main thread and runs a posted task for each event it receives.
class QtMainExecutor::Receiver final : public QObject {
public:
    explicit Receiver(QtMainExecutor& owner) : owner_(owner) {}

    bool event(QEvent* event) override {
        if (event->type() != kRunPosted) return QObject::event(event);
        owner_.runNext();
        return true;
    }

private:
    QtMainExecutor& owner_;
};

QtMainExecutor::QtMainExecutor()
    : context_(QCoreApplication::instance()), receiver_(std::make_unique<Receiver>(*this)) {}

QtMainExecutor::~QtMainExecutor() = default;

void QtMainExecutor::post(Task task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
    // Posted with the lock held: the event, too, is made before the main thread can
    // take the lock to run the task.
    QCoreApplication::postEvent(receiver_.get(), new QEvent(kRunPosted));
}

void QtMainExecutor::runNext() {
    Task task;
    {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return;
        task = std::move(posted_.front());
        posted_.pop_front();
    }
    task();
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
