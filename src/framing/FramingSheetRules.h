#pragma once
// The rules of the crop and masks sheet that need no window: the slider snapping and
// value texts, the time readout and scrubber values, the track status and the hint,
// the ring of the selected mask, the picture drags and the crop panel's menu and
// buttons. The widgets only show what these answer.
#include <array>
#include <optional>
#include <string>

#include "framing/FramingDraft.h"
#include "records/Framing.h"
#include "records/LocalMask.h"

namespace kelmo {

// --- Labelled sliders ------------------------------------------------------------------

// Rounds to the nearest step (halves away from zero); an exact zero is stored as +0
// without the bounds, anything else is clamped to lower..upper (NaN: lower).
double snappedSliderValue(double value, double step, double lower, double upper);

enum class ValueFormat { zoom, angle, percent, exposure, signedWhole };
// "1.25×", "+2.5°", "30%" (of the value × 100), "+0.35 EV", "+12": the same in every locale.
std::string valueText(ValueFormat format, double value);

struct SliderSpec {
    const char* label;
    double lower, upper, step;
    ValueFormat format;
};
inline constexpr SliderSpec kZoomSlider{"Zoom", 1, 5, 0.01, ValueFormat::zoom};
inline constexpr SliderSpec kStraightenSlider{"Straighten", -30, 30, 0.1, ValueFormat::angle};
inline constexpr SliderSpec kRadiusSlider{"Radius", 0.01, 1.5, 0.01, ValueFormat::percent};
inline constexpr SliderSpec kFeatherSlider{"Feather", 0.01, 1.0, 0.01, ValueFormat::percent};
inline constexpr SliderSpec kExposureSlider{"Exposure", -3, 3, 0.05, ValueFormat::exposure};
inline constexpr SliderSpec kWarmthSlider{"Warmth", -100, 100, 1, ValueFormat::signedWhole};
inline constexpr SliderSpec kSaturationSlider{"Saturation", -100, 100, 1, ValueFormat::signedWhole};

// The integer positions of a slider: value / step rounded, for the bounds and a value.
long long sliderTick(double value, double step);

// --- Time ------------------------------------------------------------------------------

// "mm:ss.ss" of a time in seconds, rounded to hundredths before it is split (59.996
// reads 01:00.00); a negative or not finite time reads as 0.
std::string timeText(double seconds);

// The scrubber over a kept range: its ticks are frame numbers, each written as
// clamp(n × frame duration, start, upper), upper lying ¾ frame before the end.
struct Scrubber {
    double start = 0, end = 0, frameDuration = 1.0 / 30;
    double upper() const;
    long long firstTick() const;
    long long lastTick() const;
    // The time of a tick, and the tick that shows a time (clamped into the range).
    double timeOfTick(long long tick) const;
    long long tickOfTime(double seconds) const;
    // The write rule for any slider value: whole frames from 0, then the clamp.
    double written(double value) const;
};
// Long enough to follow a mask through: more than 1.01 frames kept.
bool isTrackable(bool isClip, double start, double end, double frameDuration);

// --- Tracking --------------------------------------------------------------------------

enum class TrackStatus { tracked, partial };
TrackStatus trackStatus(const MaskTrack& track, double keptStart, double keptEnd);
// "Tracked · 00:01.20 – 00:07.85" from the first and last samples; empty without samples.
std::string trackSummaryText(const MaskTrack& track, double keptStart, double keptEnd);
// "Tracking · 42%" with the whole percentage.
std::string trackingProgressText(double progress);

// The status row's hint for the tool, the selected mask (or none) and the framing.
std::string framingHint(bool masksMode, const LocalMask* selected, bool isClip, double frameTime,
                        const Framing& framing);

// --- Canvas ----------------------------------------------------------------------------

// The preview of pw × ph fitted (and possibly enlarged) into W × H, centred.
struct DisplayedRect {
    double x = 0, y = 0, width = 0, height = 0;
};
DisplayedRect displayedRect(double pictureWidth, double pictureHeight, double canvasWidth, double canvasHeight);

// The ring of a mask drawn over a displayed rectangle of dw × dh: centre in its local
// points, outer diameter, the dashed circle's share of it and the opacity. The centre
// dot follows the centre but stays whole inside the rectangle (with its one-point
// shadow), so a mask placed at an edge or a corner keeps its dot in sight.
struct MaskRingGeometry {
    static constexpr double kDotDiameter = 14;
    double centerX = 0, centerY = 0;
    double dotX = 0, dotY = 0;
    double diameter = 0;
    double innerScale = 0;
    double opacity = 1;
};
MaskRingGeometry maskRingGeometry(const LocalMask& mask, double frameTime, const Framing& framing,
                                  double sourceWidth, double sourceHeight, double dw, double dh);

// What a drag on the picture reads of the sheet.
struct DragContext {
    bool masksMode = false;
    bool tracking = false;
    bool framePending = false;  // the picture on screen is not for the time asked for
    bool renderFailed = false;
    double frameTime = 0;
    double sourceWidth = 0, sourceHeight = 0;
};
// A drag's position in the displayed rectangle and its translation since the start.
struct DragValue {
    double x = 0, y = 0;
    double dx = 0, dy = 0;
};
// The state a drag keeps from its first change to its end.
struct DragGrip {
    std::optional<Framing> startFraming;
    std::optional<LocalMask> startMask;
};
// One change of a drag: reframes the crop (Crop tool) or adds, moves or shifts the
// path of the selected mask (Masks tool, which also turns the guides on). False when
// the drag may not act (tracking, a frame on its way, a failed render, no picture).
bool dragChanged(FramingDraft& draft, DragGrip& grip, bool& showGuides, const DragContext& context,
                 DragValue value, double dw, double dh);
// The end: a last change, then the grip is forgotten.
bool dragEnded(FramingDraft& draft, DragGrip& grip, bool& showGuides, const DragContext& context,
               DragValue value, double dw, double dh);

// --- Crop panel ------------------------------------------------------------------------

struct AspectEntry {
    const char* title;
    double aspect;
};
extern const std::array<AspectEntry, 9> kAspectEntries;
// The entry whose aspect equals the value exactly; -1 for none.
int aspectEntryIndex(double aspect);
bool canCenterCrop(const Framing& framing);
bool canResetCrop(const Framing& framing);

// "Mask 1", "Mask 2", … for the index counted from 0.
std::string maskTitle(std::size_t index);

}  // namespace kelmo
