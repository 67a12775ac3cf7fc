#pragma once
// The playing timeline's sound: the program's audio composition read through the one
// mix renderer from the playhead on, in 48 kHz stereo float blocks, and made safe for
// the device on the way to it (non-finite samples become silence, samples are limited
// to ±1). The renderer itself stays unclamped for the peak check and the export. A new
// mix reaches the renderer before its next block and moves each lane's gain over a
// few milliseconds, so a level change or a solo never clicks.
#include "platform/dispatch/Cancellation.h"
#include "platform/media/AudioComposition.h"
#include "platform/media/AudioFeed.h"
#include "platform/media/MediaAsset.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kelmo {

// The mix of a playback, handed from the main thread to its sound thread.
class MixSwitch {
public:
    // A change moves the gains over this many sample frames (5 ms).
    static constexpr std::int64_t kTransitionFrames = 240;

    explicit MixSwitch(AudioMixRamps ramps) : current_(std::move(ramps)) {}
    // New ramps, taken by the sound thread before its next block.
    void set(AudioMixRamps ramps);
    // The ramps now in force.
    AudioMixRamps current() const;
    // The ramps set since the last take, if any.
    std::optional<AudioMixRamps> take();
    // Blocks made since the last take that found a change (for tests).
    std::size_t blocks() const;

private:
    mutable std::mutex mutex_;
    AudioMixRamps current_;
    std::optional<AudioMixRamps> pending_;
    std::size_t blocks_ = 0;
    friend void playMix(const AudioComposition&, MixSwitch&, double, double, AudioFeed&, const CancellationToken&,
                        const std::map<std::string, MediaAsset>&);
};

// Limits samples to what the device may get: NaN and infinities become 0, the rest
// is kept within −1 … 1.
void prepareForDevice(float* samples, std::size_t count);

// Fills `feed` with the mix of `composition` from timeline second `from` to `to`,
// block by block, taking new ramps from `mix` before each block. Returns at the end,
// when the feed closes, or when `cancel` is cancelled. Throws the renderer's Problem.
// `assets` are files opened already (the program's), by path: they are read as they
// are, and only the others are opened.
void playMix(const AudioComposition& composition, MixSwitch& mix, double from, double to, AudioFeed& feed,
             const CancellationToken& cancel, const std::map<std::string, MediaAsset>& assets = {});

}  // namespace kelmo
