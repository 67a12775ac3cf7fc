#pragma once
// The sound a player hands to its output: a bounded queue of 48 kHz stereo float
// samples (interleaved left, right) that the player's sound thread fills and the
// output pulls at the device's pace, on threads of their own.
//
// A pull that finds too few samples gets silence for the rest and counts it as
// played; the samples that arrive afterwards for that stretch are dropped, so every
// sample is heard at its own place in time and the output's played position stays
// the position in the sound.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace kelmo {

class AudioFeed {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Holds at most `capacityFrames` frames (a frame is one left and one right sample).
    explicit AudioFeed(std::size_t capacityFrames = kSampleRate / 2);
    AudioFeed(const AudioFeed&) = delete;
    AudioFeed& operator=(const AudioFeed&) = delete;

    // Appends `frames` frames, waiting while the queue is full. False once closed
    // (what was not taken is dropped).
    bool write(const float* samples, std::size_t frames);
    // No more samples will come: pulls give silence without owing anything.
    void finish();
    // Writers stop waiting and every later write fails.
    void close();

    // Fills `frames` frames of `into`: queued samples first, silence for the rest.
    // Returns how many frames were sound. Never waits.
    std::size_t read(float* into, std::size_t frames);

    // Frames handed out by read so far, silence included.
    std::uint64_t framesRead() const;
    // Frames waiting.
    std::size_t framesQueued() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable space_;
    std::deque<float> samples_;
    std::uint64_t read_ = 0;
    std::uint64_t owed_ = 0;  // frames of silence handed out before the sound for them came
    bool finished_ = false;
    bool closed_ = false;
};

}  // namespace kelmo
