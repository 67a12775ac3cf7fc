#pragma once
// Moving a base grade toward a target by a strength: the last step of the grade
// proposal, the Visual Grade sheet's strength slider and shoot matching's Strength.
#include "records/Grade.h"

namespace kelmo {

// Strength 0 (or not a finite number above 0) gives `base`; 1 or more gives `target`
// whole (camera, crop and masks included). Between, the seven adjustments move
// linearly (an absent contrast counts as 0 and a blended 0 is stored absent), the look
// crossfades through "Clean" when the two looks differ, and every other field is the
// base's.
Grade blended(const Grade& base, const Grade& target, double strength);

// A strength as the sheets' sliders store it: two decimals, halves away from zero, in
// 0...1; a value that is not a number gives 1.
double roundedStrength(double value);

}  // namespace kelmo
