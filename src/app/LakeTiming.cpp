/*
 * Holds the animation's decisions as plain calculations, apart from any widget or GL call. The
 * free functions depend on their arguments alone; LakeClock is the one piece with state, fed from
 * outside with the time of each frame. lakeDrawableSize comes first, and its result is what
 * softwareLakePlan divides up.
 */
#include "app/LakeTiming.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "app/BoatShape.h"

namespace kelmo {

bool lakePaused(const LakeConditions& c) {
    return !c.painting || !c.applicationActive || !c.exposed || c.minimised;
}

int lakeFrameRate(std::string_view powerProfile) { return powerProfile == "power-saver" ? 15 : 30; }

std::optional<DrawableSize> lakeDrawableSize(double points, double scale) {
    // Written as a negated comparison so that NaN is turned away too.
    if (!(points > 0) || !(scale > 0)) return std::nullopt;
    const double width = std::clamp(std::round(points * scale), 1.0, double(kPaintingWidth));
    const double height = std::round(double(kPaintingHeight) * width / kPaintingWidth);
    return DrawableSize{int(width), int(height)};
}

bool isSoftwareRenderer(std::string_view renderer) {
    std::string name(renderer);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* soft : {"llvmpipe", "softpipe", "software", "swrast", "swiftshader"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

namespace {

// Where the animation moves anything, in painting pixels: the boat rocks inside this
// box, and the water lies below the far shore's waterline.
constexpr double kMovingLeft = 1140, kMovingTop = 458, kMovingRight = 1320, kMovingBottom = 678;
// Must equal kHorizon in LastLightPainting.cpp, the row where the painted land gives way to water.
constexpr double kWaterline = 560;

}  // namespace

SoftwareLakePlan softwareLakePlan(DrawableSize drawable) {
    SoftwareLakePlan plan;
    const auto scaled = [](int side) { return std::max(1, int(std::lround(side * kSoftwareWaterScale))); };
    plan.water = {scaled(drawable.width), scaled(drawable.height)};
    // Rounded down so that the row the waterline crosses is included: at height 565 it falls at
    // 336.2, giving row 336.
    const int top = int(std::floor(kWaterline / kPaintingHeight * plan.water.height));
    plan.moving = {0, top, plan.water.width, plan.water.height - top};
    const double x = double(drawable.width) / kPaintingWidth, y = double(drawable.height) / kPaintingHeight;
    // The box is rounded outwards to keep its edges: in a drawable 1000 wide, 681.8 … 789.5
    // becomes 681 … 790.
    const int left = int(std::floor(kMovingLeft * x)), boatTop = int(std::floor(kMovingTop * y));
    const int right = std::min(drawable.width, int(std::ceil(kMovingRight * x)));
    const int bottom = std::min(drawable.height, int(std::ceil(kMovingBottom * y)));
    plan.boat = {left, boatTop, std::max(0, right - left), std::max(0, bottom - boatTop)};
    return plan;
}

void LakeClock::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    last_.reset();
}

double LakeClock::frame(Clock::TimePoint now) {
    if (paused_) return elapsed_;
    // Without a previous frame nothing is added. Frames at 5.00, 5.03 and 5.50 s after resuming
    // add 0, 0.03 and 0.1; a time that runs backwards adds 0.
    if (last_) elapsed_ += std::clamp(toSeconds(now - *last_), 0.0, kMaxStep);
    last_ = now;
    return elapsed_;
}

}  // namespace kelmo
