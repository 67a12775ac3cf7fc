#pragma once
// Where a player's sound is heard: a device stream that pulls 48 kHz stereo float
// samples from an AudioFeed on a thread of its own and tells how far it has played,
// which is what the player's clock follows. The Qt sink lives in platform/qt; the null
// output stands for a machine without a sound device.
#include "platform/media/AudioFeed.h"

#include <memory>
#include <optional>

namespace kelmo {

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Whether there is a device to play on at all (a player without one decodes no sound).
    virtual bool available() const = 0;
    // Starts pulling from `feed` (stopping what played before). False when there is no
    // device or it refused; the caller's clock then runs alone. Must not call back into
    // the caller.
    virtual bool start(std::shared_ptr<AudioFeed> feed) = 0;
    // Stops pulling and lets go of the feed; safe when not started.
    virtual void stop() = 0;
    // 0 (silent) to 1. The stream keeps running at 0, so its position keeps moving.
    virtual void setVolume(double volume) = 0;
    // Seconds of the feed played since start, as of now; none when not started, after
    // stop, or after a device error.
    virtual std::optional<double> playedSeconds() const = 0;
};

// No device: nothing starts and nothing is heard.
class NullAudioOutput final : public AudioOutput {
public:
    bool available() const override { return false; }
    bool start(std::shared_ptr<AudioFeed>) override { return false; }
    void stop() override {}
    void setVolume(double) override {}
    std::optional<double> playedSeconds() const override { return std::nullopt; }
};

}  // namespace kelmo
