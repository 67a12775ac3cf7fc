/*
 * Wires the application's quit path and puts a window in front; the quit handler looks up its
 * callback only when the signal fires, so one assigned after construction still runs.
 */
#include "app/LifeCycle.h"

#include <QApplication>
#include <QWidget>

#include "app/Kelmo.h"

namespace kelmo {

LifeCycle::LifeCycle(Kelmo& kelmo, QObject* parent) : QObject(parent), kelmo_(kelmo) {
    QApplication::setQuitOnLastWindowClosed(true);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (const auto& stop = kelmo_.actions().stopAllFileAccess) stop();
    });
}

void LifeCycle::didFinishLaunching(QWidget& window) { raise(window); }

void LifeCycle::raise(QWidget& window) {
    // show() alone leaves a minimized window minimized, so it is restored first.
    if (window.isMinimized()) window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace kelmo
