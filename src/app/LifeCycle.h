#pragma once
// The application's part in launch and quit: the window is raised ahead of other
// windows once launching is done; quitting stops every file access that was
// started; closing the last window quits.
#include <QObject>

class QWidget;

namespace kelmo {

class Kelmo;

class LifeCycle : public QObject {
    Q_OBJECT

public:
    LifeCycle(Kelmo& kelmo, QObject* parent = nullptr);
    // Launching is done: shows and raises the window.
    void didFinishLaunching(QWidget& window);
    // Brings the window to the front (a second launch asked for it).
    static void raise(QWidget& window);

private:
    Kelmo& kelmo_;
};

}  // namespace kelmo
