#pragma once
// The Denoise sheet's detail task: every new patch (position, size or amounts) cancels
// the render under way and, after 32 ms on the main clock, renders the new one on the
// reader's serial queue. A pair comes back to the main thread only while its patch is
// still the current one; a failure becomes the message and keeps the last pair. The
// reader and its decoded source live as long as the task; going, the task waits for a
// render under way to stop (at its next check), so none reports to a main executor
// that is gone. Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "inspector/NoiseReader.h"
#include "platform/dispatch/KeyedTask.h"
#include "platform/dispatch/TaskScope.h"

namespace kelmo {

inline constexpr Clock::Duration kNoiseDetailDelay = seconds(0.032);

class NoiseDetailTask {
public:
    NoiseDetailTask(MainExecutor& main, std::shared_ptr<const GradeSnapshot> snapshot,
                    std::shared_ptr<NoiseReader> reader = nullptr, std::shared_ptr<Executor> queue = nullptr);
    ~NoiseDetailTask();
    NoiseDetailTask(const NoiseDetailTask&) = delete;
    NoiseDetailTask& operator=(const NoiseDetailTask&) = delete;

    // Renders the patch unless it is the one already asked for.
    void update(const DetailPatch& patch);

    const std::optional<DetailPair>& pair() const { return state_->pair; }
    const std::optional<std::string>& message() const { return state_->message; }
    // An apply failure shown in the same place until the next pair arrives.
    void setMessage(std::optional<std::string> text);
    // Called after the pair or the message changed.
    void setChanged(std::function<void()> changed) { state_->changed = std::move(changed); }

    const std::shared_ptr<NoiseReader>& reader() const { return reader_; }

private:
    struct State {
        std::optional<DetailPair> pair;
        std::optional<std::string> message;
        std::optional<DetailPatch> current;
        std::function<void()> changed;
        void announce() const {
            if (changed) changed();
        }
    };

    std::shared_ptr<const GradeSnapshot> snapshot_;
    std::shared_ptr<NoiseReader> reader_;
    std::shared_ptr<Executor> queue_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    TaskScope renders_;  // closed by the destructor
    KeyedTask<DetailPatch> task_;
};

}  // namespace kelmo
