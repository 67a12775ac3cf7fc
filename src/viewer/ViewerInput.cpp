/*
 * Turns presses, drags, scrolls and pinches into the zoom, split, pick or cursor the viewer should
 * apply; it only returns requests and leaves the stored zoom alone. update must come first, since
 * events before it yield empty effects. A press chooses a drag mode and freezes the layout in
 * base_. Drags are measured against that frozen layout, while scrolls, pinches and the cursor read
 * the latest input, and a release clears both mode and base.
 */
#include "viewer/ViewerInput.h"

#include <algorithm>
#include <cmath>

#include "engine/develop/FramingGeometry.h"

namespace kelmo {

namespace {

bool inside(const ViewRect& r, ViewPoint p) { return !r.isEmpty() && r.contains(p); }

struct CursorKey {
    ViewRect visible;
    bool picking, zoomable, overflows, comparing;
    double split;
    bool operator==(const CursorKey&) const = default;
};

CursorKey cursorKey(const ViewerInputState& s) {
    return {s.layout.visibleRect(), s.picking, s.zoomable, s.layout.overflows(), s.comparing, s.split};
}

}  // namespace

double viewerSplit(double x, const ViewRect& visible) {
    const double v = (x - visible.minX()) / visible.width;
    // A zero-width rectangle with x on its left edge gives 0/0, and a NaN would pass through the
    // min and max below unchanged. Normally x = 150 over a rectangle from 100 with width 200 gives
    // 0.25.
    if (std::isnan(v)) return 0.03;
    return std::min(std::max(v, 0.03), 0.97);
}

double viewerDividerHandleX(double split, double width) {
    return keptInside(width * split, width, kDividerHandleDiameter / 2);
}

double ViewerInputMachine::dividerX(const ViewerInputState& input) const {
    const ViewRect v = input.layout.visibleRect();
    return v.minX() + v.width * input.split;
}

bool ViewerInputMachine::update(const ViewerInputState& input) {
    // Compared before input_ is overwritten. A drag in progress is not interrupted: mode_, start_
    // and base_ stay as the press left them.
    const bool changed = !input_ || !(cursorKey(*input_) == cursorKey(input));
    input_ = input;
    return changed;
}

ViewerInputEffect ViewerInputMachine::mouseDown(ViewPoint p, int clickCount) {
    mode_.reset();
    start_ = p;
    if (!input_) return {};
    const ViewerInputState& in = *input_;
    const ViewRect visible = in.layout.visibleRect();
    if (!inside(visible, p)) return {};
    base_ = in.layout;
    // Picking is tested before the click count, so a double click in pick mode starts another pick
    // instead of toggling the zoom.
    if (in.picking) {
        mode_ = Drag::pick;
        return {};
    }
    if (clickCount == 2) return toggle(p);
    if (in.comparing) {
        // With the whole image in view a press anywhere takes the divider. Once it overflows, only
        // a press less than 18 points away does, which leaves the rest for panning.
        if (!in.layout.overflows() || std::abs(p.x - dividerX(in)) < kDividerGrab) {
            mode_ = Drag::divider;
            // Runs the first drag step at once, so the divider jumps to the press. It needs mode_
            // and base_ already set.
            return mouseDragged(p);
        }
    }
    if (in.zoomable && in.layout.overflows()) {
        mode_ = Drag::pan;
        return {.cursor = ViewerCursor::closedHand};
    }
    return {};
}

ViewerInputEffect ViewerInputMachine::mouseDragged(ViewPoint p) {
    if (!input_ || !base_ || !mode_) return {};
    switch (*mode_) {
        case Drag::divider:
            if (input_->comparing) return {.split = viewerSplit(p.x, base_->visibleRect())};
            return {};
        case Drag::pan:
            // The offset is the total since the press, applied to the frozen layout: from (100,
            // 100) to (130, 90) is pan(30, -10). Using the latest layout would add earlier steps
            // again.
            if (input_->zoomable) return {.zoom = base_->pan(p.x - start_.x, p.y - start_.y)};
            return {};
        case Drag::pick:
            return {};
    }
    return {};
}

ViewerInputEffect ViewerInputMachine::mouseUp(ViewPoint p) {
    ViewerInputEffect effect;
    if (input_ && mode_) {
        // The pick is made on release and in the current layout; letting go outside the image or
        // after pick mode has ended picks nothing.
        if (*mode_ == Drag::pick && input_->picking && inside(input_->layout.visibleRect(), p))
            effect.pick = input_->layout.unitPoint(p);
        if (*mode_ == Drag::pan) effect.cursor = ViewerCursor::openHand;
    }
    mode_.reset();
    base_.reset();
    return effect;
}

ViewerInputEffect ViewerInputMachine::toggle(ViewPoint p) const {
    const ViewerInputState& in = *input_;
    if (!in.zoomable || !inside(in.layout.visibleRect(), p)) return {};
    if (in.zoom.isFit()) {
        const ViewPoint u = in.layout.unitPoint(p);
        return {.zoom = in.layout.clampedZoom(1, u.x, u.y)};
    }
    return {.zoom = ViewerZoom::fit()};
}

ViewerInputEffect ViewerInputMachine::smartMagnify(ViewPoint p) {
    if (!input_) return {};
    return toggle(p);
}

ViewerInputEffect ViewerInputMachine::magnify(double magnification, ViewPoint p) {
    if (!input_ || !input_->zoomable || !inside(input_->layout.visibleRect(), p)) return {};
    return {.zoom = input_->layout.zoom(input_->layout.scale * (1 + magnification), p)};
}

ViewerInputEffect ViewerInputMachine::scroll(const ViewerScroll& e, ViewPoint p) {
    if (!input_ || !input_->zoomable) return {};
    const ViewerLayout& layout = input_->layout;
    if (!e.precise || e.option) {
        if (!inside(layout.visibleRect(), p)) return {};
        const double k = e.precise ? kPreciseFactor : kWheelFactor;
        // The exponential makes equal steps up and down cancel: one wheel step scales by about
        // 1.139, and the opposite step by its inverse.
        return {.zoom = layout.zoom(layout.scale * std::exp(e.dy * k), p)};
    }
    if (layout.overflows()) return {.zoom = layout.pan(e.dx, e.dy)};
    return {};
}

ViewerCursor ViewerInputMachine::cursorAt(ViewPoint p) const {
    // Tested before the position, so the closed hand stays while a pan leaves the image.
    if (mode_ == Drag::pan) return ViewerCursor::closedHand;
    if (!input_) return ViewerCursor::arrow;
    const ViewerInputState& in = *input_;
    const ViewRect visible = in.layout.visibleRect();
    if (!inside(visible, p)) return ViewerCursor::arrow;
    if (in.picking) return ViewerCursor::crosshair;
    if (in.comparing) {
        const double x = dividerX(in);
        // Half-open strip: a divider at 150 covers 133 up to, but not including, 167.
        if (p.x >= x - kDividerStrip / 2 && p.x < x + kDividerStrip / 2) return ViewerCursor::resizeLeftRight;
    }
    // The open hand only where a drag would pan.
    if (in.layout.overflows()) return ViewerCursor::openHand;
    return ViewerCursor::arrow;
}

}  // namespace kelmo
