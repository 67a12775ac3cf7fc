#pragma once
// Decodes the sound of one audio track of an asset into 48 kHz stereo 32-bit float
// samples (interleaved left, right), converted, mixed and resampled by libswresample:
// the one road from a clip's sound to samples, for playback, the movie export and the
// timeline. Reads one block after another over a time range, the first sample at the
// range's start and the last before its end. One reader is used by one thread at a
// time; cancel() may be called from any thread.
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaReadOptions.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelmo {

struct AudioBlock {
    std::int64_t start = 0;      // the first sample's position, in samples of 1/48,000 s
    std::vector<float> samples;  // interleaved left, right
    std::size_t frameCount() const { return samples.size() / 2; }
    double seconds() const { return static_cast<double>(start) / 48000.0; }
};

class AudioReader {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Opens a decoder for `track` (an audio track of `asset`). Throws Problem
    // (unreadable, undecodable) or Cancelled.
    AudioReader(const MediaAsset& asset, const MediaTrack& track, const MediaReadOptions& options = {});
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    const MediaTrack& track() const;

    // Reads from the range's start (an invalid range: the whole track). Samples
    // before the range start are dropped, and so are those at or after its end.
    void startReading(const MediaTimeRange& range = {});
    // The next block, or none at the end of the range or of the sound. Damaged
    // packets are skipped; a run of them throws Problem with the undecodable sentence.
    // A read error ends the sound there (a truncated file plays up to its last whole
    // packet). Throws Cancelled once cancelled.
    std::optional<AudioBlock> nextBlock();

    void cancel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kelmo
