#pragma once
// The crash test itself: runs the driver over and over, ends it with SIGKILL at random
// moments (half of them during a project write), and after each kill checks what a
// restart would find: the project reads and holds the edits of the last write that
// ended or of the one in flight, the working-set record decodes to a whole document,
// and no temporary a killed write left survives the next write to its folder. Every ten
// kills begin with a round ended with SIGTERM, after which the last edit must be in
// the project and in the record. The folder keeps what the last kill left.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CrashState.h"

namespace kelmo::crash {

struct HarnessOptions {
    Layout layout;
    std::size_t kills = 10;
    std::size_t shots = 5000;
    std::uint64_t seed = 0;
    std::string self;  // this program, run again as the driver
};

// Prints progress and every loss to standard error, and as its last line on standard
// output one JSON object (kills, terms, losses, stale_temporaries, …). Returns 0 when
// nothing was lost.
int runHarness(const HarnessOptions& options);

}  // namespace kelmo::crash
