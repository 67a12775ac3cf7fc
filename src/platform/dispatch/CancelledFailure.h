#pragma once
// Whether a caught failure is a cancellation (Cancelled), which callers report as
// nothing at all.
#include <exception>

#include "platform/dispatch/Cancellation.h"

namespace kelmo {

inline bool isCancellation(const std::exception_ptr& failure) {
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace kelmo
