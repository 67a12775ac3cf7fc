#pragma once
// The program the crash test kills: the application model on a Qt event loop, with
// the user defaults below the test folder, opening the test project and editing it
// without end in bursts (a change every 20 ms, then a pause of up to 1.5 s), so that
// project writes and working-set writes start, overlap and end all the time. It
// quits normally on SIGTERM. Every event goes to its standard output as one line,
// each written whole with one call, so a kill never leaves half a line:
//   opened C     the project is open and holds the edits up to C
//   edit N       edit N is in the document
//   start N      a project write of the document with the edits up to N began
//   done N       that write ended
//   issue TEXT   the studio reported a problem (an unreadable working set, say)
//   paused TEXT  the autosave paused
//   quit N       the loop ended normally with the edits up to N made
#include <cstddef>
#include <cstdint>

#include "CrashState.h"

namespace kelmo::crash {

// Runs until a quit signal; returns the program's exit status.
int runDriver(const Layout& layout, std::size_t shots, std::uint64_t seed);

}  // namespace kelmo::crash
