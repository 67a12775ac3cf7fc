#pragma once
// The filter of the pixel engine's axis-aligned high-quality shrink, one axis at a
// time: which input pixels each output pixel reads and with what weights. The scale
// node renders with it, and loaders that shrink a decoded buffer themselves use it to
// give the very picture the engine would.
#include <cstddef>
#include <vector>

namespace kelmo::pixel {

// The taps of a run of output pixels along one axis.
struct LanczosAxis {
    std::vector<int> first, count;  // per output pixel: its first input pixel and how many
    std::vector<float> weights;     // count[j] weights per pixel, back to back, summing to 1
    std::vector<std::size_t> offset;  // where pixel j's weights start
    std::vector<float> coverage;    // the share of each output pixel inside the exact extent
    int lo = 0, hi = 0;             // input range touched
};

// Output pixels outStart … outStart + outCount − 1 of the mapping x_out = s·x_in + t
// through a Lanczos-3 filter (widened by 1/s when shrinking), reading input pixels
// inLo … inHi − 1 and renormalised over those; [exactLo, exactHi] is the exact output
// extent that sets the coverage. An output pixel with no usable taps has count 0.
LanczosAxis lanczosTaps(int outStart, int outCount, double s, double t, int inLo, int inHi, double exactLo,
                        double exactHi);

// The whole factor by which a shrink by `scale` is first box-reduced, so that the
// filter stays short: ⌊0.5 / scale⌋ below a quarter, else 1.
int lanczosBoxFactor(double scale);

}  // namespace kelmo::pixel
