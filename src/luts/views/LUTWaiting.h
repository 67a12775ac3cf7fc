#pragma once
// The waiting indicator over a preview: shown only once a wait has lasted 0.13 s on the
// main executor's clock, so short waits show no spinner.
#include <QObject>

#include "platform/dispatch/KeyedTask.h"

namespace kelmo {

class LUTWaiting : public QObject {
    Q_OBJECT

public:
    static constexpr double kDelaySeconds = 0.13;

    explicit LUTWaiting(MainExecutor& main, QObject* parent = nullptr) : QObject(parent), wait_(main) {}

    // The wait began: the spinner appears 0.13 s from now unless the wait ends first.
    void begin() {
        wait_.update(true, [this](const CancellationToken& token) {
            wait_.sleep(seconds(kDelaySeconds), token, [this] { setVisible(true); });
        });
    }
    // The wait ended: no spinner.
    void end() {
        wait_.cancel();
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

    KeyedTask<bool> wait_;  // cancelled when the indicator goes away
    bool visible_ = false;
};

}  // namespace kelmo
