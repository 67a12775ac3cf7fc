/*
 * Renders sound block by block on one thread while another changes the gains. The two meet in a
 * mutex-guarded slot: set() overwrites it, so of several changes made between two blocks only the
 * last is taken. playMix empties the slot before a block, renders, limits the samples and writes
 * them, until the range ends, the feed refuses or the token is cancelled.
 */
#include "timeline/player/PlayerSound.h"

#include "platform/media/AudioMixRenderer.h"
#include "timeline/player/TimelineProgram.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelmo {

void MixSwitch::set(AudioMixRamps ramps) {
    std::lock_guard lock(mutex_);
    current_ = ramps;
    pending_ = std::move(ramps);
}

AudioMixRamps MixSwitch::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

std::optional<AudioMixRamps> MixSwitch::take() {
    std::lock_guard lock(mutex_);
    std::optional<AudioMixRamps> taken = std::move(pending_);
    // A moved-from optional still holds a value, so without the reset the next take would report a
    // change again.
    pending_.reset();
    if (taken) blocks_ = 0;
    return taken;
}

std::size_t MixSwitch::blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
}

void prepareForDevice(float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        // The finite test comes first because clamp passes NaN through: 1.7 becomes 1, infinity
        // becomes 0.
        samples[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
    }
}

void playMix(const AudioComposition& composition, MixSwitch& mix, double from, double to, AudioFeed& feed,
             const CancellationToken& cancel, const std::map<std::string, MediaAsset>& assets) {
    MediaReadOptions options;
    options.cancellation = cancel;
    const std::int64_t start = timelineTicks(from).value_or(0);
    const std::int64_t end = std::max(start, timelineTicks(to).value_or(start));
    AudioMixRenderer renderer(composition, mix.current(), start, end, options);
    renderer.shareAssets(assets);
    std::vector<float> block;
    for (;;) {
        if (cancel.isCancelled()) return;
        if (std::optional<AudioMixRamps> ramps = mix.take()) renderer.setRamps(std::move(*ramps), MixSwitch::kTransitionFrames);
        if (!renderer.nextBlock(block)) return;
        {
            // The lock ends before the write, so set() never waits on the feed.
            std::lock_guard lock(mix.mutex_);
            ++mix.blocks_;
        }
        prepareForDevice(block.data(), block.size());
        if (!feed.write(block.data(), block.size() / AudioFeed::kChannels)) return;
    }
}

}  // namespace kelmo
