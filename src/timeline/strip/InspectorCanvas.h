#pragma once
// The rules of the inspector's Canvas tab: the effective canvas size, the size
// presets, the custom size check and its fields, the black bars and the background
// colour. Every edit is a whole new canvas made from the current one with only its
// own fields changed; the layers always pass through unchanged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/model/TimelineCanvas.h"

namespace kelmo {

struct TimelineDraft;
struct TimelineTarget;

struct CanvasPreset {
    std::string_view name;
    std::int64_t width = 0;  // 0 × 0: the size of the first clip
    std::int64_t height = 0;

    // The rows in menu order.
    static const std::vector<CanvasPreset>& all();
    // The first row with exactly these stored sides; none for a custom size.
    static std::optional<CanvasPreset> label(std::int64_t width, std::int64_t height);
    // The menu item: the name, then three spaces and "W × H" unless it is 0 × 0.
    std::string menuTitle() const;
};

struct CanvasSize {
    double width = 0;
    double height = 0;
    double aspect() const { return height > 0 ? width / height : 0; }
    friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

namespace InspectorCanvas {

// The bar targets (visible width : height) in menu order.
const std::vector<double>& barRatios();

// The canvas's own size when set; else the first cut's probed size; else the target's.
CanvasSize canvasSize(const TimelineDraft& draft, const TimelineTarget& target);

// The preset menu's label: the matched name or "Custom size".
std::string presetTitle(const TimelineCanvas& canvas);
// "1920 × 1080 px" and "1.78:1".
std::string sizeText(CanvasSize size);
std::string aspectText(CanvasSize size);

// The swap button: enabled when the effective size, fractions dropped, is a valid
// custom size.
bool canSwap(CanvasSize size);

// One pixel field of the custom size popover: a decimal integer with an optional
// leading sign and nothing else; empty, out of range of 64 bits or with trailing
// characters it is 0, which fails the size rule.
std::int64_t parseSide(std::string_view text);
// Apply is enabled only for a size that passes the rule.
bool canApplyCustomSize(std::string_view widthText, std::string_view heightText);
// The texts the popover opens with: the effective size as whole numbers.
std::string sideText(double side);

// Bars for a target ratio on a canvas of aspect `aspect`, within 0 … 0.45.
double barsFor(double ratio, double aspect);
// A ratio entry is offered unless the canvas is already as wide (within 0.003) or the
// bars would pass 0.45 per edge.
bool barRatioEnabled(double ratio, double aspect);
// "Off", or the visible ratio as "2.39:1".
std::string barsLabel(double bars, double aspect);
// A ratio as its menu item, "2.39:1".
std::string ratioText(double ratio);
// The "Per edge" row's committed percent as bars.
double barsFromPercent(double percent);

// The colour well's components (0 … 1) of a stored 0xRRGGBB background.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
Rgb backgroundColor(std::int64_t background);
// An sRGB pick packed as 0xRRGGBB: each component rounded, halves away from zero,
// and clamped to 0 … 255 (extended colours brighter than white clamp to 255).
std::int64_t packBackground(Rgb color);

// The new canvases.
TimelineCanvas withPreset(const TimelineCanvas& canvas, const CanvasPreset& preset);
TimelineCanvas swapped(const TimelineCanvas& canvas, CanvasSize size);
TimelineCanvas withSize(const TimelineCanvas& canvas, std::int64_t width, std::int64_t height);
TimelineCanvas withBackground(const TimelineCanvas& canvas, std::int64_t background);
TimelineCanvas withBars(const TimelineCanvas& canvas, double bars);
// Size 0 × 0, black, no bars; the layers stay.
TimelineCanvas reset(const TimelineCanvas& canvas);

}  // namespace InspectorCanvas

}  // namespace kelmo
