/*
 * Blocks a dropped task until its pool job has left.
 */
#include "studio/LongTask.h"

namespace kelmo {

LongTask::~LongTask() {
    if (!workEnded()) token_.cancel();
    // Needed even after workEnded(): the outcome is posted after that flag rises.
    running_.wait();
}

}  // namespace kelmo
