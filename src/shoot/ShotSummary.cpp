// Condensing the readings of one shot: representative analysis, exposure,
// highlight, colour corrections, the two flags and the warning.
#include "shoot/ShootGrade.h"

#include <algorithm>

namespace kelmo::shoot {
namespace {

// The developed picture's meter dominates: keys of -2 and -1 give 0.9 * -2 + 0.1 * -1 = -1.9.
double combinedExposure(const Reading& r) { return 0.9 * r.meter.key + 0.1 * r.analysis.meter.key; }

// None or one value gives 0, so too few readings count as no change.
double spread(const std::vector<double>& values) {
    if (values.empty()) return 0;
    auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return *hi - *lo;
}

// A colour reading: both meters saw enough neutrals and the analysis trusts them.
bool isColourReading(const Reading& r) {
    const VisualGrade::Meter& m = r.analysis.meter;
    return r.meter.reliable && m.reliable && !m.mixedLight && !m.richColor;
}

}  // namespace

// Sorts its own copy. Four values average the ones at indexes 1 and 2; with five, both indexes are
// 2 and the middle value comes back unchanged.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return (values[(n - 1) / 2] + values[n / 2]) / 2;
}

// Orders from dark to bright; readings of equal exposure keep the order they came in. makeShot
// relies on this order to pick its representative.
void sortReadings(std::vector<Reading>& readings) {
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading& a, const Reading& b) { return combinedExposure(a) < combinedExposure(b); });
}

Shot makeShot(const Grade& grade, std::vector<Reading> readings, bool incomplete, bool isClip) {
    Shot shot;
    shot.grade = grade;
    shot.isClip = isClip;
    if (readings.empty()) return shot;  // callers never pass none; an empty summary is the safe answer
    sortReadings(readings);
    const std::size_t n = readings.size();
    for (const Reading& r : readings) shot.analyses.push_back(r.analysis);
    // The middle of the sorted readings stands for the shot. With an even count it is the brighter
    // of the middle two: index 2 of 4.
    shot.analysis = shot.analyses[n / 2];

    std::vector<double> exposures;
    for (const Reading& r : readings) exposures.push_back(combinedExposure(r));
    shot.exposure = median(exposures);

    // The brightest reading decides, so one blown frame in a clip is enough to raise the highlight
    // warning.
    shot.highlight = shot.analyses.front().meter.highlightLevel;
    for (const VisualGrade& a : shot.analyses) shot.highlight = std::max(shot.highlight, a.meter.highlightLevel);

    std::vector<double> warmths, tints;
    std::size_t colourReadings = 0;
    for (const Reading& r : readings) {
        if (!isColourReading(r)) continue;
        ++colourReadings;
        // The analysis meter's casts are the corrections that neutralise them.
        const VisualGrade::Meter& m = r.analysis.meter;
        // The developed meter reads a cast, so it is subtracted to become a correction. With
        // m.warmth 10 and a meter warmth of 0.93: 0.28 * 10 - 0.72 * 50 = -33.2.
        if (r.warmthResponds) warmths.push_back(0.28 * m.warmth - 0.72 * (r.meter.warmth * 100 / 1.86));
        // Part of the warmth reading counts as tint: 0.93 adds 0.035. Unlike warmth, tint is
        // collected even when the probe found no response.
        tints.push_back(0.28 * m.tint -
                        0.72 * ((r.meter.warmth * 0.03763440860215056 + r.meter.tint) * 100 / 0.72));
    }
    const bool colourChange = spread(warmths) > 27 || spread(tints) > 25;
    shot.varies = colourChange || spread(exposures) > 1.2;

    const bool anyMixed = std::any_of(shot.analyses.begin(), shot.analyses.end(),
                                      [](const VisualGrade& a) { return a.meter.mixedLight; });
    // Colour needs a strict majority of usable readings: 1 of 1, 3 of 4 or 3 of 5. Warmth needs
    // that majority of its own, so a shot can end up with a tint and no warmth; otherwise the
    // fields keep their defaults.
    if (!anyMixed && !colourChange && colourReadings > n / 2) {
        if (warmths.size() > n / 2) shot.warmth = median(warmths);
        shot.tint = median(tints);
    }

    const bool strongMixed = std::any_of(shot.analyses.begin(), shot.analyses.end(),
                                         [](const VisualGrade& a) { return a.meter.stronglyMixed; });
    // The first match wins, so the order ranks the warnings. A clip can't take this one, which
    // leaves the incomplete scan as its foremost warning.
    if (!isClip && grade.exposure >= 4.95 && shot.exposure < -5.35)
        shot.warning = "Severely underexposed";
    else if (incomplete)
        shot.warning = "Incomplete clip scan";
    else if (shot.varies && colourChange)
        shot.warning = "Changing color cast";
    else if (shot.varies)
        shot.warning = "Changing light";
    else if (strongMixed)
        shot.warning = "Mixed lighting";
    else if (shot.exposure < -4.65)
        shot.warning = "Very low light";
    else if (shot.highlight > 1.5 || shot.analysis.meter.brightLevel > 0.82)
        shot.warning = "Check highlights";
    return shot;
}

void ShootGrade::add(const ShotResult& result) {
    // A failed result is entered under failures alone; the fallback sentence covers errors that
    // came without a text.
    if (!result.shot) {
        failures[result.url] = result.error.value_or("Couldn’t analyze this shot.");
        return;
    }
    const Shot& shot = *result.shot;
    shots[result.url] = shot;
    if (result.preview) previews[result.url] = *result.preview;
    previewTimes[result.url] = result.previewTime;
    if (shot.warning) warnings[result.url] = *shot.warning;
    notes[result.url] = shot.analysis.note;
    readingCounts[result.url] = static_cast<int>(shot.analyses.size());
    // Counts shots and not readings: a clip with results in several frames adds one.
    if (std::any_of(shot.analyses.begin(), shot.analyses.end(), [](const VisualGrade& a) { return a.visionResults; }))
        ++visionShots;
}

}  // namespace kelmo::shoot
