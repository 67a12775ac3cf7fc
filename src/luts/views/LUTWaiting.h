#pragma once
// The waiting indicator over a preview: shown only once a wait has lasted 0.13 s on the
// main executor's clock, so short waits show no spinner.
#include <QObject>

#include "platform/dispatch/Executor.h"

namespace kelmo {

class LUTWaiting : public QObject {
    Q_OBJECT

public:
    static constexpr double kDelaySeconds = 0.13;

    explicit LUTWaiting(MainExecutor& main, QObject* parent = nullptr) : QObject(parent), main_(main) {}
    ~LUTWaiting() override { timer_.cancel(); }

    // The wait began: the spinner appears 0.13 s from now unless the wait ends first.
    void begin() {
        if (timer_.isValid() && !timer_.isCancelled()) return;
        timer_ = main_.postAfter(seconds(kDelaySeconds), [this] {
            timer_ = Timer();
            setVisible(true);
        });
    }
    // The wait ended: no spinner.
    void end() {
        timer_.cancel();
        timer_ = Timer();
        setVisible(false);
    }
    bool visible() const { return visible_; }

signals:
    void visibleChanged(bool visible);

private:
    void setVisible(bool on) {
        if (visible_ == on) return;
        visible_ = on;
        emit visibleChanged(on);
    }

    MainExecutor& main_;
    Timer timer_;
    bool visible_ = false;
};

}  // namespace kelmo
