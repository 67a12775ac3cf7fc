#pragma once
// For tests of a render that must stop when its owner goes: a picture whose drawing
// can be held. While held, every run of a row the render asks for waits until the
// picture is let go; the picture remembers which rows were drawn, so a test can tell
// a render that stopped early from one that drew everything.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/pixel/Image.h"

namespace kelmo::test {

class HeldPicture {
public:
    // A `width` × `height` picture of flat mid grey, drawn a run at a time.
    HeldPicture(int width, int height) : state_(std::make_shared<State>(height)) {
        image_ = pixel::Image::fromRows(width, height, std::nullopt,
                                        [state = state_](int, int y, int n, float* r, float* g, float* b) {
                                            state->wait();
                                            for (int i = 0; i < n; ++i) r[i] = g[i] = b[i] = 0.5f;
                                            state->drawn[std::size_t(y)].store(true);
                                        });
    }

    const pixel::Image& image() const { return image_; }
    int height() const { return int(state_->drawn.size()); }

    // From now on runs wait; release lets them all go (and keeps letting them go).
    void hold() {
        std::lock_guard lock(state_->mutex);
        state_->held = true;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->held = false;
        }
        state_->changed.notify_all();
    }
    // True once a run waits on the hold (false after `timeout`).
    bool waitUntilHeld(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, timeout, [&] { return state_->waiting > 0; });
    }
    // Forgets which rows were drawn, for a render after others.
    void forgetDrawn() {
        for (auto& row : state_->drawn) row.store(false);
    }
    // Rows of which some run was drawn (since the last forgetDrawn).
    int rowsDrawn() const {
        int rows = 0;
        for (const auto& row : state_->drawn) rows += row.load() ? 1 : 0;
        return rows;
    }

private:
    struct State {
        explicit State(int height) : drawn(std::size_t(height)) {}
        void wait() {
            std::unique_lock lock(mutex);
            if (!held) return;
            ++waiting;
            changed.notify_all();
            changed.wait(lock, [&] { return !held; });
            --waiting;
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        int waiting = 0;
        std::vector<std::atomic<bool>> drawn;
    };
    std::shared_ptr<State> state_;
    pixel::Image image_;
};

}  // namespace kelmo::test
