#pragma once
// The part of the timeline player that the strip uses: its time and whether it
// plays, and the four commands it sends. The editor binds it to its player; the
// strip never owns one. Time changes reach the strip's playhead overlay through the
// editor (TimelineStrip::playerTimeChanged), so only that overlay follows playback.
namespace kelmo {

class StripPlayhead {
public:
    virtual ~StripPlayhead() = default;
    virtual double time() const = 0;
    virtual bool playing() const = 0;
    // Moves the playhead and shows the exact frame there.
    virtual void seek(double time) = 0;
    // Moves the playhead while the pointer drags over the ruler (a quick frame).
    virtual void scrub(double time) = 0;
    virtual void stopPlayback() = 0;
    // Shows the exact still at the current time (after stopping).
    virtual void refreshStill() = 0;
};

}  // namespace kelmo
