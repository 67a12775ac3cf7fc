#pragma once
// The timeline's sound as data: tracks of pieces of audio placed on a time line of
// 600,000 ticks a second, and per track a list of linear gain ramps. The one mix
// renderer (AudioMixRenderer) turns a composition and its ramps into 48 kHz stereo
// float samples; the player, the peak check and the export all read through it.
#include "platform/core/Url.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <vector>

namespace kelmo {

// One stretch of one audio track of a file, placed at a timeline time.
struct AudioPiece {
    Url file;
    int trackIndex = 0;           // the track's position among the file's tracks
    MediaTimeRange source;        // in the file's time, 600,000 ticks a second
    std::int64_t at = 0;          // timeline ticks where the stretch begins
    friend bool operator==(const AudioPiece&, const AudioPiece&) = default;
};

struct AudioCompositionTrack {
    std::vector<AudioPiece> pieces;  // in time order, never overlapping
    friend bool operator==(const AudioCompositionTrack&, const AudioCompositionTrack&) = default;
};

struct AudioComposition {
    static constexpr std::int64_t kTicksPerSecond = MediaTime::kDefaultTimescale;
    std::vector<AudioCompositionTrack> tracks;
    friend bool operator==(const AudioComposition&, const AudioComposition&) = default;
};

// A gain moving linearly from `from` at tick `start` to `to` at tick `end`.
struct GainRamp {
    std::int64_t start = 0;
    std::int64_t end = 0;
    float from = 1;
    float to = 1;
    friend bool operator==(const GainRamp&, const GainRamp&) = default;
};

// One list of ramps per composition track, in track order; each list in time order.
// Before the first ramp a track plays at gain 1; after the last, the last gain holds.
struct AudioMixRamps {
    std::vector<std::vector<GainRamp>> tracks;
    friend bool operator==(const AudioMixRamps&, const AudioMixRamps&) = default;
};

// The gain of `ramps` at tick `t` (as the renderer applies it, in double).
double gainAt(const std::vector<GainRamp>& ramps, double t);

}  // namespace kelmo
