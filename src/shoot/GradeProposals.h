#pragma once
// The steps of a shoot's proposals, apart so that each can be checked on its own.
// ShootGrade::propose composes them.
#include "shoot/ShootGrade.h"

#include <optional>
#include <vector>

namespace kelmo::shoot {

// The group's median moved 48 % of the way toward the reference value, the
// distance limited to ±limit; the plain median without a reference.
double groupTarget(const std::vector<double>& values, std::optional<double> reference, double limit);

// The shot's own grade under the intent, before matching. A clip takes the
// medians of its frames' proposals, its raise limited by the highlight headroom.
Grade lookGrade(const Shot& shot, const GradeIntent& intent);

// Natural style only: white balance pulled toward what the bright near-neutral
// pixels suggest.
Grade naturalBalance(Grade grade, const GradeIntent& intent, const Shot& shot);

// Natural style only: shadows for very dark photos; for clips, darkening given
// back, and shadows, contrast and saturation for dark or flat footage.
Grade naturalTone(Grade grade, const GradeIntent& intent, const Shot& shot);

}  // namespace kelmo::shoot
