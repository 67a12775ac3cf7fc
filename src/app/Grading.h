#pragma once
// The studio sheet the window shows over the open set, by its raw name.
#include <array>
#include <optional>
#include <string_view>

namespace kelmo {

enum class Grading { shot, shoot, trim, crop, masks, noise };

inline constexpr std::array<Grading, 6> kAllGradings = {Grading::shot, Grading::shoot, Grading::trim,
                                                        Grading::crop, Grading::masks, Grading::noise};

// "shot", "shoot", "trim", "crop", "masks", "noise".
std::string_view rawValue(Grading grading);
// The case of that raw text; none for any other text.
std::optional<Grading> gradingFromRaw(std::string_view raw);
// The sheet's title: "Visual Grade", "Grade Shoot", "Trim Clip", "Crop and Straighten",
// "Local Masks", "Denoise".
std::string_view sheetTitle(Grading grading);

}  // namespace kelmo
