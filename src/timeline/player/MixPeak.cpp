// Measuring the mix's peak: the cuts become inputs of the audio lanes (each file
// probed once, its duration checking the cut's range), the lanes and the draft's own
// master become gain ramps, and the renderer's blocks pass through one reused buffer.
// The renderer's float sum never clips, so the mix is read at its real level and the
// maximum needs no scaling back.
#include "timeline/player/MixPeak.h"

#include "platform/core/Problem.h"
#include "platform/media/AudioMixRenderer.h"
#include "platform/media/MediaAsset.h"
#include "timeline/model/TimelineAudioMix.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <string>

namespace kelmo {

std::uint32_t MixPeak::largestMagnitudeBits(const float* samples, std::size_t count) {
    // Integer maximum of the sign-cleared bits: no NaN rule to keep the loop scalar,
    // and infinities and NaNs land at or above the exponent's all-ones. Sixteen lanes
    // of fixed width, so the compiler turns each step into a few vector maxima.
    constexpr std::size_t kLanes = 16;
    std::array<std::uint32_t, kLanes> lanes{};
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes)
        for (std::size_t k = 0; k < kLanes; ++k) {
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(samples[i + k]) & 0x7FFFFFFFu;
            lanes[k] = bits > lanes[k] ? bits : lanes[k];
        }
    std::uint32_t largest = 0;
    for (; i < count; ++i) largest = std::max(largest, std::bit_cast<std::uint32_t>(samples[i]) & 0x7FFFFFFFu);
    for (const std::uint32_t lane : lanes) largest = std::max(largest, lane);
    return largest;
}

namespace {

double measure(const std::vector<Frame>& frames, const std::vector<bool>& muted, const TimelineMix& mix,
               const CancellationToken& cancellation) {
    MediaReadOptions options;
    options.cancellation = cancellation;
    std::map<std::string, MediaAsset> assets;  // by path: every file opened once
    std::vector<TimelineAudioMix::Cut> cuts;
    cuts.reserve(frames.size());
    MediaTime cursor = MediaTime::zero();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        throwIfCancelled(cancellation);
        const Frame& frame = frames[i];
        const std::string name = frame.url.lastPathComponent();
        const std::string key = frame.url.path();
        auto found = assets.find(key);
        if (found == assets.end()) found = assets.emplace(key, MediaAsset::open(frame.url, options)).first;
        const double d = found->second.duration().seconds();
        const bool fits = frame.trim && std::isfinite(d) && std::isfinite(frame.trim->start) &&
                          std::isfinite(frame.trim->end) && frame.trim->start >= 0 && frame.trim->end <= d + 0.0001 &&
                          frame.trim->start < frame.trim->end;
        if (!fits) throw Problem("Check the in and out points of " + name + ".");
        const MediaTimeRange range = MediaTimeRange::fromSeconds(frame.trim->start, std::min(d, frame.trim->end));
        if (!range.duration.isNumeric() || !(range.duration > MediaTime::zero()))
            throw Problem("Check the duration of " + name + ".");
        cuts.push_back({frame.url, range, cursor, muted[i]});
        cursor = cursor + range.duration;
    }

    AudioComposition composition;
    const TimelineAudioMix lanes = TimelineAudioMix::build(composition, cuts, cursor, mix, cancellation, &assets);
    throwIfCancelled(cancellation);
    if (lanes.tracks().empty()) return 0;
    std::optional<AudioMixRamps> ramps = lanes.audioMix(mix);
    if (!ramps) throw Problem(MixPeak::kCannotRead);

    AudioMixRenderer renderer(std::move(composition), std::move(*ramps), 0,
                              cursor.convertScale(AudioComposition::kTicksPerSecond).value(), options);
    renderer.shareAssets(assets);
    std::vector<float> scratch;  // one buffer for the whole check
    std::uint32_t largest = 0;
    while (renderer.nextBlock(scratch)) {
        throwIfCancelled(cancellation);
        if (scratch.size() % 2 != 0) throw Problem(MixPeak::kUnexpectedFormat);
        largest = std::max(largest, MixPeak::largestMagnitudeBits(scratch.data(), scratch.size()));
        if (largest >= MixPeak::kNonFinite) throw Problem(MixPeak::kInvalidSamples);
    }
    throwIfCancelled(cancellation);
    return double(std::bit_cast<float>(largest));
}

}  // namespace

double MixPeak::measurePeak(const std::vector<Frame>& frames, const std::vector<bool>& muted,
                            const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds,
                            double master, const CancellationToken& cancellation) {
    throwIfCancelled(cancellation);
    if (muted.size() != frames.size() || !TimelineMix::isValid(levels, sounds, master))
        throw Problem(kInvalidSettings);
    if (frames.empty() || !(master > 0)) return 0;
    try {
        return measure(frames, muted, TimelineMix{levels, sounds, master}, cancellation);
    } catch (const Problem&) {
        // A check cancelled meanwhile ends as cancelled, whatever the read said.
        throwIfCancelled(cancellation);
        throw;
    }
}

}  // namespace kelmo
