/*
 * Checks a frame and its neighbours, derives the kernel's numbers from the strength, and hands all
 * three pictures to the platform's temporal combiner.
 */
#include "engine/develop/TemporalFilter.h"

#include "platform/pixel/Combiners.h"

#include <algorithm>

namespace kelmo {

TemporalSettings temporalSettings(double strength, std::size_t neighbourCount) {
    // Squaring o keeps the threshold tight at low strengths: strength 50 gives 0.01475 and
    // strength 100 gives 0.047.
    const double o = std::min(strength * 0.01, 1.0);
    return {float(o), float(0.043 * o * o + 0.004), neighbourCount >= 2 ? 1.0f : 0.0f};
}

pixel::Image temporalKernel(const pixel::Image& frame, const pixel::Image& first, const pixel::Image& second,
                            const TemporalSettings& settings) {
    return frame.combining({first, second},
                           pixel::combiners::temporalMix(settings.amount, settings.threshold, settings.twoNeighbours == 1));
}

bool TemporalStream::kernelAvailable() { return true; }

std::optional<pixel::Image> TemporalStream::filter(const pixel::Image& frame,
                                                   const std::vector<pixel::Image>& neighbours, double strength) {
    if (!(strength > 0) || neighbours.empty()) return frame;
    const pixel::Image& first = neighbours[0];
    if (!(first.extent() == frame.extent())) return std::nullopt;
    // The combiner takes two neighbours, so a lone one fills both places while twoNeighbours stays
    // 0. Neighbours after the second are ignored.
    const pixel::Image& second = neighbours.size() >= 2 ? neighbours[1] : first;
    if (!(second.extent() == frame.extent())) return std::nullopt;
    return temporalKernel(frame, first, second, temporalSettings(strength, neighbours.size()));
}

}  // namespace kelmo
