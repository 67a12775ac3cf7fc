/*
 * Ties each slider row to one grade field and computes what the row stores, writes as text and
 * draws. trackValue turns a pointer position into a raw number and setAdjustmentValue passes on
 * what it is given, so rounding and the range rest on committedValue between them. The only data
 * kept here are constant specs, which the lookups return by reference.
 */
#include "inspector/Adjustments.h"

#include <cmath>
#include <cstdio>

#include "engine/develop/Looks.h"

namespace kelmo {

namespace {
using enum AdjustmentField;

// The order must follow AdjustmentField, because adjustmentSpec uses the field's number as the
// index into this table.
constexpr std::array<AdjustmentSpec, 7> kSpecs = {{
    {exposure, "Exposure", "plusminus.circle", -7, 7},
    {contrast, "Contrast", "circle.lefthalf.filled", -100, 100},
    {warmth, "Warmth", "sun.max", -100, 100},
    {tint, "Tint", "eyedropper", -100, 100},
    {highlights, "Highlights", "sun.max.fill", -100, 100},
    {shadows, "Shadows", "moon.fill", -50, 75},
    {color, "Saturation", "drop.halffull", -100, 100},
}};

// Exposure and strength are written in hundredths, the others in whole numbers.
double scaleOf(AdjustmentField field) { return field == exposure || field == mix ? 100 : 1; }

std::string format(const char* pattern, double value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}
}  // namespace

const std::array<AdjustmentSpec, 7>& adjustmentSpecs() { return kSpecs; }

const AdjustmentSpec& adjustmentSpec(AdjustmentField field) {
    static const AdjustmentSpec strength = strengthSpec("Strength");
    // mix has the number 7, one past the end of the seven rows, so it is answered before the
    // lookup.
    if (field == mix) return strength;
    return kSpecs[std::size_t(field)];
}

// The spec only views the label, so the caller's text must outlive it.
AdjustmentSpec strengthSpec(std::string_view label) { return {mix, label, "circle.lefthalf.filled", 0, 1}; }

std::string strengthLabel(const std::string& look) {
    return Engine::isBuiltInLookName(look) ? std::string("Strength") : look;
}

double adjustmentValue(const Grade& grade, AdjustmentField field) {
    switch (field) {
        case exposure: return grade.exposure;
        case contrast: return grade.contrast();
        case warmth: return grade.warmth;
        case tint: return grade.tint;
        case highlights: return grade.highlights;
        case shadows: return grade.shadows;
        case color: return grade.color;
        case mix: return grade.mix;
    }
    return 0;
}

void setAdjustmentValue(Grade& grade, AdjustmentField field, double value) {
    switch (field) {
        case exposure: grade.exposure = value; break;
        case contrast: grade.setContrast(value); break;
        case warmth: grade.warmth = value; break;
        case tint: grade.tint = value; break;
        case highlights: grade.highlights = value; break;
        case shadows: grade.shadows = value; break;
        case color: grade.color = value; break;
        case mix: grade.mix = value; break;
    }
}

double defaultAdjustment(AdjustmentField field) { return adjustmentValue(Grade{}, field); }

// An exposure of 1.234 goes through 123.4 and 123 to 1.23; a shadows value of 80 is held to 75.
double committedValue(const AdjustmentSpec& spec, double value) {
    const double scale = scaleOf(spec.field);
    double r = std::round(value * scale) / scale;  // std::round takes halves away from zero
    // NaN makes both comparisons false, so without its own test it would reach the grade.
    if (std::isnan(r) || r < spec.lower) r = spec.lower;
    if (r > spec.upper) r = spec.upper;
    return r;
}

double steppedValue(const AdjustmentSpec& spec, double value, bool increment) {
    // Shadows span 125, so a step is 1.25: one step up from 0 gives 1.25, committed as 1.
    const double step = spec.span() / 100;
    return committedValue(spec, increment ? value + step : value - step);
}

std::string valueText(AdjustmentField field, double value) {
    switch (field) {
        case exposure:
            // Rounded first, so a value that shows as zero shows no sign of its own.
            if (std::abs(value) < 0.005) value = 0;
            return format("%+.2f EV", value);
        case mix: {
            // The strength is stored as a fraction: 0.256 becomes 25.6 and reads "26%".
            double percent = value * 100;
            if (std::abs(percent) < 0.5) percent = 0;
            return format("%.0f%%", percent);
        }
        default:
            if (std::abs(value) < 0.5) value = 0;
            return format("%.0f", value);
    }
}

bool differsFromDefault(AdjustmentField field, double value) {
    // The comparison is exact, so a contrast of 0.3 counts as changed although valueText shows it
    // as "0".
    return std::isnan(value) || value != defaultAdjustment(field);
}

std::string adjustmentHelp(std::string_view label) {
    std::string lower(label);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return "Double-click to reset " + lower;
}

TrackGeometry trackGeometry(const AdjustmentSpec& spec, double value, double width) {
    TrackGeometry g;
    g.travel = width - kThumbDiameter;
    const double half = kThumbDiameter / 2;
    const double vf = (value - spec.lower) / spec.span();
    const double zf = (0 - spec.lower) / spec.span();
    g.fillWidth = std::abs(vf - zf) * g.travel;
    g.fillLeft = std::min(vf, zf) * g.travel + half;
    if (zf > 0 && zf < 1) g.tickLeft = zf * g.travel + half;
    g.thumbLeft = vf * g.travel;
    return g;
}

// The inverse of thumbLeft for the thumb's centre: x = 81.5 on that same track gives 25 again. The
// width must exceed 13, since the travel divides, and an x beyond the ends gives a value outside
// the range.
double trackValue(const AdjustmentSpec& spec, double x, double width) {
    const double travel = width - kThumbDiameter;
    return spec.lower + (x - kThumbDiameter / 2) / travel * spec.span();
}

TrackTint trackTint(AdjustmentField field) {
    if (field == warmth) return TrackTint::warmth;
    if (field == tint) return TrackTint::tint;
    return TrackTint::flat;
}

}  // namespace kelmo
