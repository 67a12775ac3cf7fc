#pragma once
// The work an object hands to other threads, bounded by the object's life. Background
// tasks report to the main executor and use what their owner set up (its queues, the
// program's shared state); when the owner goes, none of them may still be running, or
// their report lands in an executor that is gone (at the latest when the program ends
// and its statics are torn down under a worker still rendering).
//
// A task posted through the scope runs only while the scope is open; closing it (its
// owner's destructor) keeps the waiting ones from ever starting and returns once the
// running ones have returned. A kept task is one that must finish (a write): closing
// waits for it whether it has started or not, and what it posts through `keep` in
// turn. A bound callback (a reply a library makes on a thread of its own) counts as
// a task of the scope while it runs, and does nothing once the scope is closed.
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/dispatch/Executor.h"

namespace kelmo {

class TaskScope {
public:
    TaskScope();
    ~TaskScope() { close(); }
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;

    // Posts `task` to `executor`; it runs if the scope is still open when it starts.
    void post(Executor& executor, Task task) const;
    // Posts `task` to `executor`; the scope waits for it when closing. Allowed while
    // closing, from a task of the scope's own (the next step of a write).
    void keep(Executor& executor, Task task) const;

    // `f` bound to the scope: calling the result calls `f` if the scope is still open,
    // and closing waits for a call under way. It may be called more than once, on any
    // thread; what it holds goes when its last copy goes.
    template <class F>
    auto bound(F f) const {
        return [state = state_, f = std::move(f)](auto&&... args) mutable {
            Entry entry(*state);
            if (entry.entered) f(std::forward<decltype(args)>(args)...);
        };
    }

    // An executor that posts through the scope (see post) onto `target`, for helpers
    // that take an executor; valid while the scope and `target` live.
    class Posting final : public Executor {
    public:
        Posting(const TaskScope& scope, Executor& target) : scope_(scope), target_(target) {}
        void post(Task task) override { scope_.post(target_, std::move(task)); }

    private:
        const TaskScope& scope_;
        Executor& target_;
    };
    Posting on(Executor& target) const { return Posting(*this, target); }

    // Tasks that have not started never will; returns once no task of the scope runs
    // and no kept one is left. Must not be called from a task of the scope. Idempotent.
    void close();
    bool isOpen() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable idle;
        bool open = true;
        std::size_t busy = 0;  // running tasks, and kept tasks not yet ended
    };
    static void countOut(State& state);
    // A task of the scope while it lives, when the scope was open as it began.
    struct Entry {
        explicit Entry(State& state);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        State& state;
        bool entered = false;
    };

    std::shared_ptr<State> state_;
};

}  // namespace kelmo
