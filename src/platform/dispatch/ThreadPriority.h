#pragma once
// Lowering a thread's scheduling priority (its niceness; Linux keeps one per thread,
// and a thread starts with its creator's). Lowering needs no privilege; raising it
// again would, so nothing here raises it.
#include <functional>

namespace kelmo {

// Lowers the calling thread's priority by `by` steps of niceness below what it has,
// capped at the lowest the system allows. Nothing for `by` at or below 0.
void lowerThreadPriority(int by);

// Runs `body` on a thread of its own whose priority is `by` below the caller's and
// waits for it; the threads `body` starts (a decoder's, say) keep that priority for
// their whole life. Rethrows what `body` throws.
void runLowered(int by, const std::function<void()>& body);

// Puts the calling thread in the idle scheduling class (SCHED_IDLE): it then runs only
// where no ordinary thread wants the processor, and any thread that wakes takes the
// processor from it at once. There is no way back without privilege, so only threads
// made for such work enter it. False when the system refuses.
bool enterIdleClass();

}  // namespace kelmo
