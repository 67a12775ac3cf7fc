#pragma once
// The soundtrack of a timeline movie: what it is read from (each V1 clip's own sound
// when the mix leaves everything as it is, else the timeline's full audio mix as one
// composition) and the mixdown, one gapless run of 48 kHz stereo buffers from 0 to
// the end of V1 with digital silence wherever no source plays. Both roads read
// through the one mix renderer (AudioMixRenderer).
#include "platform/dispatch/Cancellation.h"
#include "platform/media/AudioComposition.h"
#include "timeline/export/TimelineShot.h"
#include "timeline/model/TimelineMix.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelmo::timeline_export {

inline constexpr int kSoundRate = 48000;
// Silence goes out in buffers of at most this many frames.
inline constexpr std::int64_t kSilenceFrames = 8192;

// One source read by the mixdown: a composition rendered over [start, end) ticks of
// the timeline.
struct AudioSlice {
    AudioComposition composition;
    AudioMixRamps ramps;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string name;  // the clip's file name, or "the timeline"
    std::map<std::string, MediaAsset> assets;  // files the build opened, by path, for the renderer to reuse
};

// Where the mixdown's buffers go: `frames` interleaved stereo frames (finite, within
// −1..1 unless a source overshoots) that play from sample `position`.
class SoundSink {
public:
    virtual ~SoundSink() = default;
    virtual void append(const float* samples, std::size_t frames, std::int64_t position) = 0;
};

// The sample of the soundtrack at which a time falls (nearest, halves away from zero).
std::int64_t soundFrameOf(const MediaTime& time);

// The sources; none when the movie gets no soundtrack. Throws the mix's Problem.
std::vector<AudioSlice> buildSoundtrack(const std::vector<TimelineShot>& shots, const MediaTime& duration,
                                        const TimelineMix& mix, const CancellationToken& cancel);

// Appends exactly soundFrameOf(duration) frames to `sink`. Throws a source's Problem,
// what the sink throws, or Cancelled.
void mixdownSoundtrack(const std::vector<AudioSlice>& slices, const MediaTime& duration, SoundSink& sink,
                       const CancellationToken& cancel);

// Silence from `position` up to `target` in buffers of at most kSilenceFrames.
void appendSilence(std::int64_t target, std::int64_t& position, SoundSink& sink, const CancellationToken& cancel);

// Float samples to packed signed 24-bit little-endian: saturated at full scale,
// never wrapped; anything not finite becomes 0.
void toSigned24(const float* samples, std::size_t count, std::uint8_t* out);
// The float a sample is encoded from before AAC: the same saturation and zeroing.
float saneSample(float sample);

}  // namespace kelmo::timeline_export
