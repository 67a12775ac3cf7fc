/*
 * Delays, runs and delivers detail renders for a changing patch. Callers pass patches to update,
 * which hands the render to a keyed task on the queue; its result or error lands in a shared state
 * that then announces the change. The callbacks hold that state weakly, so a late one finds
 * nothing once the task is gone.
 */
#include "inspector/NoiseDetailTask.h"

#include "platform/dispatch/QueueExecutor.h"

namespace kelmo {

NoiseDetailTask::NoiseDetailTask(MainExecutor& main, std::shared_ptr<const GradeSnapshot> snapshot,
                                 std::shared_ptr<NoiseReader> reader, std::shared_ptr<Executor> queue)
    : snapshot_(std::move(snapshot)),
      reader_(reader ? std::move(reader) : std::make_shared<NoiseReader>()),
      queue_(queue ? std::move(queue) : QueueExecutor::serial("Kelmo.noise.detail")),
      task_(main, renders_) {}

NoiseDetailTask::~NoiseDetailTask() {
    // Cancelling comes first, so a running render can stop early instead of being waited for in
    // full by the close.
    task_.cancel();
    renders_.close();
}

void NoiseDetailTask::setMessage(std::optional<std::string> text) {
    // An unchanged text returns early, so listeners are not called for nothing.
    if (state_->message == text) return;
    state_->message = std::move(text);
    state_->announce();
}

void NoiseDetailTask::update(const DetailPatch& patch) {
    state_->current = patch;
    if (task_.key() && *task_.key() == patch) return;
    std::weak_ptr<State> weak = state_;
    // The work captures its own shared reader and snapshot and a copy of the patch, so it never
    // reads this object from the queue.
    task_.startAfter<DetailPair>(
        patch, kNoiseDetailDelay, *queue_,
        [reader = reader_, snapshot = snapshot_, patch](const CancellationToken& token) {
            // Cancellation may come while the work is still queued; checking here avoids starting
            // a load.
            throwIfCancelled(token);
            return reader->render(*snapshot, patch, token);
        },
        [weak](DetailPair pair) {
            auto state = weak.lock();
            if (!state || !(state->current == pair.patch)) return;  // a stale pair is dropped
            state->pair = std::move(pair);
            state->message.reset();
            state->announce();
        },
        [weak](std::exception_ptr error) {
            auto state = weak.lock();
            if (!state) return;
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                state->message = e.what();
            } catch (...) {
                state->message = kDetailRenderFailed;
            }
            state->announce();
        });
}

}  // namespace kelmo
