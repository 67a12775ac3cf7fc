#pragma once
// Operations the shell calls that tests may replace: returning to the welcome screen
// with the document flushed (none: the studio's own), and stopping every started file
// access at quit (none: skipped). The items that call an empty one stay disabled and
// a shell step that needs it is skipped.
#include <functional>

namespace kelmo {

struct ProjectActions {
    // Flushes the document, then shows the welcome screen.
    std::function<void()> returnHome;
    // Stops every started file access (at quit).
    std::function<void()> stopAllFileAccess;
};

}  // namespace kelmo
