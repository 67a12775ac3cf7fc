#pragma once
// The viewer's input surface as a state machine on abstract events: presses, drags
// and releases, wheel and trackpad scrolls, pinches and the smart-zoom double tap turn
// into new zooms (through the layout's functions), divider positions and white-balance
// picks. The widget feeds it events in view points (origin top left, y down) and
// applies what it returns; the cursor comes from a hit test at the pointer.
#include <optional>

#include "viewer/ViewerGeometry.h"

namespace kelmo {

// What the viewer hands the surface on every update.
struct ViewerInputState {
    ViewerLayout layout;
    ViewerZoom zoom;
    bool zoomable = false;   // no clip playing, no shot loading, a decoded source present
    bool picking = false;    // white-balance pick mode
    bool comparing = false;  // the before/after divider is shown
    double split = 0.5;      // the divider as a fraction of the visible image's width
};

enum class ViewerCursor { arrow, crosshair, resizeLeftRight, openHand, closedHand };

// What an event asks the viewer to do.
struct ViewerInputEffect {
    std::optional<ViewerZoom> zoom;
    std::optional<double> split;
    std::optional<ViewPoint> pick;        // a unit image point
    std::optional<ViewerCursor> cursor;   // set now (the hands of a pan)
};

struct ViewerScroll {
    double dx = 0, dy = 0;  // points for precise scrolling, wheel steps otherwise; positive y zooms in
    bool precise = false;   // a trackpad (pixel deltas), not a wheel
    bool option = false;    // the Alt key is held
};

class ViewerInputMachine {
public:
    enum class Drag { divider, pan, pick };

    // Replaces the input; true when the cursor regions differ from the previous
    // input's (always for the first).
    bool update(const ViewerInputState& input);

    ViewerInputEffect mouseDown(ViewPoint p, int clickCount);
    ViewerInputEffect mouseDragged(ViewPoint p);
    ViewerInputEffect mouseUp(ViewPoint p);
    ViewerInputEffect scroll(const ViewerScroll& event, ViewPoint p);
    // A pinch step: `magnification` 0.1 is 10 % larger.
    ViewerInputEffect magnify(double magnification, ViewPoint p);
    // The smart-zoom double tap: the same toggle as a double click.
    ViewerInputEffect smartMagnify(ViewPoint p);

    // The cursor over `p`: crosshair when picking; the resize cursor within 17 points of
    // the divider; an open hand over an overflowing image; the arrow elsewhere.
    ViewerCursor cursorAt(ViewPoint p) const;

    const std::optional<ViewerInputState>& input() const { return input_; }
    std::optional<Drag> mode() const { return mode_; }
    const std::optional<ViewerLayout>& base() const { return base_; }

    static constexpr double kDividerGrab = 18;      // a press this near the divider drags it
    static constexpr double kDividerStrip = 34;     // the resize cursor's strip, centred on it
    static constexpr double kWheelFactor = 0.13;    // per wheel step
    static constexpr double kPreciseFactor = 0.008; // per precise point with Alt

private:
    ViewerInputEffect toggle(ViewPoint p) const;
    double dividerX(const ViewerInputState& input) const;

    std::optional<ViewerInputState> input_;
    std::optional<Drag> mode_;
    ViewPoint start_{0, 0};
    std::optional<ViewerLayout> base_;
};

// The split for a divider dragged to x over a visible rectangle: 3 % to 97 %.
double viewerSplit(double x, const ViewRect& visible);

// The divider's round handle, 31 points across, centred on the divider.
inline constexpr double kDividerHandleDiameter = 31;
// The handle's centre, from the visible picture's left edge, for a divider at `split`
// of its `width`: on the divider, but kept whole inside the picture when the divider
// runs close to an edge of a narrow one.
double viewerDividerHandleX(double split, double width);

}  // namespace kelmo
