#pragma once
// The operations the shell calls that the studio does not offer yet: returning to
// the welcome screen with the document flushed, and stopping every started file
// access at quit. Each stays empty until it lands; the items that call an empty one
// stay disabled and a shell step that needs it is skipped. Tests pass their own.
#include <functional>

namespace kelmo {

struct ProjectActions {
    // Flushes the document, then shows the welcome screen.
    std::function<void()> returnHome;
    // Stops every started file access (at quit).
    std::function<void()> stopAllFileAccess;
};

}  // namespace kelmo
