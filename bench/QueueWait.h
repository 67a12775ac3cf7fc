#pragma once
// How long this process's threads of one niceness waited in run queues (runnable but
// not running) while a QueueWait lived: libx265's pool workers lower themselves by 10,
// so their wait says how much an export's own work held the encoder back. Far steadier
// than wall time on a shared machine. Threads come and go (an encoder's die with it),
// so /proc/self/task is sampled every 50 ms and each thread's last figures are kept.
#include <atomic>
#include <map>
#include <thread>

namespace kelmo::bench {

class QueueWait {
public:
    explicit QueueWait(int nicenessBelowCaller);
    ~QueueWait();
    QueueWait(const QueueWait&) = delete;
    QueueWait& operator=(const QueueWait&) = delete;

    // Stops sampling and gives the seconds the threads at that niceness waited since
    // the start.
    double seconds();

private:
    struct Figures {
        double waited = 0;
        int niceness = 0;
    };
    void sample();

    int niceness_;
    std::map<int, Figures> first_, last_;  // by thread id
    std::atomic<bool> stop_{false};
    std::thread sampler_;
};

}  // namespace kelmo::bench
