#pragma once
// What shoot matching reads of the frame analysis and of a parsed look prompt.
// The assisted-grading layer owns the full records; these carry only the fields
// that matching uses, so measuring and proposing stay plain functions of values.
// The two services matching needs from that layer (proposing a grade for one
// frame, and blending two grades) come in as functions.
#include "records/Grade.h"

#include <any>
#include <functional>
#include <optional>
#include <string>

namespace kelmo::shoot {

// The frame analysis's meter: levels are linear luminance, corrections are in
// warmth and tint slider units.
struct FrameMeter {
    double exposure = 0;           // EV, leaning toward a detected subject
    double shadowLevel = 0;        // 12th percentile
    double brightLevel = 0;        // 90th percentile
    double highlightLevel = 0;     // bright end, see the analysis
    double warmthCorrection = 0;   // neutralises the neutral pixels; 0 without them
    double tintCorrection = 0;
    bool hasNeutrals = false;
    bool mixedLight = false;
    bool strongMixedLight = false;
    std::optional<double> brightWarmth;
    std::optional<double> brightTint;
    bool richColor = false;
    bool hasPeople = false;
    bool night = false;
};

// One frame analysis: the grade it ran under, its meter, whether any detector
// returned results, and its note ("Face · Backlit").
struct FrameAnalysis {
    Grade grade;
    FrameMeter meter;
    bool visionResults = false;
    std::string note;
    // The analysis layer's own full record of this frame, which its proposal
    // service reads back; matching never looks inside.
    std::any detail;
};

enum class LookStyle { current, natural, cinematic, golden, airy, moody, mono };

// A parsed look description: its style, eight signed amounts and the flag that
// says the description settled white balance itself.
struct LookIntent {
    LookStyle style = LookStyle::natural;
    double exposure = 0;
    double warmth = 0;
    double contrast = 0;
    double saturation = 0;
    double highlights = 0;
    double shadows = 0;
    double tint = 0;
    double amount = 1;  // overall amount 0..1
    bool balanceSettled = false;
};

struct MatchServices {
    // The proposed grade for one analysed frame under an intent.
    std::function<Grade(const LookIntent&, const FrameAnalysis&)> proposeFrame;
    // Base toward target by an amount 0..1, the look blended by name.
    std::function<Grade(const Grade& base, const Grade& target, double amount)> blended;
};

}  // namespace kelmo::shoot
