/*
 * Turns the sheet's numbers into texts, positions and edits of the draft, with no state of its
 * own: the drag functions change only the draft, the grip and the guides flag passed in. Slider
 * and scrubber values go through sliderTick to a whole step and back, so both stay on one grid. A
 * drag calls dragChanged for each move and dragEnded once; the grip must survive between those
 * calls, since each change is worked out again from the state it holds.
 */
#include "framing/FramingSheetRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/develop/FramingGeometry.h"
#include "engine/develop/MaskMotion.h"

namespace kelmo {
namespace {

// Fixed-point text of a value with `decimals` places, a sign when asked; -0 reads 0.
std::string fixed(double value, int decimals, bool sign) {
    if (!std::isfinite(value)) value = 0;
    char buffer[64];
    const double rounded = std::round(value * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
    // Looks at the rounded value so that no minus is left on a zero: -0.004 with two decimals
    // reads 0.00, or +0.00 when a sign is asked.
    if (rounded == 0) value = 0;
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed, decimals);
    std::string digits(buffer, error == std::errc{} ? end : buffer);
    // The digits come from the absolute value, so the sign is put back here.
    if (value < 0 && rounded != 0) return "-" + digits;
    return sign ? "+" + digits : digits;
}

// Pads but never cuts: 7 gives 07, while 100 minutes stay 100.
std::string twoDigits(long long value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

}  // namespace

double snappedSliderValue(double value, double step, double lower, double upper) {
    if (std::isnan(value)) return lower;
    const double snapped = std::round(value / step) * step;  // std::round: halves away from zero
    // Catches -0 as well, which compares equal to 0: -0.04 at a step of 0.1 rounds to -0 and
    // leaves as +0.
    if (snapped == 0) return 0.0;
    // A step of 0 ends here: the division gives infinity or NaN, and multiplying by 0 makes it
    // NaN.
    if (std::isnan(snapped)) return lower;
    return std::min(std::max(snapped, lower), upper);
}

std::string valueText(ValueFormat format, double value) {
    switch (format) {
        case ValueFormat::zoom: return fixed(value, 2, false) + "×";
        case ValueFormat::angle: return fixed(value, 1, true) + "°";
        case ValueFormat::percent: return fixed(value * 100, 0, false) + "%";
        case ValueFormat::exposure: return fixed(value, 2, true) + " EV";
        case ValueFormat::signedWhole: return fixed(value, 0, true);
    }
    return {};
}

long long sliderTick(double value, double step) {
    const double tick = std::round(value / step);
    // Casting a NaN or an infinity to an integer is undefined, so a zero step or a bad value gives
    // tick 0.
    if (!std::isfinite(tick)) return 0;
    return static_cast<long long>(tick);
}

std::string timeText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    // Whole hundredths from here on, so a carry reaches the minutes: 67.85 s is 6785, split into 1
    // minute and 785, read as 01:07.85.
    const long long hundredths = std::llround(seconds * 100);
    const long long minutes = hundredths / 6000;
    const long long rest = hundredths % 6000;
    return twoDigits(minutes) + ":" + twoDigits(rest / 100) + "." + twoDigits(rest % 100);
}

// At 30 frames a second a range of 0 to 1 s ends at 0.975, which is tick 29, the last frame
// starting before the end. A range shorter than ¾ frame collapses to its start.
double Scrubber::upper() const { return std::max(start, end - 0.75 * frameDuration); }
long long Scrubber::firstTick() const { return sliderTick(start, frameDuration); }
long long Scrubber::lastTick() const { return std::max(firstTick(), sliderTick(upper(), frameDuration)); }
// The clamp matters when the range starts between frames: with a start of 0.04 at 1/30 s, tick 1
// would be 0.033 and is written as 0.04.
double Scrubber::timeOfTick(long long tick) const {
    return std::min(std::max(double(tick) * frameDuration, start), upper());
}
long long Scrubber::tickOfTime(double seconds) const {
    const double shown = std::isnan(seconds) ? start : std::min(std::max(seconds, start), upper());
    return std::clamp(sliderTick(shown, frameDuration), firstTick(), lastTick());
}
double Scrubber::written(double value) const { return timeOfTick(sliderTick(value, frameDuration)); }

bool isTrackable(bool isClip, double start, double end, double frameDuration) {
    return isClip && end - start > 1.01 * frameDuration;
}

TrackStatus trackStatus(const MaskTrack& track, double keptStart, double keptEnd) {
    if (track.lostBefore || track.lostAfter) return TrackStatus::partial;
    // One millisecond of slack at both ends keeps small rounding differences from showing a full
    // track as partial.
    if (track.start - 0.001 > keptStart) return TrackStatus::partial;
    if (keptEnd > track.end + 0.001) return TrackStatus::partial;
    return TrackStatus::tracked;
}

std::string trackSummaryText(const MaskTrack& track, double keptStart, double keptEnd) {
    if (track.samples.empty()) return {};
    const char* status = trackStatus(track, keptStart, keptEnd) == TrackStatus::tracked ? "Tracked" : "Partial";
    return std::string(status) + " · " + timeText(track.samples.front().seconds) + " – " +
           timeText(track.samples.back().seconds);
}

std::string trackingProgressText(double progress) {
    // Cut, not rounded, by the cast below: 0.999 reads 99%, and 100% appears only at 1.
    const double percent = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) * 100 : 0;
    return "Tracking · " + std::to_string(static_cast<long long>(percent)) + "%";
}

std::string framingHint(bool masksMode, const LocalMask* selected, bool isClip, double frameTime,
                        const Framing& framing) {
    if (masksMode) {
        if (selected && selected->track) {
            if (weight(*selected->track, frameTime) == 0) return "Mask off here. Track again from a clear frame.";
            return "Scrub to review. Drag to move the entire path.";
        }
        if (selected && isClip) return "Center the mask on a distinct detail, then track.";
        if (selected) return "Drag on the image to move the selected mask.";
        return "Click the image to add a mask.";
    }
    if (framing.zoom == 1 && framing.aspect == 0 && framing.angle == 0) return "Zoom in or choose a ratio to reframe.";
    return "Drag the image to reframe.";
}

DisplayedRect displayedRect(double pw, double ph, double w, double h) {
    // Written as negations so that NaN sizes are refused along with zero and negative ones.
    if (!(pw > 0) || !(ph > 0) || !(w > 0) || !(h > 0)) return {};
    // The smaller ratio makes the whole picture fit: 1600 × 900 in 800 × 800 scales by 0.5 to 800
    // × 450, placed at y 175.
    const double scale = std::min(w / pw, h / ph);
    const double dw = pw * scale, dh = ph * scale;
    return {(w - dw) / 2, (h - dh) / 2, dw, dh};
}

MaskRingGeometry maskRingGeometry(const LocalMask& mask, double frameTime, const Framing& framing,
                                  double sourceWidth, double sourceHeight, double dw, double dh) {
    const LocalMask r = resolved(mask, frameTime);
    MaskRingGeometry ring;
    ring.opacity = mask.track && !(weight(*mask.track, frameTime) > 0) ? 0.35 : 1;
    const FramePoint centre = cropPoint(framing, {r.centerX, r.centerY}, sourceWidth, sourceHeight);
    ring.centerX = centre.x * dw;
    ring.centerY = centre.y * dh;
    const double dotMargin = MaskRingGeometry::kDotDiameter / 2 + 1;
    ring.dotX = keptInside(ring.centerX, dw, dotMargin);
    ring.dotY = keptInside(ring.centerY, dh, dotMargin);
    const double cropWidth = double(cropSize(framing, sourceWidth, sourceHeight).width);
    // The radius is a share of the source's shorter side, brought to display size by dw over the
    // crop's width: 0.1 of 1920 × 1080, uncropped and shown 960 wide, gives 108. The floor of 1
    // avoids dividing by zero.
    ring.diameter = 2 * r.radius * std::min(sourceWidth, sourceHeight) * dw / std::max(cropWidth, 1.0);
    ring.innerScale = std::max(0.0, 1 - r.feather);
    return ring;
}

bool dragChanged(FramingDraft& draft, DragGrip& grip, bool& showGuides, const DragContext& c, DragValue value,
                 double dw, double dh) {
    if (c.tracking || c.framePending || c.renderFailed || !(dw > 0) || !(dh > 0)) return false;
    const double w = c.sourceWidth, h = c.sourceHeight;
    if (!c.masksMode) {
        // Taken once per drag. The translation counts from the drag's start, so applying it to the
        // current draft would add earlier moves again.
        if (!grip.startFraming) grip.startFraming = draft.framing;
        Framing next = *grip.startFraming;
        if (w > 0 && h > 0) {
            // The minus makes the picture follow the pointer: 100 to the right on a width of 800
            // centres the crop on what was at 0.375.
            const FramePoint p = sourcePoint(next, {0.5 - value.dx / dw, 0.5 - value.dy / dh}, w, h);
            Framing moved = next;
            moved.centerX = p.x;
            moved.centerY = p.y;
            const FramePoint centre = cropOffset(moved, w, h);
            next.centerX = centre.x / w;
            next.centerY = centre.y / h;
        }
        draft.framing = next;
        return true;
    }
    const double qx = std::clamp(value.x / dw, 0.0, 1.0), qy = std::clamp(value.y / dh, 0.0, 1.0);
    // Has to come before the grip is taken, so that a mask added by this change is the one
    // gripped.
    if (!draft.hasSelection()) draft.addMask(qx, qy, w, h);
    const FramePoint s = sourcePoint(draft.framing, {qx, qy}, w, h);
    if (!grip.startMask && draft.selectedMask()) grip.startMask = *draft.selectedMask();
    if (!grip.startMask) return false;
    const LocalMask& start = *grip.startMask;
    const LocalMask r = resolved(start, c.frameTime);
    // Measured from where the mask appears at this frame, then added to its stored centre. Stored
    // at 0.4, shown at 0.6 and dragged to 0.7, it moves by 0.1 to 0.5, and its path shifts by the
    // same 0.1.
    const double ox = s.x - r.centerX, oy = s.y - r.centerY;
    LocalMask moved = start;
    moved.centerX = std::clamp(start.centerX + ox, 0.0, 1.0);
    moved.centerY = std::clamp(start.centerY + oy, 0.0, 1.0);
    if (start.track) moved.track = shifted(*start.track, ox, oy);
    if (draft.hasSelection()) draft.setSelectedMask(moved);
    showGuides = true;
    return true;
}

bool dragEnded(FramingDraft& draft, DragGrip& grip, bool& showGuides, const DragContext& context, DragValue value,
               double dw, double dh) {
    const bool acted = dragChanged(draft, grip, showGuides, context, value, dw, dh);
    // Cleared even when the last change was refused; otherwise the next drag would start from this
    // one's old framing or mask.
    grip = {};
    return acted;
}

const std::array<AspectEntry, 9> kAspectEntries{{
    {"Original", 0},
    {"Square · 1:1", 1},
    {"Portrait · 4:5", 0.8},
    {"Portrait · 2:3", 2.0 / 3.0},
    {"Landscape · 3:2", 1.5},
    {"Landscape · 4:3", 4.0 / 3.0},
    {"Widescreen · 16:9", 16.0 / 9.0},
    {"Vertical · 9:16", 0.5625},
    {"Cinema · 2.39:1", 2.39},
}};

// Exact comparison works for values copied from the table; a near one such as 0.56 finds no entry.
int aspectEntryIndex(double aspect) {
    for (std::size_t i = 0; i < kAspectEntries.size(); ++i)
        if (kAspectEntries[i].aspect == aspect) return int(i);
    return -1;
}

bool canCenterCrop(const Framing& f) { return !(f.centerX == 0.5 && f.centerY == 0.5); }
bool canResetCrop(const Framing& f) { return !f.isIdentity(); }

std::string maskTitle(std::size_t index) { return "Mask " + std::to_string(index + 1); }

}  // namespace kelmo
