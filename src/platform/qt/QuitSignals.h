#pragma once
// The system's requests to end the program (SIGTERM at logout or from `kill`, SIGINT
// from a terminal, SIGHUP when the terminal goes) made into a normal quit: the
// handler only writes the signal's number to a pipe, and the Qt event loop reads it
// and ends the main loop, even while a window would refuse to close, so the
// application's will-terminate work (writing the project and the working set) runs
// as it does for Quit. A second such signal, while that work runs, ends the program
// at once as the system would have.
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace kelmo {

class QuitSignals final : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; the application object must exist. At most one at a time.
    explicit QuitSignals(QObject* parent = nullptr);
    // Puts the earlier handlers back.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The signals handled, in the order installed.
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

signals:
    // Emitted on the main thread before the application is asked to quit.
    void received(int signal);

private:
    void drain();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kelmo
