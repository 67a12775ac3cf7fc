#include "platform/qt/QtMainExecutor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kelmo {
namespace {

struct App {
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    App() { QTimer::singleShot(10'000, &app, [] { QCoreApplication::exit(1); }); }
};

// Records, when destroyed, whether that happened on the main thread.
struct Witness {
    QtMainExecutor* main;
    std::shared_ptr<std::atomic<int>> offMain;
    ~Witness() {
        if (main && !main->isMainThread()) ++*offMain;
    }
    Witness(QtMainExecutor* m, std::shared_ptr<std::atomic<int>> o) : main(m), offMain(std::move(o)) {}
    Witness(Witness&& other) noexcept : main(std::exchange(other.main, nullptr)), offMain(std::move(other.offMain)) {}
    Witness(const Witness&) = delete;
};

TEST(QtMainExecutor, DeliversPostsFromOtherThreadsAndTimersOnTheMainThread) {
    App app;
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
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(postedOnMain);
    EXPECT_TRUE(timerOnMain);
    EXPECT_FALSE(cancelledRan);
}

// Many posters at once: each one's tasks run in its order, every task runs once, and
// each is destroyed on the main thread, whichever thread made it; what a poster
// wrote before posting is there for the task (plain data, no atomics).
TEST(QtMainExecutor, RunsEveryPosterInItsOrderAndDestroysEachTaskOnTheMainThread) {
    App app;
    QtMainExecutor main;
    constexpr int kThreads = 6, kEach = 400;
    std::vector<std::vector<int>> seen(kThreads);
    auto offMain = std::make_shared<std::atomic<int>>(0);
    int ran = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto payload = std::make_shared<std::vector<int>>(3, i);  // written here, read on the main thread
                main.post([&, t, payload, witness = std::make_shared<Witness>(&main, offMain)] {
                    seen[t].push_back((*payload)[2]);
                    if (++ran == kThreads * kEach) QCoreApplication::quit();
                });
            }
        });
    }
    EXPECT_EQ(QCoreApplication::exec(), 0);
    for (auto& poster : posters) poster.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);
    }
    EXPECT_EQ(*offMain, 0);
}

// A task that runs a nested loop (a modal dialog does) lets the tasks queued behind it
// run inside that loop, in their order, and then those posted while it runs.
TEST(QtMainExecutor, ATaskThatRunsANestedLoopLetsTheTasksBehindItRunInOrder) {
    App app;
    QtMainExecutor main;
    std::vector<std::string> order;
    std::thread later;
    QEventLoop* dialog = nullptr;
    main.post([&] {
        order.push_back("dialog opens");
        QEventLoop loop;
        dialog = &loop;
        loop.exec();
        order.push_back("dialog closes");
        QCoreApplication::quit();
    });
    main.post([&] { order.push_back("queued behind 1"); });
    main.post([&] {
        order.push_back("queued behind 2");
        later = std::thread([&] {
            main.post([&] {
                order.push_back("posted during");
                dialog->quit();
            });
        });
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    later.join();
    EXPECT_EQ(order, (std::vector<std::string>{"dialog opens", "queued behind 1", "queued behind 2", "posted during",
                                               "dialog closes"}));
}

// The executor goes before the loop has run what was posted: those tasks never run,
// and are destroyed with it, on the main thread.
TEST(QtMainExecutor, TasksLeftAtTheEndAreDroppedOnTheMainThread) {
    App app;
    auto offMain = std::make_shared<std::atomic<int>>(0);
    bool ran = false;
    {
        QtMainExecutor main;
        std::thread other([&] { main.post([&ran, witness = std::make_shared<Witness>(&main, offMain)] { ran = true; }); });
        other.join();
    }
    QTimer::singleShot(20, [] { QCoreApplication::quit(); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(ran);
    EXPECT_EQ(*offMain, 0);
}

}  // namespace
}  // namespace kelmo
