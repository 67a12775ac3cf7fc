/*
 * Picks the sources of the timeline's sound and plays them out, in order, into a SoundSink.
 * buildSoundtrack yields a slice per cut with audio, or a single slice for the full mix, and
 * mixdownSoundtrack renders them one after another. A running `position`, the next sample the sink
 * expects, ties the steps together: appendSilence and the mixdown advance it by what they append,
 * and it never moves back. Slices must therefore come in timeline order.
 */
#include "timeline/export/Soundtrack.h"

#include "platform/core/Problem.h"
#include "platform/media/AudioMixRenderer.h"
#include "timeline/model/TimelineAudioMix.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelmo::timeline_export {

namespace {

// The comparisons are exact, so a volume of 0.999 already takes the full mix. An empty `levels`
// counts as untouched, since all_of is true for no elements.
bool leavesSoundAsIs(const TimelineMix& mix) {
    if (!mix.sounds.empty() || mix.master != 1.0) return false;
    return std::all_of(mix.levels.begin(), mix.levels.end(), [](const TimelineLevel& level) {
        return level.volume == 1.0 && level.fadeIn == 0 && level.fadeOut == 0;
    });
}

std::int64_t ticksOf(const MediaTime& time) { return time.convertScale(MediaTime::kDefaultTimescale).value(); }

// A clip's own sound: every audio track of the cut placed at the cut's start, each at
// 1 ÷ the number of tracks.
AudioSlice directSlice(const TimelineShot& shot) {
    // Needs a shot with at least one audio track, because the gain divides by their number; the
    // caller filters out the others.
    AudioSlice slice;
    slice.start = ticksOf(shot.start);
    slice.end = ticksOf(shot.end());
    slice.name = shot.name();
    const MediaTimeRange source{shot.range.start.convertScale(MediaTime::kDefaultTimescale),
                                shot.range.duration.convertScale(MediaTime::kDefaultTimescale)};
    const float gain = 1.0f / float(shot.audioTracks.size());
    for (const MediaTrack* track : shot.audioTracks) {
        AudioCompositionTrack lane;
        lane.pieces.push_back({shot.frame.url, track->index, source, slice.start});
        slice.composition.tracks.push_back(std::move(lane));
        // A ramp entry is pushed for a lone track too, though empty, so the ramps stay parallel to
        // the composition's tracks. Two tracks get 0.5 each, so their sum cannot exceed the level
        // of the louder one.
        slice.ramps.tracks.push_back(shot.audioTracks.size() > 1
                                         ? std::vector<GainRamp>{{0, 0, gain, gain}}
                                         : std::vector<GainRamp>{});
    }
    return slice;
}

}  // namespace

std::int64_t soundFrameOf(const MediaTime& time) { return time.convertScale(kSoundRate).value(); }

std::vector<AudioSlice> buildSoundtrack(const std::vector<TimelineShot>& shots, const MediaTime& duration,
                                        const TimelineMix& mix, const CancellationToken& cancel) {
    std::vector<AudioSlice> slices;
    if (leavesSoundAsIs(mix)) {
        for (const TimelineShot& shot : shots)
            if (!shot.audioTracks.empty()) slices.push_back(directSlice(shot));
        return slices;
    }
    // Silent cuts are listed too, flagged by the last field, so the list keeps one entry per cut.
    std::vector<TimelineAudioMix::Cut> cuts;
    for (const TimelineShot& shot : shots)
        cuts.push_back({shot.frame.url, shot.range, shot.start, shot.audioTracks.empty()});
    AudioSlice slice;
    // The build works on this slice's own composition and assets, so the same slice has to be the
    // one returned.
    const TimelineAudioMix built = TimelineAudioMix::build(slice.composition, cuts, duration, mix, cancel, &slice.assets);
    if (built.tracks().empty()) return slices;
    const std::optional<AudioMixRamps> ramps = built.audioMix(mix);
    if (!ramps) throw Problem("Check the timeline audio settings.");
    slice.ramps = *ramps;
    slice.start = 0;
    slice.end = ticksOf(duration);
    slice.name = "the timeline";
    slices.push_back(std::move(slice));
    return slices;
}

// A target at or behind `position` appends nothing, so callers need not check for a gap first.
// From 0 to 20,000 it sends 8,192, 8,192 and 3,616 frames.
void appendSilence(std::int64_t target, std::int64_t& position, SoundSink& sink, const CancellationToken& cancel) {
    static const std::vector<float> zeros(std::size_t(2 * kSilenceFrames), 0.0f);
    while (position < target) {
        const std::int64_t n = std::min(target - position, kSilenceFrames);
        throwIfCancelled(cancel);
        sink.append(zeros.data(), std::size_t(n), position);
        position += n;
    }
}

void mixdownSoundtrack(const std::vector<AudioSlice>& slices, const MediaTime& duration, SoundSink& sink,
                       const CancellationToken& cancel) {
    std::int64_t position = 0;
    MediaReadOptions options;
    options.cancellation = cancel;
    std::vector<float> block;
    for (const AudioSlice& slice : slices) {
        throwIfCancelled(cancel);
        // Both ends are converted from absolute ticks, not from a length, so slices that touch in
        // ticks also touch in samples.
        const std::int64_t startFrame = AudioMixRenderer::sampleOfTick(slice.start);
        const std::int64_t endFrame = AudioMixRenderer::sampleOfTick(slice.end);
        appendSilence(startFrame, position, sink, cancel);
        // A source that cannot be read or decoded part way is reported by the slice's
        // name; a cancel and the sink's own failures pass unchanged.
        const auto unreadable = [&] {
            // The cancel is tested first, so a read that failed because of it surfaces as
            // Cancelled and not as an unreadable file.
            throwIfCancelled(cancel);
            return Problem("Couldn’t read audio from " + slice.name + ".");
        };
        std::optional<AudioMixRenderer> renderer;
        try {
            renderer.emplace(slice.composition, slice.ramps, slice.start, slice.end, options);
            renderer->shareAssets(slice.assets);
        } catch (const Problem&) {
            throw unreadable();
        }
        const auto next = [&]() -> std::optional<std::int64_t> {
            try {
                return renderer->nextBlock(block);
            } catch (const Problem&) {
                throw unreadable();
            }
        };
        while (const std::optional<std::int64_t> at = next()) {
            throwIfCancelled(cancel);
            const std::int64_t sampleFrame = *at;
            const auto n = std::int64_t(block.size() / 2);
            appendSilence(std::min(sampleFrame, endFrame), position, sink, cancel);
            // Frames already covered are dropped and the rest is cut at the slice's end. With
            // position 1,000, a block of 300 at 900 gives skip 100 and take 200; were the end at
            // 1,100, take would be 100. A block wholly behind gives a negative take and is passed
            // over.
            const std::int64_t skip = std::max<std::int64_t>(position - sampleFrame, 0);
            const std::int64_t take = std::min(n - skip, endFrame - position);
            if (take <= 0) continue;
            sink.append(block.data() + 2 * skip, std::size_t(take), position);
            position += take;
        }
        appendSilence(endFrame, position, sink, cancel);
    }
    appendSilence(soundFrameOf(duration), position, sink, cancel);
}

float saneSample(float sample) {
    // This test must precede the clamp, which would let NaN through; infinity becomes 0 as well,
    // not full scale.
    if (!std::isfinite(sample)) return 0;
    return std::clamp(sample, -1.0f, 1.0f);
}

// `count` is in samples, not stereo frames, and `out` must hold three bytes for each. 0.5 becomes
// 4,194,304, stored as 00 00 40; 1.0 scales to 8,388,608, one too many, and is held at 8,388,607.
void toSigned24(const float* samples, std::size_t count, std::uint8_t* out) {
    constexpr double kScale = 8388608.0;  // 2^23
    for (std::size_t i = 0; i < count; ++i) {
        const float s = samples[i];
        std::int32_t v = 0;
        if (std::isfinite(s)) v = std::int32_t(std::clamp(std::lround(double(s) * kScale), -8388608L, 8388607L));
        out[3 * i] = std::uint8_t(v & 0xFF);
        out[3 * i + 1] = std::uint8_t((v >> 8) & 0xFF);
        out[3 * i + 2] = std::uint8_t((v >> 16) & 0xFF);
    }
}

}  // namespace kelmo::timeline_export
