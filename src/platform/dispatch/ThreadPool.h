#pragma once
// One pool of worker threads for the whole program. Pixel work, decoding and
// background jobs all run here, so the cores are never oversubscribed.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelmo {

class ThreadPool {
public:
    // `niceness` above 0 lowers every worker's priority by that much below the thread
    // that makes the pool (Linux keeps a niceness per thread).
    // With `idleClass`, the workers also enter the idle scheduling class.
    explicit ThreadPool(unsigned threads, int niceness = 0, bool idleClass = false);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The program-wide pool, sized to the machine's cores, created on first use.
    static ThreadPool& shared();
    // The program-wide pool for long work beside an encoder: as many workers as the
    // shared pool, at a niceness of kBackgroundNiceness, below the encoders' own
    // workers (libx265 lowers its workers by 10). The work then takes the processors
    // the encoder leaves idle instead of holding the encoder back, which at niceness
    // 10 has a tenth of an ordinary thread's weight.
    static ThreadPool& background();
    static constexpr int kBackgroundNiceness = 15;
    // The background pool's twin in the idle scheduling class, for long work that can
    // fall back to the background pool when it gets no processor: its workers run only
    // where nothing else wants to (an encoder's thread that wakes takes the processor
    // at once), which niceness alone does not give.
    static ThreadPool& spare();
    // True on a worker of a pool in the idle class. Such a thread pauses for a moment
    // after each item of a parallel loop, so waiting threads elsewhere get its processor.
    static bool onIdleClassThread();

    unsigned size() const { return static_cast<unsigned>(workers_.size()); }

    // Urgent tasks go ahead of everything waiting: the work of the picture the user is
    // looking at must not queue behind background thumbnails.
    void submit(std::function<void()> task, bool urgent = false);

    // Runs body(i) for every i in [0, count) and returns when all are done. The caller
    // takes part, so this is safe to call from inside a pool task even when every
    // worker is busy: items nobody else has picked up are run by the caller.
    void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

    // True on one of this pool's worker threads.
    bool isWorkerThread() const;

    // Marks the work running on this thread (and the parallel loops it starts) urgent
    // while the guard lives.
    class UrgentScope {
    public:
        explicit UrgentScope(bool urgent = true);
        ~UrgentScope();
        UrgentScope(const UrgentScope&) = delete;
        UrgentScope& operator=(const UrgentScope&) = delete;

    private:
        bool previous_;
    };
    static bool isUrgentThread();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    int niceness_ = 0;
    bool idleClass_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace kelmo
