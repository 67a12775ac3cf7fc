#include "app/LakeTiming.h"

#include <algorithm>
#include <cmath>

#include "app/BoatShape.h"

namespace kelmo {

bool lakePaused(const LakeConditions& c) {
    return !c.painting || !c.applicationActive || !c.exposed || c.minimised;
}

int lakeFrameRate(std::string_view powerProfile) { return powerProfile == "power-saver" ? 15 : 30; }

std::optional<DrawableSize> lakeDrawableSize(double points, double scale) {
    if (!(points > 0) || !(scale > 0)) return std::nullopt;
    const double width = std::clamp(std::round(points * scale), 1.0, double(kPaintingWidth));
    const double height = std::round(double(kPaintingHeight) * width / kPaintingWidth);
    return DrawableSize{int(width), int(height)};
}

void LakeClock::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    last_.reset();
}

double LakeClock::frame(Clock::TimePoint now) {
    if (paused_) return elapsed_;
    if (last_) elapsed_ += std::clamp(toSeconds(now - *last_), 0.0, kMaxStep);
    last_ = now;
    return elapsed_;
}

}  // namespace kelmo
