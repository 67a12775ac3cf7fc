/*
 * Holds the canvas size presets and the arithmetic of the canvas settings: the size in effect, its
 * texts, typed sides, bars and background colour. Nothing here keeps state; the functions that
 * edit a canvas return a changed copy. A stored size of 0 × 0 means following the first clip, and
 * `canvasSize` resolves it to real pixels. Bars are the fraction of the picture's height covered
 * at the top and again at the bottom, from 0 to 0.45.
 */
#include "timeline/strip/InspectorCanvas.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "timeline/model/TimelineDraft.h"

namespace kelmo {

const std::vector<CanvasPreset>& CanvasPreset::all() {
    // Built on the first call and kept for the life of the program, so references to the rows stay
    // valid.
    static const std::vector<CanvasPreset> rows = {
        {"Match first clip", 0, 0},         {"YouTube · HD", 1920, 1080},    {"YouTube · 4K", 3840, 2160},
        {"Reels / TikTok / Shorts", 1080, 1920}, {"Instagram · 4:5", 1080, 1350}, {"Square", 1080, 1080},
        {"Cinema · 2.39:1", 4096, 1716},    {"DCI 4K", 4096, 2160},
    };
    return rows;
}

std::optional<CanvasPreset> CanvasPreset::label(std::int64_t width, std::int64_t height) {
    // Both sides must match in order, so 1920 × 1080 and 1080 × 1920 are different rows. An
    // unsized canvas matches the 0 × 0 row.
    for (const CanvasPreset& row : all())
        if (row.width == width && row.height == height) return row;
    return std::nullopt;
}

std::string CanvasPreset::menuTitle() const {
    std::string title(name);
    if (width != 0) title += "   " + std::to_string(width) + " × " + std::to_string(height);
    return title;
}

namespace InspectorCanvas {

namespace {
constexpr double kMaximumBars = 0.45;

std::string format(const char* pattern, double a, double b = 0) {
    char text[96];
    // Patterns with a single number leave `b` unused, which printf formatting permits. Longer text
    // would be cut to the buffer.
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// A side as a whole number, the fraction dropped; what cannot be held reads 0.
std::int64_t wholeSide(double side) {
    // Converting a double beyond the integer's range is undefined, and 9.0e18 lies just under the
    // limit of 2^63, about 9.22e18. The negated test catches NaN as well.
    if (!(std::fabs(side) < 9.0e18)) return 0;
    return std::int64_t(side);
}
}  // namespace

const std::vector<double>& barRatios() {
    static const std::vector<double> ratios = {1.78, 1.85, 2.0, 2.35, 2.39, 2.4, 2.76};
    return ratios;
}

CanvasSize canvasSize(const TimelineDraft& draft, const TimelineTarget& target) {
    const TimelineCanvas& canvas = draft.canvas;
    // Both sides must be set for the canvas's own size to count. Otherwise the first cut's media
    // decides, and the target's media when there is no cut or its media is not known.
    if (canvas.width >= 1 && canvas.height >= 1) return {double(canvas.width), double(canvas.height)};
    if (!draft.cuts.empty())
        if (const TimelineMedia* first = draft.mediaFor(draft.cuts[0].source))
            return {first->size.width, first->size.height};
    return {target.media.size.width, target.media.size.height};
}

std::string presetTitle(const TimelineCanvas& canvas) {
    if (const auto preset = CanvasPreset::label(canvas.width, canvas.height)) return std::string(preset->name);
    return "Custom size";
}

std::string sizeText(CanvasSize size) { return format("%.0f × %.0f px", size.width, size.height); }
std::string aspectText(CanvasSize size) { return format("%.2f:1", size.aspect()); }

bool canSwap(CanvasSize size) {
    return TimelineCanvas::isValidSize(wholeSide(size.width), wholeSide(size.height));
}

std::int64_t parseSide(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        // `from_chars` refuses a plus sign, so it is removed here, and "+-5" is turned away before
        // it could read as -5.
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0;
    }
    if (text.empty()) return 0;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow shows in `error` and trailing text in `end`, so "1080px" gives 0. Spaces are not
    // trimmed, so " 1080" gives 0 too.
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
    return value;
}

bool canApplyCustomSize(std::string_view widthText, std::string_view heightText) {
    return TimelineCanvas::isValidSize(parseSide(widthText), parseSide(heightText));
}

std::string sideText(double side) { return std::to_string(wholeSide(side)); }

double barsFor(double ratio, double aspect) {
    // A 1.78 picture shown at 2.39 gets (1 - 1.78 / 2.39) * 0.5, about 0.128 at each edge. A ratio
    // narrower than the picture comes out negative and gives 0.
    const double bars = (1 - aspect / ratio) * 0.5;
    if (!(bars >= 0)) return 0;
    return bars > kMaximumBars ? kMaximumBars : bars;
}

bool barRatioEnabled(double ratio, double aspect) {
    // The margin of 0.003 turns off a ratio that is the picture's own but for rounding: 1.78
    // against 1920 / 1080 = 1.7778. The second test drops ratios whose bars would pass 0.45, as (1
    // - 0.1) * 0.5 = 0.45.
    return !(ratio <= aspect + 0.003) && !(aspect / ratio < 0.1);
}

std::string barsLabel(double bars, double aspect) {
    if (bars == 0) return "Off";
    // The inverse of `barsFor`: 1.78 / (1 - 2 * 0.128) is about 2.39. `bars` must stay below 0.5;
    // at the 0.45 limit the divisor is still 0.1.
    return ratioText(aspect / (1 - 2 * bars));
}

std::string ratioText(double ratio) { return format("%.2f:1", ratio); }

double barsFromPercent(double percent) {
    const double bars = percent / 100;
    if (!(bars >= 0)) return 0;
    return bars > kMaximumBars ? kMaximumBars : bars;
}

Rgb backgroundColor(std::int64_t background) {
    // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; higher bits are ignored.
    // 0xFF8000 gives 1, about 0.502, and 0.
    return {double((background >> 16) & 0xFF) / 255, double((background >> 8) & 0xFF) / 255,
            double(background & 0xFF) / 255};
}

std::int64_t packBackground(Rgb color) {
    const auto channel = [](double component) -> std::int64_t {
        const double scaled = std::round(component * 255);  // halves away from zero
        // Negative components and NaN both become 0. With the upper limit below, a channel stays
        // within its eight bits and cannot spill into its neighbour.
        if (!(scaled >= 0)) return 0;
        return scaled > 255 ? 255 : std::int64_t(scaled);
    };
    return channel(color.red) << 16 | channel(color.green) << 8 | channel(color.blue);
}

TimelineCanvas withPreset(const TimelineCanvas& canvas, const CanvasPreset& preset) {
    return withSize(canvas, preset.width, preset.height);
}

TimelineCanvas swapped(const TimelineCanvas& canvas, CanvasSize size) {
    // Works from the size passed in, not the stored one, so a canvas that followed its first clip
    // gets a fixed size: 1920 × 1080 becomes 1080 × 1920.
    return withSize(canvas, wholeSide(size.height), wholeSide(size.width));
}

TimelineCanvas withSize(const TimelineCanvas& canvas, std::int64_t width, std::int64_t height) {
    TimelineCanvas next = canvas;
    next.width = width;
    next.height = height;
    return next;
}

TimelineCanvas withBackground(const TimelineCanvas& canvas, std::int64_t background) {
    TimelineCanvas next = canvas;
    next.background = background;
    return next;
}

TimelineCanvas withBars(const TimelineCanvas& canvas, double bars) {
    TimelineCanvas next = canvas;
    next.bars = bars;
    return next;
}

TimelineCanvas reset(const TimelineCanvas& canvas) {
    // Starts from a copy, so any field not set below keeps its value.
    TimelineCanvas next = canvas;
    next.width = 0;
    next.height = 0;
    next.background = 0;
    next.bars = 0;
    return next;
}

}  // namespace InspectorCanvas

}  // namespace kelmo
