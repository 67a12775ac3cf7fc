#include "platform/qt/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace kelmo {

namespace {

// The pipe's ends; the handler may touch nothing but these.
int pipeEnds[2] = {-1, -1};
struct sigaction earlier[std::size(QuitSignals::kSignals)];

void onSignal(int signal) {
    // Only async-signal-safe calls: the next such signal gets the system's default
    // action, and the number goes to the loop.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (int each : QuitSignals::kSignals) ::sigaction(each, &fallback, nullptr);
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    if (pipeEnds[0] >= 0) throw std::logic_error("QuitSignals is installed already");
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe for the quit signals");
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &action, &earlier[i]);
}

QuitSignals::~QuitSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &earlier[i], nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void QuitSignals::drain() {
    unsigned char number = 0;
    bool any = false;
    int last = 0;
    while (::read(pipeEnds[0], &number, 1) == 1) {
        any = true;
        last = number;
    }
    if (!any) return;
    emit received(last);
    // exit, not quit: a widget application's quit first asks every window to close and
    // gives up if one refuses (a sheet during an export, or with edits to lose), which
    // would leave the program running until the system's second signal killed it
    // without writing the document. exit ends the loops at once; the will-terminate
    // work still runs as the main loop returns.
    QCoreApplication::exit(0);
}

}  // namespace kelmo
