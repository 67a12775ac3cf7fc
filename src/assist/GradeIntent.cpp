/*
 * Tells whether a parsed look asks for any change and converts styles to and from text. The
 * reverse lookup compares against the forward one, so the two cannot drift apart.
 */
#include "assist/GradeIntent.h"

namespace kelmo {

bool GradeIntent::hasEffect() const {
    return style != Style::current || balance || exposure != 0 || warmth != 0 || contrast != 0 || saturation != 0 ||
           highlights != 0 || shadows != 0 || tint != 0;
}

std::string_view rawValue(GradeIntent::Style style) {
    switch (style) {
        case GradeIntent::Style::current: return "current";
        case GradeIntent::Style::natural: return "natural";
        case GradeIntent::Style::cinematic: return "cinematic";
        case GradeIntent::Style::golden: return "golden";
        case GradeIntent::Style::airy: return "airy";
        case GradeIntent::Style::moody: return "moody";
        case GradeIntent::Style::mono: return "mono";
    }
    // Reached only by a value outside the enum, which then reads as keeping the present look.
    return "current";
}

std::optional<GradeIntent::Style> gradeIntentStyle(std::string_view raw) {
    for (auto style : kGradeIntentStyles)
        if (rawValue(style) == raw) return style;
    // The match is exact, so "Golden" finds nothing although "golden" does.
    return std::nullopt;
}

}  // namespace kelmo
