#include "viewer/LiveWindow.h"

#include "platform/pixel/Fit.h"
#include "platform/pixel/Raster.h"

#include <cmath>

namespace kelmo {

LiveWindow::LiveWindow() : LiveWindow(pixel::rasterizeHalfFloat) {}

LiveWindow::LiveWindow(Rasterizer rasterize) : rasterize_(std::move(rasterize)) {}

LiveWindow::Pushed LiveWindow::push(const pixel::Image& image, bool enabled, double seconds, double interval) {
    const pixel::Image fitted = pixel::fitLongEdge(image, kLongEdge);
    if (!enabled) {
        samples_.clear();
        return {fitted, {}};
    }
    if (!samples_.empty()) {
        const double last = samples_.back().first;
        const double gap = seconds - last;
        // Written so that a gap that is not a number also starts afresh.
        const bool follows = last < seconds && std::abs(gap) > kSameTime && std::abs(gap) <= kGapIntervals * interval;
        if (!follows) samples_.clear();
    }
    std::optional<pixel::Image> copy = rasterize_(fitted);
    if (!copy) return {fitted, {}};
    // The flattened values are working-space light as before; the copy keeps the clip's
    // colour space, which a camera conversion encodes back into.
    *copy = copy->withColorSpace(fitted.colorSpace());
    std::vector<pixel::Image> neighbours;
    for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) neighbours.push_back(it->second);
    if (samples_.size() >= kKept) samples_.erase(samples_.begin());
    samples_.emplace_back(seconds, *copy);
    return {*copy, std::move(neighbours)};
}

std::vector<double> LiveWindow::times() const {
    std::vector<double> out;
    for (const auto& [time, frame] : samples_) out.push_back(time);
    return out;
}

}  // namespace kelmo
