#pragma once
// Reads the help guides' snapshot of the open session from the studio.
#include "assist/HelpSnapshot.h"

namespace kelmo {

class Studio;

// The snapshot of the studio's state at this moment; main thread only.
HelpSnapshot readHelpSnapshot(const Studio& studio);

}  // namespace kelmo
