#pragma once
// The inspector's record of the studio's state, and the edits its sliders and
// buttons make: every change is a whole new grade handed to the studio.
#include "inspector/Adjustments.h"
#include "inspector/InspectorPanel.h"

namespace kelmo {

class Studio;

// Cheap enough for every change: counts and flags the studio keeps, and a walk over
// the marked shots only while choosing.
InspectorInputs gatherInspectorInputs(Studio& studio);

// The row's value of the current shot's grade (a new grade's without a shot).
double currentAdjustment(const Studio& studio, AdjustmentField field);
// Rounds, clamps and writes one value under the row's label as the undo key, so one
// drag of one slider is one undo step. No look tiles: the row refreshes them when
// the drag ends.
void commitAdjustment(Studio& studio, const AdjustmentSpec& spec, double value);
// The double-click: the new grade's value, written, then the look tiles.
void resetAdjustment(Studio& studio, const AdjustmentSpec& spec);
// An accessibility step of a hundredth of the span, then the look tiles.
void stepAdjustment(Studio& studio, const AdjustmentSpec& spec, bool increment);
// The reset button: the whole grade back to a new one, as one step of its own.
void resetAllAdjustments(Studio& studio);

}  // namespace kelmo
