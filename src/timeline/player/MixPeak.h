#pragma once
// The highest sample of the whole timeline mix, as the stereo export makes it: every
// unmuted cut's camera sound and every sound with its level, fades, ducking and the
// master, rendered by the one mix renderer at 48 kHz stereo float over exactly the
// timeline's length, and scanned block by block for the largest magnitude.
#include "platform/dispatch/Cancellation.h"
#include "records/Frame.h"
#include "timeline/model/TimelineMix.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelmo {

struct MixPeak {
    // -1 dBFS, where "Lower master…" puts the peak.
    static constexpr double kTarget = 0.8912509381337456;

    // The linear peak (1 = full scale) of the mix of `frames` (one per cut, with the
    // cut's range as trim), `muted` (one flag per cut) and the three parts of the
    // mix; 0 when there are no cuts, the master is 0 or nothing on the timeline has
    // sound. Each file is opened once. Throws Problem with the sentence for the user
    // (the ones below, or the media layer's, naming the file), or Cancelled. Blocks:
    // call it off the main thread.
    static double measurePeak(const std::vector<Frame>& frames, const std::vector<bool>& muted,
                              const std::vector<TimelineLevel>& levels, const std::vector<TimelineSound>& sounds,
                              double master, const CancellationToken& cancellation = CancellationToken::none());

    // The bits of the largest |sample| of `count` floats with the sign cleared: for
    // finite samples the float's own bits, so they order as the magnitudes do; at or
    // above kNonFinite when some sample is infinite or not a number. One pass that the
    // compiler vectorises.
    static constexpr std::uint32_t kNonFinite = 0x7F800000u;
    static std::uint32_t largestMagnitudeBits(const float* samples, std::size_t count);

    static constexpr const char* kInvalidSettings = "Check the timeline audio settings.";
    static constexpr const char* kInvalidSamples = "The timeline contains invalid audio samples.";
    static constexpr const char* kUnexpectedFormat = "Unexpected audio format while checking peaks.";
    static constexpr const char* kCannotRead = "Cannot read the timeline mix.";
};

}  // namespace kelmo
