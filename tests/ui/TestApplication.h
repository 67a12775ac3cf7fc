#pragma once
// The one Qt application of a view test program, made on first use and never
// destroyed: Qt keeps objects for the whole run (the input devices that simulated
// clicks and keys use) whose teardown at exit would otherwise follow the
// application's.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kelmo::test {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "kelmo-view-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Runs `act` on the modal window once it is up (as the user would act on it), from
// the event loop the modal window runs.
inline void whenShown(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            poll->stop();
            poll->deleteLater();
            act(modal);
        }
    });
    poll->start();
}

}  // namespace kelmo::test
