#pragma once
// The one mix renderer of the timeline's sound: reads an AudioComposition over a
// timeline range as 48 kHz stereo float, each piece decoded by its AudioReader and
// placed at its own sample, each track's samples scaled by its gain ramps (per
// sample, linear within a ramp), the tracks summed. Decoders are open only for the
// pieces under the block being made, so a long timeline of many cuts keeps one or
// two open per track. Samples pass unchanged apart from the gains: nothing is
// clamped and a NaN stays a NaN, for the peak check to find. One renderer is used by
// one thread at a time; cancel() may be called from any thread.
#include "platform/media/AudioComposition.h"
#include "platform/media/AudioReader.h"
#include "platform/media/MediaReadOptions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace kelmo {

class AudioMixRenderer {
public:
    static constexpr std::int64_t kBlockFrames = 4800;  // 0.1 s

    // Renders [start, end) of the timeline, in ticks of 600,000 a second.
    AudioMixRenderer(AudioComposition composition, AudioMixRamps ramps, std::int64_t start, std::int64_t end,
                     const MediaReadOptions& options = {});
    ~AudioMixRenderer();
    AudioMixRenderer(const AudioMixRenderer&) = delete;
    AudioMixRenderer& operator=(const AudioMixRenderer&) = delete;

    // New ramps, applied from the next block on. With a transition, each track's gain
    // moves from the old ramps' to the new ramps' linearly over that many sample
    // frames, so a changed level or a solo is heard without a click.
    void setRamps(AudioMixRamps ramps, std::int64_t transitionFrames = 0);

    // The next block of interleaved stereo samples, `start` counting samples of
    // 1/48,000 s from timeline 0; none once the range is done. Throws Problem (a
    // piece's file cannot be read or decoded) or Cancelled.
    std::optional<AudioBlock> nextBlock();
    // The same into a caller's buffer, reused between calls (no allocation once it is
    // large enough): the block's first sample position, or none at the end.
    std::optional<std::int64_t> nextBlock(std::vector<float>& samples);

    void cancel();

    // Sample frames the decoders have handed over so far (0 when no piece gave any
    // sound).
    std::int64_t decodedFrames() const { return decoded_; }

    // The timeline sample at which a tick falls (rounded to the nearest sample).
    static std::int64_t sampleOfTick(std::int64_t tick);

private:
    struct Active;
    struct TrackState {
        std::size_t next = 0;  // the first piece not yet opened
        std::vector<std::unique_ptr<Active>> active;
    };
    const MediaAsset& assetFor(const Url& url);
    void addTrack(std::size_t index, std::int64_t from, std::int64_t to, float* out);

    AudioComposition composition_;
    AudioMixRamps ramps_;
    AudioMixRamps previous_;       // the ramps a transition leaves
    std::int64_t fadeStart_ = 0;   // the transition's samples: [fadeStart_, fadeEnd_)
    std::int64_t fadeEnd_ = 0;
    std::int64_t position_;  // next sample to render
    std::int64_t end_;       // first sample not rendered
    MediaReadOptions options_;
    CancellationToken token_;
    std::map<std::string, MediaAsset> assets_;
    std::vector<TrackState> tracks_;
    std::int64_t decoded_ = 0;
};

}  // namespace kelmo
