#pragma once
// The frames just before and after a clip frame, which temporal noise reduction mixes
// with it. The trim sheet and the crop and masks preview read them the same way: one
// frame duration either side (a little later, so that the exact frame is met rather
// than the one before it), inside the kept range, and only frames that really are
// other frames close by.
#include <functional>
#include <vector>

#include "platform/dispatch/Cancellation.h"
#include "platform/pixel/Image.h"

namespace kelmo {

struct NeighbourFrame {
    pixel::Image image;
    double seconds = 0;  // the presentation time of the frame read
};

// Reads the frame shown at a time in seconds; throws when there is none (the offset
// is then skipped) or Cancelled (which ends the reading).
using NeighbourRead = std::function<NeighbourFrame(double seconds)>;

// The frame duration of a nominal rate: 1 / rate for a positive finite rate, else 1/30 s.
double clipFrameDuration(double frameRate);

// The neighbours of the frame at `actual`, the earlier first, read through `read`
// within the range lo..hi (seconds). Throws Cancelled when `token` is cancelled
// before a read.
std::vector<NeighbourFrame> readNeighbours(double actual, double frameRate, double lo, double hi,
                                           const CancellationToken& token, const NeighbourRead& read);

}  // namespace kelmo
