/*
 * Sends real signals to a running process and checks what QuitSignals makes of them. The first
 * test raises each of three signals from inside the event loop and expects exit code 0, one
 * aboutToQuit and, once the object is gone, the default disposition. The second forks, because
 * there the process is meant to die by a signal, and the parent reads how the child ended.
 */
#include "platform/qt/QuitSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

namespace kelmo {
namespace {

TEST(QuitSignals, EachEndsTheLoopAsANormalQuitThatRunsTheWillTerminateWork) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        int argc = 0;
        QCoreApplication app(argc, nullptr);
        int received = 0, flushed = 0;
        {
            QuitSignals quit;
            QObject::connect(&quit, &QuitSignals::received, [&](int number) { received = number; });
            QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { ++flushed; });
            // The zero timer fires only once exec() is running, so the signal meets a live loop.
            QTimer::singleShot(0, [signal] { ::kill(::getpid(), signal); });
            QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
            EXPECT_EQ(QCoreApplication::exec(), 0) << strsignal(signal);
        }
        EXPECT_EQ(received, signal);
        EXPECT_EQ(flushed, 1) << strsignal(signal);
        // The handlers are gone with the object: the earlier disposition is back.
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << strsignal(signal);
    }
}

TEST(QuitSignals, ASecondSignalWhileTheQuitRunsEndsTheProcessAtOnce) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int argc = 0;
        QCoreApplication app(argc, nullptr);
        QuitSignals quit;
        // The will-terminate work hangs (a volume that no longer answers): the second
        // signal must still end the process.
        QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
            ::kill(::getpid(), SIGTERM);
            ::pause();
        });
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGINT); });
        QCoreApplication::exec();
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The child's first signal is SIGINT and its second SIGTERM, so this number shows that the
    // second one ended it.
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace kelmo
