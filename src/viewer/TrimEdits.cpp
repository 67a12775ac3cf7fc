/*
 * Holds a clip's in point, out point and paused playhead and applies the edits to them. Marks,
 * steps and drags all go through setPoint, which stops playing and then limits the changed point
 * against the other one. While playing, the stored playhead is out of date and the time comes from
 * the caller's display fraction; stopPlaying writes it back.
 */
#include "viewer/TrimEdits.h"

#include "viewer/TrimReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelmo {

namespace {
constexpr double kEndSlack = 0.0001;  // a stored end this far past the duration still counts
}

std::string trimTimecode(double seconds) {
    const double clamped = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    // Rounding to whole milliseconds before splitting lets a carry reach the minutes: 59.9996 s
    // becomes 60000 ms and reads 01:00.000.
    const long long ms = std::llround(clamped * 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", ms / 60000, (ms / 1000) % 60, ms % 1000);
    return text;
}

TrimEdits::TrimEdits(double duration, double frameRate, const std::optional<ClipRange>& stored, double cursor)
    : duration_(duration),
      frameDuration_(trimFrameDuration(frameRate)),
      frameStep_(trimFrameStep(duration, frameRate)) {
    out_ = duration_;
    if (stored) {
        const double a = stored->start, b = stored->end;
        if (std::isfinite(a) && std::isfinite(b) && a >= 0 && a < b && b <= duration_ + kEndSlack) {
            in_ = a;
            out_ = b;
        }
    }
    playhead_ = (std::isfinite(cursor) ? cursor : 0) * duration_;
}

double TrimEdits::currentTime(double displayFraction) const {
    return playing_ ? duration_ * displayFraction : playhead_;
}

double TrimEdits::snap(double t) const {
    // Without a positive frame step there is nothing to divide by, so the time is only clamped.
    const double snapped = frameStep_ > 0 ? std::round(t / frameStep_) * frameStep_ : t;
    return std::clamp(snapped, 0.0, duration_);
}

void TrimEdits::setPoint(Point which, double value, double displayFraction) {
    stopPlaying(displayFraction);
    if (which == Point::in) {
        // The out point stays put and limits the in point: with out at 2.0 and a step of 0.04, in
        // stops at 1.96.
        in_ = std::max(0.0, std::min(snap(value), out_ - frameStep_));
        playhead_ = in_;
    } else {
        // Snapping can miss the end when the duration is no multiple of the step: with 10.01 s and
        // 0.04, it would give 10.0. Values in the last half frame therefore take the duration
        // itself.
        const double x = value >= duration_ - 0.5 * std::min(frameDuration_, duration_) ? duration_ : snap(value);
        out_ = std::min(std::max(x, in_ + frameStep_), duration_);
        playhead_ = std::max(in_, out_ - frameStep_);
    }
}

void TrimEdits::markPoint(Point which, double displayFraction) {
    // The time is read before setPoint stops playing and moves the playhead. The out point marks
    // where the last kept frame ends, so it lies one step after the frame shown.
    const double now = currentTime(displayFraction);
    setPoint(which, which == Point::in ? now : now + frameStep_, displayFraction);
}

void TrimEdits::stepPoint(Point which, int direction, double displayFraction) {
    setPoint(which, point(which) + (direction >= 0 ? frameStep_ : -frameStep_), displayFraction);
}

void TrimEdits::dragPoint(Point which, double translation, double displayFraction) {
    // Each move is measured from where the point stood at the first change, so snapping does not
    // add up over a drag. endDrag has to clear this origin, or the next drag would start from the
    // old one.
    if (!dragOrigin_) dragOrigin_ = point(which);
    setPoint(which, *dragOrigin_ + translation * duration_, displayFraction);
}

void TrimEdits::scrub(double fraction, double displayFraction) {
    stopPlaying(displayFraction);
    // The last frame starts one step before the end, so the playhead goes no further.
    playhead_ = std::min(snap(fraction * duration_), duration_ - frameStep_);
}

void TrimEdits::fullClip(double displayFraction) {
    stopPlaying(displayFraction);
    in_ = 0;
    out_ = duration_;
    playhead_ = 0;
}

double TrimEdits::startPlaying() {
    playing_ = true;
    return duration_ > 0 ? in_ / duration_ : 0;
}

bool TrimEdits::stopPlaying(double displayFraction) {
    if (!playing_) return false;
    // A stored trim may be shorter than one frame step; the inner max then keeps the upper limit
    // from falling before the in point.
    playhead_ = std::min(std::max(in_, duration_ * displayFraction), std::max(in_, out_ - frameStep_));
    playing_ = false;
    return true;
}

double TrimEdits::previewTime(double p) const { return std::min(p, duration_ - 0.5 * frameStep_); }

bool TrimEdits::canApply(bool snapshotCurrent) const {
    return snapshotCurrent && std::isfinite(in_) && in_ >= 0 && std::isfinite(out_) && out_ > in_ &&
           out_ <= duration_ + kEndSlack;
}

}  // namespace kelmo
