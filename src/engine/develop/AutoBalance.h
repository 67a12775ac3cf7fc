#pragma once
// The automatic balance: exposure from a meter reading's key, warmth and tint from its
// neutral areas when they are reliable, and a gentle default tone. New items receive
// it from their first decode, the automatic adjustment sets it on demand.
#include "records/Grade.h"
#include "engine/meter/Meter.h"

namespace kelmo::Engine {

// The default grade corrected by `reading`.
Grade balancedGrade(const Meter& reading);

}  // namespace kelmo::Engine
