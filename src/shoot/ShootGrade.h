#pragma once
// The measurement of a whole shoot: one summary per measured shot, the failures,
// the tile previews, and the proposals computed from them.
#include "engine/meter/Meter.h"
#include "platform/core/Url.h"
#include "platform/pixel/Image.h"
#include "assist/GradeIntent.h"
#include "assist/VisualGrade.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kelmo::shoot {

// One measured photo or sampled clip frame.
struct Reading {
    VisualGrade analysis;    // run with the shot's full grade
    Engine::Meter meter;     // of the look-free development
    bool warmthResponds = true;  // true when no probe was made
};

// One measured shot, condensed from its readings.
struct Shot {
    Grade grade;                          // the starting grade
    std::vector<VisualGrade> analyses;  // in sorted reading order
    VisualGrade analysis;               // of the middle reading
    double exposure = 0;                  // EV
    double highlight = 0;                 // linear
    std::optional<double> warmth;
    std::optional<double> tint;
    bool isClip = false;
    bool varies = false;
    std::optional<std::string> warning;
};

// The outcome of measuring one shot.
struct ShotResult {
    Url url;
    std::optional<Shot> shot;
    std::optional<pixel::Image> preview;
    double previewTime = 0;
    std::optional<std::string> error;
};

struct ShootGrade {
    std::unordered_map<Url, std::string> warnings;
    std::unordered_map<Url, std::string> failures;
    std::unordered_map<Url, std::string> notes;
    std::unordered_map<Url, int> readingCounts;
    std::unordered_map<Url, pixel::Image> previews;
    std::unordered_map<Url, double> previewTimes;
    int visionShots = 0;
    Url reference;
    std::unordered_map<Url, Shot> shots;

    // Files one result into the dictionaries.
    void add(const ShotResult& result);

    // One grade per measured shot. Never fails.
    std::unordered_map<Url, Grade> propose(const GradeIntent& intent, double strength, double consistency) const;
};

// Mean of the two middle values of the sorted list; 0 for an empty one.
double median(std::vector<double> values);

// Stable and ascending on the combined exposure 0.9 × meter key + 0.1 × analysis key.
void sortReadings(std::vector<Reading>& readings);

// Condenses the readings (at least one) of a shot into its summary and warning.
Shot makeShot(const Grade& grade, std::vector<Reading> readings, bool incomplete, bool isClip);

}  // namespace kelmo::shoot
