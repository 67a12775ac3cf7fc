#pragma once
// A parsed look description: one main look, seven signed amounts (direction and
// size, −1 … 1, not grade units), a strength and a colour-balance flag. The look
// parser (LookParser.h) builds it from a typed sentence, the prompt entry
// (LookPrompt.h) is the one road from a typed prompt to an intent, and the grade
// proposal (VisualGrade::propose) turns it into a grade.
#include <array>
#include <optional>
#include <string_view>

namespace kelmo {

struct GradeIntent {
    enum class Style { current, natural, cinematic, golden, airy, moody, mono };

    Style style = Style::current;  // `current` keeps the present look
    double exposure = 0;           // brighter (> 0) or darker (< 0)
    double warmth = 0;             // warmer (> 0) or cooler (< 0)
    double contrast = 0;           // more contrast (> 0) or softer (< 0)
    double saturation = 0;         // more colour (> 0) or muted (< 0)
    double highlights = 0;         // brighter (> 0) or lowered (< 0) highlights
    double shadows = 0;            // lifted (> 0) or deepened (< 0) shadows
    double tint = 0;               // towards magenta (> 0) or green (< 0)
    double strength = 1.0;         // how far the proposal moves from the current grade
    bool balance = false;          // neutralise colour casts

    // A style other than current, the balance flag, or any amount not zero (the
    // strength does not count).
    bool hasEffect() const;

    friend bool operator==(const GradeIntent&, const GradeIntent&) = default;
};

// The styles in their declared order.
inline constexpr std::array<GradeIntent::Style, 7> kGradeIntentStyles = {
    GradeIntent::Style::current, GradeIntent::Style::natural, GradeIntent::Style::cinematic,
    GradeIntent::Style::golden,  GradeIntent::Style::airy,    GradeIntent::Style::moody,
    GradeIntent::Style::mono};

// The stored text of a style ("current", "natural", …) and back; an unknown text names no style.
std::string_view rawValue(GradeIntent::Style style);
std::optional<GradeIntent::Style> gradeIntentStyle(std::string_view raw);

}  // namespace kelmo
