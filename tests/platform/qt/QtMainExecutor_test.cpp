#include "platform/qt/QtMainExecutor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

namespace kelmo {
namespace {

TEST(QtMainExecutor, DeliversPostsFromOtherThreadsAndTimersOnTheMainThread) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QtMainExecutor main;
    std::atomic<bool> postedOnMain{false}, timerOnMain{false}, cancelledRan{false};

    std::thread other([&] {
        EXPECT_FALSE(main.isMainThread());
        main.post([&] { postedOnMain = main.isMainThread(); });
        main.postAfter(seconds(0.02), [&] {
            timerOnMain = main.isMainThread();
            QCoreApplication::quit();
        });
        main.postAfter(seconds(0.01), [&] { cancelledRan = true; }).cancel();
    });
    other.join();
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(postedOnMain);
    EXPECT_TRUE(timerOnMain);
    EXPECT_FALSE(cancelledRan);
}

}  // namespace
}  // namespace kelmo
