#pragma once
// Temporal noise reduction of one video frame against the frames just before and
// after it: where a neighbour's colour at a pixel lies close to the frame's (below a
// threshold that grows with the strength), it is averaged in; where it differs more
// (motion, a cut), the frame's own colour is kept. The develop chain runs it first
// whenever a grade asks for temporal denoise and neighbour frames are at hand.
// Builds a lazy recipe; nothing fails.
#include "platform/pixel/Image.h"

#include <optional>
#include <vector>

namespace kelmo {

// The numbers handed to the temporal kernel for one strength.
struct TemporalSettings {
    float amount = 0;         // o = min(strength × 0.01, 1)
    float threshold = 0;      // 0.043 × o² + 0.004
    float twoNeighbours = 0;  // 1 when a second neighbour is given, else 0
};
TemporalSettings temporalSettings(double strength, std::size_t neighbourCount);

// The temporal denoise of the delivery subsystem. Only its filter lives here so far;
// the per-frame stream of the movie export belongs to this class too.
class TemporalStream {
public:
    // Whether the temporal kernel can run. It is compiled into the program, so it
    // always can; callers that report a missing kernel ask here.
    static bool kernelAvailable();

    // The frame filtered with its first one or two neighbours at `strength` (a
    // grade's temporal amount; 100 and more act as 100). The frame itself when the
    // strength is not above 0 or there are no neighbours; none when a neighbour's
    // extent differs from the frame's.
    static std::optional<pixel::Image> filter(const pixel::Image& frame, const std::vector<pixel::Image>& neighbours,
                                              double strength);
};

// The kernel itself over three pictures of one extent: per pixel, each neighbour is
// weighted by amount × a ramp of its largest channel difference from the frame (1 up
// to half the threshold, 0 from the threshold on); the second neighbour only when
// `twoNeighbours` is 1. The output covers the frame's extent. TemporalStream::filter
// checks the extents before it comes here.
pixel::Image temporalKernel(const pixel::Image& frame, const pixel::Image& first, const pixel::Image& second,
                            const TemporalSettings& settings);

}  // namespace kelmo
