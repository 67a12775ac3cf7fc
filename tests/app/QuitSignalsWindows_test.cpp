#include "platform/qt/QuitSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QTimer>
#include <QWidget>

#include "ui/TestApplication.h"

namespace kelmo {
namespace {

// A window that refuses its close, as a sheet does during an export or with edits to
// lose: the system's quit must still end the program and run the will-terminate work.
class RefusingWindow final : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override {
        ++refused;
        event->ignore();
    }

public:
    int refused = 0;
};

TEST(QuitSignals, EndTheProgramEvenWhileAWindowRefusesToClose) {
    QApplication& app = test::application();
    RefusingWindow window;
    window.show();
    int flushed = 0;
    const auto flush = QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] { ++flushed; });
    int code = -1;
    {
        QuitSignals quit;
        QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
        QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
        code = QApplication::exec();
    }
    QObject::disconnect(flush);
    EXPECT_EQ(code, 0) << "the quit waited on the refusing window";
    EXPECT_EQ(flushed, 1);
    EXPECT_TRUE(window.isVisible()) << "nothing is asked of the windows";
    EXPECT_EQ(window.refused, 0);
}

}  // namespace
}  // namespace kelmo
