#include "platform/dispatch/ThreadPool.h"

#include "platform/dispatch/ThreadPriority.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

namespace kelmo {

namespace {
thread_local const ThreadPool* currentPool = nullptr;
thread_local bool urgentThread = false;
thread_local bool idleClassThread = false;
}  // namespace

ThreadPool::UrgentScope::UrgentScope(bool urgent) : previous_(urgentThread) { urgentThread = urgent; }
ThreadPool::UrgentScope::~UrgentScope() { urgentThread = previous_; }
bool ThreadPool::isUrgentThread() { return urgentThread; }

ThreadPool::ThreadPool(unsigned threads, int niceness, bool idleClass) : niceness_(niceness), idleClass_(idleClass) {
    threads = std::max(1u, threads);
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

ThreadPool& ThreadPool::background() {
    static ThreadPool pool(shared().size(), kBackgroundNiceness);
    return pool;
}

ThreadPool& ThreadPool::spare() {
    static ThreadPool pool(shared().size(), kBackgroundNiceness, true);
    return pool;
}

bool ThreadPool::onIdleClassThread() { return idleClassThread; }

bool ThreadPool::isWorkerThread() const { return currentPool == this; }

void ThreadPool::submit(std::function<void()> task, bool urgent) {
    {
        std::lock_guard lock(mutex_);
        if (urgent) queue_.push_front(std::move(task));
        else queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::work() {
    currentPool = this;
    // Relative to the niceness inherited from the thread that made the pool.
    lowerThreadPriority(niceness_);
    if (idleClass_) idleClassThread = enterIdleClass();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing left to run
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

void ThreadPool::parallelFor(std::size_t count, const std::function<void(std::size_t)>& body) {
    if (count == 0) return;
    if (count == 1) {
        body(0);
        return;
    }
    // Shared between the caller and the helpers: items are claimed from `next`; the
    // caller waits only for items that were claimed, so helpers that start late find
    // nothing left and return at once.
    struct State {
        std::atomic<std::size_t> next{0};
        std::size_t count;
        const std::function<void(std::size_t)>* body;
        std::mutex mutex;
        std::condition_variable finished;
        std::size_t done = 0;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    state->count = count;
    state->body = &body;

    auto drain = [](State& s) {
        std::size_t ran = 0;
        std::exception_ptr error;
        for (;;) {
            std::size_t i = s.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= s.count) break;
            try {
                (*s.body)(i);
            } catch (...) {
                if (!error) error = std::current_exception();
            }
            ++ran;
            // A thread in the idle class pauses after each item: its processor goes
            // idle for a moment, and only then does the kernel move a thread that waits
            // on a busy processor onto it (it never takes one from a processor that runs
            // an idle-class thread). An encoder beside it then waits far less.
            if (idleClassThread) std::this_thread::sleep_for(std::chrono::microseconds(1));
        }
        if (ran == 0) return;
        std::lock_guard lock(s.mutex);
        if (error && !s.error) s.error = error;
        s.done += ran;
        if (s.done == s.count) s.finished.notify_all();
    };

    std::size_t helpers = std::min<std::size_t>(count - 1, size());
    const bool urgent = urgentThread;
    for (std::size_t h = 0; h < helpers; ++h)
        submit(
            [state, drain, urgent] {
                UrgentScope scope(urgent);
                drain(*state);
            },
            urgent);
    drain(*state);

    std::unique_lock lock(state->mutex);
    state->finished.wait(lock, [&] { return state->done == state->count; });
    if (state->error) std::rethrow_exception(state->error);
}

}  // namespace kelmo
