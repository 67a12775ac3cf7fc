#pragma once
// The edit rules of the trim sheet, without the sheet: the in and out points and the
// paused playhead of one clip, snapped to whole frame steps, kept inside the clip and
// at least one frame step apart. Every edit stops playing first; the owner learns from
// the result of stopPlaying (or `playing` going false) that it must stop its player.
#include <optional>
#include <string>

#include "records/ClipRange.h"

namespace kelmo {

// Seconds as "mm:ss.mmm": negative times show as 0, milliseconds rounded halves away
// from zero, minutes not limited to two digits.
std::string trimTimecode(double seconds);

class TrimEdits {
public:
    enum class Point { in, out };

    // A stored trim is kept unchanged when valid (finite, start ≥ 0, start < end, end
    // ≤ duration + 0.0001), else the clip opens whole. `cursor` is the studio's clip
    // position as a fraction 0 to 1.
    TrimEdits(double duration, double frameRate, const std::optional<ClipRange>& stored, double cursor);

    double duration() const { return duration_; }
    double frameDuration() const { return frameDuration_; }
    double frameStep() const { return frameStep_; }
    double inPoint() const { return in_; }
    double outPoint() const { return out_; }
    double playhead() const { return playhead_; }
    double point(Point which) const { return which == Point::in ? in_ : out_; }
    const std::optional<double>& dragOrigin() const { return dragOrigin_; }
    bool playing() const { return playing_; }
    double keptLength() const { return out_ - in_; }
    ClipRange range() const { return {in_, out_}; }

    // The shown time: while playing, the clip at the player's position fraction.
    double currentTime(double displayFraction) const;
    // t rounded to whole frame steps (halves away from zero), within 0…duration.
    double snap(double t) const;

    // Sets a point by the rules of the sheet (after stopping) and moves the playhead:
    // to the in point, or to the start of the last kept frame. An out point within half
    // a frame of the end lands on the exact end.
    void setPoint(Point which, double value, double displayFraction = 0);
    // "Set in" at the current time, "Set out" one frame step after it.
    void markPoint(Point which, double displayFraction = 0);
    // A stepper or an adjustable action: one frame step up (+1) or down (−1).
    void stepPoint(Point which, int direction, double displayFraction = 0);
    // A handle drag: `translation` is the pointer's horizontal move since the press, in
    // filmstrip widths (1 = the whole clip). The first change notes the drag origin.
    void dragPoint(Point which, double translation, double displayFraction = 0);
    void endDrag() { dragOrigin_.reset(); }
    // A click or drag on the thumbnails at `fraction` of the filmstrip's width.
    void scrub(double fraction, double displayFraction = 0);
    void fullClip(double displayFraction = 0);

    // Starts playing; the fraction of the clip to start from (the in point).
    double startPlaying();
    // Stops playing at the position shown, held between the in point and the start of
    // the last kept frame; false (and nothing changes) when not playing.
    bool stopPlaying(double displayFraction);

    // The time the preview asks for at playhead p: the middle of the last frame at the end.
    double previewTime(double p) const;
    // Whether "Apply trim" may save: the snapshot is current and the points are a range
    // within the clip.
    bool canApply(bool snapshotCurrent) const;

private:
    double duration_;
    double frameDuration_;
    double frameStep_;
    double in_ = 0;
    double out_ = 0;
    double playhead_ = 0;
    std::optional<double> dragOrigin_;
    bool playing_ = false;
};

}  // namespace kelmo
