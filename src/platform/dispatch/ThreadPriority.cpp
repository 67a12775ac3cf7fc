/*
 * Changes the scheduling of single threads through Linux calls, either on the caller or on a
 * short-lived thread made for one body.
 */
#include "platform/dispatch/ThreadPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <thread>

namespace kelmo {

void lowerThreadPriority(int by) {
    if (by <= 0) return;
    const id_t self = id_t(::gettid());
    // A niceness of -1 is a valid result, so only errno tells it from an error.
    errno = 0;
    const int inherited = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(inherited + by, 19));
}

bool enterIdleClass() {
    const sched_param none{};
    return ::sched_setscheduler(0, SCHED_IDLE, &none) == 0;
}

void runLowered(int by, const std::function<void()>& body) {
    std::exception_ptr failure;
    std::thread([&] {
        lowerThreadPriority(by);
        try {
            body();
        } catch (...) {
            // An exception leaving the thread's function would end the program; join() makes the
            // stored one visible here.
            failure = std::current_exception();
        }
    }).join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace kelmo
