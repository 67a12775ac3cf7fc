#pragma once
// The sound of several audio tracks of one clip mixed into one stereo stream over a
// time range: each track decoded to 48 kHz stereo float by its AudioReader
// (libswresample's own down-mix of other layouts), the tracks summed at equal gain,
// the result starting exactly at the range's start and cut at its end to the sample.
// A track with nothing at some time adds silence there. One mix is used by one
// thread at a time; cancel() may be called from any thread.
#include "platform/media/AudioReader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelmo {

class SoundMix {
public:
    // Blocks hold at most this many sample frames.
    static constexpr std::int64_t kBlockFrames = 4096;

    // Throws as AudioReader does.
    SoundMix(const MediaAsset& asset, const std::vector<const MediaTrack*>& tracks, const MediaTimeRange& range,
             float gain, const MediaReadOptions& options = {});
    ~SoundMix();

    // The next interleaved stereo samples, following on from the last block; none
    // once the range is done or every track has ended.
    std::optional<std::vector<float>> nextBlock();
    // Sample frames handed out so far.
    std::int64_t position() const { return position_; }

    void cancel();

private:
    struct Track {
        std::unique_ptr<AudioReader> reader;
        std::vector<float> samples;  // interleaved, the first at `start`
        std::int64_t start = 0;      // in sample frames from the range's start
        bool ended = false;
        std::int64_t end() const { return start + std::int64_t(samples.size() / 2); }
    };
    void fill(Track& track, std::int64_t until);

    std::vector<Track> tracks_;
    std::int64_t origin_ = 0;  // the range's start in sample frames of the source
    std::int64_t total_ = 0;   // sample frames in the range
    std::int64_t position_ = 0;
    float gain_ = 1;
};

}  // namespace kelmo
