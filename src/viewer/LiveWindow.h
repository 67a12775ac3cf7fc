#pragma once
// The short history of decoded frames that the temporal noise filter needs while a
// clip plays live: each frame about to be developed is pushed in, and the window
// hands back the frame to develop and the one or two frames just before it as its
// neighbours, newest first. Only frames that follow each other in time, within 1.65
// frame intervals, count as neighbours. The clip player keeps one window per playback,
// the timeline player one per stream.
//
// Mutated only by push, one call at a time, on its owner's render queue; no lock.
#include "platform/pixel/Image.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kelmo {

class LiveWindow {
public:
    static constexpr double kLongEdge = 1600;
    static constexpr double kGapIntervals = 1.65;
    static constexpr double kSameTime = 0.00001;  // seconds
    static constexpr std::size_t kKept = 2;

    // Flattens a picture into memory (half-float RGBA in extended linear sRGB); none
    // when that fails. The pixel engine's by default; tests pass their own.
    using Rasterizer = std::function<std::optional<pixel::Image>(const pixel::Image&)>;

    LiveWindow();
    explicit LiveWindow(Rasterizer rasterize);

    struct Pushed {
        pixel::Image frame;                   // what to develop
        std::vector<pixel::Image> neighbours;  // earlier frames, newest first (0 to 2)
    };
    // `image` fitted to 1,600 pixels on its long edge (never enlarged), and, when
    // `enabled` (the grade asks for temporal noise reduction), its flattened copy (with
    // the picture's colour space) kept with `seconds` as the newest sample. A time not after the last one, within
    // 0.00001 s of it, or more than 1.65 `interval`s after it starts the history
    // afresh. When flattening fails the fitted frame comes back without neighbours and
    // the history stays as it was left.
    Pushed push(const pixel::Image& image, bool enabled, double seconds, double interval);

    // The times of the kept samples, oldest first.
    std::vector<double> times() const;

private:
    Rasterizer rasterize_;
    std::vector<std::pair<double, pixel::Image>> samples_;  // oldest first
};

}  // namespace kelmo
