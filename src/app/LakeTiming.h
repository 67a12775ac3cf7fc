#pragma once
// When and how fast the welcome painting moves, without a window: whether the surface
// runs, its frame rate, the size of what it draws, and the animation's own clock,
// which stops while the surface is paused and never jumps more than 0.1 s a frame.
#include <optional>
#include <string_view>

#include "platform/dispatch/Clock.h"

namespace kelmo {

// What the surface knows about being seen.
struct LakeConditions {
    bool painting = false;           // a painting was handed over
    bool applicationActive = false;  // the application is the active one
    bool exposed = false;            // the window is shown and exposed on screen
    bool minimised = false;
};
// Running needs all of a painting, an active application, an exposed window and no
// minimising; anything else pauses.
bool lakePaused(const LakeConditions& conditions);

// 15 frames a second while the power profile is "power-saver", else 30.
int lakeFrameRate(std::string_view powerProfile);

struct DrawableSize {
    int width = 0, height = 0;
    bool operator==(const DrawableSize&) const = default;
};
// The drawable for a view `points` wide on a display of `scale` device pixels per
// point: the backing width rounded (halves away from zero) and held to 1 … 1672, the
// height in the painting's proportions; none for a view without width.
std::optional<DrawableSize> lakeDrawableSize(double points, double scale);

// Whether an OpenGL renderer, by the name it reports (GL_RENDERER), draws on the
// processor (Mesa's llvmpipe and softpipe, and the like).
bool isSoftwareRenderer(std::string_view renderer);

// A rectangle of whole pixels, top-down.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelBox&) const = default;
};

// What a software renderer draws of each frame. Above the waterline and outside the
// boat's box the animation shows the painting unchanged, so that part is the still
// picture; the water is drawn at 0.6 of the drawable's resolution and scaled up, and the
// boat's box, where fine lines move, at the drawable's own. That keeps the frame's cost on the processor to a
// small part of the whole picture's.
struct SoftwareLakePlan {
    DrawableSize water;  // the whole painting at the water's resolution ...
    PixelBox moving;     // ... of which these rows are drawn: from the waterline down
    PixelBox boat;       // the boat's box, in the drawable's pixels
    bool operator==(const SoftwareLakePlan&) const = default;
};
SoftwareLakePlan softwareLakePlan(DrawableSize drawable);
inline constexpr double kSoftwareWaterScale = 0.6;

// The animation's time in seconds.
class LakeClock {
public:
    // Pausing or resuming forgets the previous frame, so time spent paused never
    // counts; a repeated state changes nothing.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // One frame at `now`: a running clock advances by the time since its previous
    // frame, at most 0.1 s; a paused one stays. Returns the time to draw.
    double frame(Clock::TimePoint now);
    double elapsed() const { return elapsed_; }

    static constexpr double kMaxStep = 0.1;

private:
    double elapsed_ = 0;
    std::optional<Clock::TimePoint> last_;
    bool paused_ = true;
};

}  // namespace kelmo
