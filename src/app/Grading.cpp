/*
 * Maps each studio sheet to its raw name and its title, and a raw name back to its sheet.
 */
#include "app/Grading.h"

namespace kelmo {

std::string_view rawValue(Grading grading) {
    switch (grading) {
        case Grading::shot: return "shot";
        case Grading::shoot: return "shoot";
        case Grading::trim: return "trim";
        case Grading::crop: return "crop";
        case Grading::masks: return "masks";
        case Grading::noise: return "noise";
    }
    return "shot";
}

// Searches through rawValue, so the names are spelled in one place; the match is exact, and "Shot"
// gives none. A case absent from kAllGradings would never be found.
std::optional<Grading> gradingFromRaw(std::string_view raw) {
    for (Grading grading : kAllGradings)
        if (rawValue(grading) == raw) return grading;
    return std::nullopt;
}

std::string_view sheetTitle(Grading grading) {
    switch (grading) {
        case Grading::shot: return "Visual Grade";
        case Grading::shoot: return "Grade Shoot";
        case Grading::trim: return "Trim Clip";
        case Grading::crop: return "Crop and Straighten";
        case Grading::masks: return "Local Masks";
        case Grading::noise: return "Denoise";
    }
    return "";
}

}  // namespace kelmo
